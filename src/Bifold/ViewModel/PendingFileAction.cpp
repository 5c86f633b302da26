/*
 * Builds the confirmation question in two steps, first the phrases for the sources and the
 * destination, then the sentence for the action's kind, with names and paths passed through
 * displayText.
 */
#include "PendingFileAction.h"

#include "Bifold/Support/DisplayText.h"

namespace Bifold {

using namespace Qt::StringLiterals;

QString PendingFileAction::message() const
{
    // A name appears only for exactly one source; an empty list is counted too and reads "0
    // items".
    const QString subject = sources.size() == 1
                                ? u'"' + displayText(sources.first().lastPathComponent()) + u'"'
                                : QString::number(sources.size()) + u" items"_s;
    const QString destination =
        destinationDirectory ? displayText(destinationDirectory->canonicalPath()) : QString();
    switch (kind) {
    case Kind::copy:
        return u"Copy "_s + subject + u" to \""_s + destination + u"\"?"_s;
    case Kind::move:
        return u"Move "_s + subject + u" to \""_s + destination + u"\"?"_s;
    case Kind::trash:
        return u"Move "_s + subject + u" to the Trash?"_s;
    }
    Q_UNREACHABLE();
}

} // namespace Bifold
