#pragma once

#include "Help/HelpSection.h"

#include <QList>
#include <QStringView>

// The reader of the help document, a Markdown text in which only two kinds of line carry data:
// "## Title" starts a section and "- Keys — What they do" adds an entry (split at the first em
// dash). Every other line is skipped, so the file stays an ordinary Markdown document.
namespace Bifold::HelpDocument {

// The sections of a whole document, in document order; never fails.
//
// Lines end at line feeds; one carriage return right before a line feed belongs to the line
// break. Entries above the first titled section, or below a section line whose title is empty,
// join the next titled section; entries with no titled section after them are dropped. Repeated
// titles and shortcuts stay as they are. Trimming removes only tabs and space separators.
[[nodiscard]] QList<HelpSection> sections(QStringView text);

} // namespace Bifold::HelpDocument
