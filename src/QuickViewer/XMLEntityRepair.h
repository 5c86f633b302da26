#pragma once

#include <QString>
#include <QStringView>

// Escapes the ampersands of a text that begin no well-formed reference, so that an XML parser
// accepts a document whose author wrote "&" as plain text: every bare "&" becomes "&amp;" and
// every other character stays exactly as it was.
//
// References to the five predefined entities ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;",
// case-sensitive) and character references to characters XML allows ("&#38;", "&#x26;") are
// kept; any other entity name ("&nbsp;") has its "&" escaped. Comments, CDATA sections,
// processing instructions and document type declarations (internal subset included) are kept
// whole, but only when they are closed: after an unclosed "<!--" a later "&" is escaped.
namespace Bifold::XMLEntityRepair {

// One pass over the text. Returns a text equal to the input when it holds no bare ampersand.
[[nodiscard]] QString repair(QStringView text);

} // namespace Bifold::XMLEntityRepair
