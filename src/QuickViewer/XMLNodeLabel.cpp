/*
 * Turns a node into one string for display, picked by the kind its variant holds, with an
 * element's attributes joined in their stored order.
 */
#include "QuickViewer/XMLNodeLabel.h"

#include <variant>

using namespace Qt::StringLiterals;

namespace Bifold::XMLNodeLabel {

QString attributesText(const std::vector<XMLAttribute> &attributes)
{
    QString text;
    for (const XMLAttribute &attribute : attributes) {
        QString value = attribute.value;
        // Must run before quotes are escaped, or the backslash added before each quote would be
        // doubled too.
        value.replace(u'\\', u"\\\\"_s);
        value.replace(u'"', u"\\\""_s);
        text += u' ' + attribute.name + u"=\""_s + value + u'"';
    }
    return text;
}

QString text(const XMLNode &node)
{
    if (const auto *element = std::get_if<XMLNode::Element>(&node.kind))
        return element->name + attributesText(element->attributes);
    if (const auto *text = std::get_if<XMLNode::Text>(&node.kind))
        return text->text;
    return std::get<XMLNode::Comment>(node.kind).text;
}

} // namespace Bifold::XMLNodeLabel
