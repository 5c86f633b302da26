#pragma once

#include "QuickViewer/XMLNode.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace Bifold::Testing {

// A tree written on one line, for comparing whole trees in one expectation: an element as
// 0<a x=1>(...) with its children in parentheses, text as 1"hi", a comment as 2!note.
inline QString summary(const std::vector<XMLNode> &nodes)
{
    QStringList parts;
    for (const XMLNode &node : nodes) {
        QString part = QString::number(node.id);
        if (const auto *element = std::get_if<XMLNode::Element>(&node.kind)) {
            part += u'<' + element->name;
            for (const XMLAttribute &attribute : element->attributes)
                part += u' ' + attribute.name + u'=' + attribute.value;
            part += u'>';
        } else if (const auto *text = std::get_if<XMLNode::Text>(&node.kind)) {
            part += u'"' + text->text + u'"';
        } else {
            part += u'!' + std::get<XMLNode::Comment>(node.kind).text;
        }
        if (node.children)
            part += u'(' + summary(*node.children) + u')';
        parts.append(part);
    }
    return parts.join(u' ');
}

} // namespace Bifold::Testing
