/*
 * Rethrows the held exception to learn its type and takes the text from the matching handler; a
 * null pointer, a foreign type or an empty what() shares one fallback.
 */
#include "ErrorDescription.h"

#include "Bifold/Support/DiskErrors.h"

#include <QCoreApplication>

#include <cstring>

namespace Bifold {

QString localizedDescription(const std::exception_ptr &error)
{
    const auto unknown = [] {
        return QCoreApplication::translate("Bifold", "An unknown error occurred.");
    };
    if (!error)
        return unknown();
    // DiskActionError derives from std::exception, so its handler must come first or it would
    // never run.
    try {
        std::rethrow_exception(error);
    } catch (const DiskActionError &diskError) {
        return diskError.message();
    } catch (const std::exception &other) {
        // The program's own errors and the libraries it uses write what() in UTF-8.
        const char *text = other.what();
        if (text == nullptr || std::strlen(text) == 0)
            return unknown();
        return QString::fromUtf8(text);
    } catch (...) {
        return unknown();
    }
}

} // namespace Bifold
