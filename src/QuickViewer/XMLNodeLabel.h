#pragma once

#include "QuickViewer/XMLAttribute.h"
#include "QuickViewer/XMLNode.h"

#include <QString>

#include <vector>

namespace Bifold::XMLNodeLabel {

// What a preview row shows for an element after its name: for each attribute a space and
// name="value", the value with every backslash doubled and then every quotation mark preceded
// by a backslash. Empty for an element without attributes.
[[nodiscard]] QString attributesText(const std::vector<XMLAttribute> &attributes);

// A node's whole label: an element's name followed by its attributes text, or the text of a
// text or comment node (a comment without its delimiters).
[[nodiscard]] QString text(const XMLNode &node);

} // namespace Bifold::XMLNodeLabel
