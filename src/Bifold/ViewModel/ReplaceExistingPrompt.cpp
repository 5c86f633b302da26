/*
 * Builds the replace question from the item's name and the running action's verb; offersReplaceAll
 * plays no part in the wording.
 */
#include "ReplaceExistingPrompt.h"

#include "Bifold/Support/DisplayText.h"

namespace Bifold {

using namespace Qt::StringLiterals;

QString ReplaceExistingPrompt::message() const
{
    const QString verbText = verb == ReplacementVerb::copying ? u"copying"_s : u"moving"_s;
    return u"An item named \""_s + displayText(name) +
           u"\" already exists in this location. Do you want to replace it with the one "
           u"you're "_s +
           verbText + u'?';
}

} // namespace Bifold
