/*
 * Chooses the wording and width of the line sheets from a mask mode or from the kind of name
 * prompt held. The prompt is tested one alternative at a time, and whatever matches none gets the
 * new-file wording, so a kind added later needs its own test before that last return.
 */
#include "NameSheetTexts.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace Bifold {

LineSheet::Texts maskSheetTexts(SelectionMaskMode mode)
{
    const QString title = mode == SelectionMaskMode::select
                              ? QCoreApplication::translate("MaskSheet", "Select")
                              : QCoreApplication::translate("MaskSheet", "Unselect");
    return {title, QCoreApplication::translate("MaskSheet", "Pattern"), title};
}

LineSheet::Texts nameSheetTexts(const NamePrompt &prompt)
{
    // Shown as they stand, not translated.
    if (prompt.as<NamePrompt::Rename>())
        return {u"Rename"_s, u"Name"_s, u"Rename"_s};
    // Two or more sources give the plural title; one source, or an empty list, gives the singular.
    if (const auto *move = prompt.as<NamePrompt::MoveSelectedToNewFolder>()) {
        return {move->sources.size() > 1 ? u"Name the folder the selected items will move into"_s
                                         : u"Name the folder this file will move into"_s,
                u"New Folder Name"_s, u"Move"_s};
    }
    if (prompt.as<NamePrompt::NewFolder>())
        return {u"New Folder"_s, u"Name"_s, u"Create"_s};
    return {u"New File"_s, u"Name"_s, u"Create"_s};
}

int nameSheetWidth(const NamePrompt &prompt)
{
    return prompt.as<NamePrompt::MoveSelectedToNewFolder>() ? 440 : 320;
}

} // namespace Bifold
