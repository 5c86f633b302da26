#include "CaseFolding.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace Bifold {

QString foldedComposed(QStringView text)
{
    // Qt folds each code unit on its own (simple folding), which cannot turn one character into
    // two; ICU applies the full folding of the Unicode data.
    static_assert(sizeof(UChar) == sizeof(char16_t));
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    // Full folding makes a character at most three times as long.
    QString folded(text.size() * 3, Qt::Uninitialized);
    UErrorCode error = U_ZERO_ERROR;
    const int32_t foldedLength =
        u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), static_cast<int32_t>(folded.size()),
                      source, length, U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error)) // NOLINT(readability-implicit-bool-conversion): ICU returns UBool
        return text.toString().toCaseFolded().normalized(QString::NormalizationForm_C);
    folded.truncate(foldedLength);
    return folded.normalized(QString::NormalizationForm_C);
}

} // namespace Bifold
