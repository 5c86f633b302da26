/*
 * Turns a captured exception into user text by rethrowing it, so that the first matching handler
 * picks the wording.
 */
#include "TaskSupport.h"

#include "Bifold/Listing/DiskErrors.h"

#include <QCoreApplication>

namespace Bifold {

QString localizedDescription(const std::exception_ptr &error)
{
    try {
        // error must hold an exception: rethrowing a null pointer is undefined.
        std::rethrow_exception(error);
    } catch (const DiskActionError &diskError) {
        return diskError.localizedDescription();
    } catch (const std::exception &other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return QCoreApplication::translate("Bifold", "An unknown error occurred.");
    }
}

} // namespace Bifold
