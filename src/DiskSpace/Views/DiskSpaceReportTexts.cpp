#include "DiskSpaceReportTexts.h"

#include <QCoreApplication>

namespace Bifold::DiskSpaceReportTexts {

namespace {

// The report's texts come from the disk-usage module's own table of translations.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(DiskSpaceView)
};

} // namespace

QString progressLabel(const DiskSpaceProgress &progress)
{
    if (progress.childCount == 0) {
        //: Disk usage progress before the folder’s immediate children are known.
        return Texts::tr("Calculating…");
    }
    if (!progress.currentName) {
        //: Disk usage progress while no single child is named. The numbers are how many
        //: immediate children are done and how many there are.
        return Texts::tr("Calculating… %1 of %2")
            .arg(progress.completedChildren)
            .arg(progress.childCount);
    }
    //: Disk usage progress. The name is the file or folder being measured. The numbers are how
    //: many immediate children are done and how many there are.
    return Texts::tr("Calculating %1… %2 of %3")
        .arg(*progress.currentName, QString::number(progress.completedChildren),
             QString::number(progress.childCount));
}

QStringList summaryDetails(const DiskSpaceSummary &summary, bool isCalculating)
{
    QStringList lines;
    //: Disk usage summary. The numbers are how many folders and files were measured.
    lines.append(Texts::tr("%1 folders, %2 files").arg(summary.folderCount).arg(summary.fileCount));
    if (summary.unreadCount == 1) {
        //: One folder inside the measured folder could not be read.
        lines.append(Texts::tr("1 folder could not be read."));
    } else if (summary.unreadCount > 1) {
        //: Several folders inside the measured folder could not be read. The number is how
        //: many.
        lines.append(Texts::tr("%1 folders could not be read.").arg(summary.unreadCount));
    }
    if (isCalculating) {
        //: Disk usage summary while measurement is still running.
        lines.append(Texts::tr("Calculating…"));
    }
    return lines;
}

QString symbol(const DiskSpaceEntry &entry)
{
    if (entry.isParent)
        return QStringLiteral("arrow.uturn.backward");
    if (entry.isSymlink)
        return QStringLiteral("link");
    if (entry.isDirectory)
        return QStringLiteral("folder");
    return QStringLiteral("doc");
}

QString stopButtonTitle()
{
    //: Stops measuring disk usage and keeps the items already measured.
    return Texts::tr("Stop");
}

QString closeButtonTitle()
{
    //: Closes the disk usage report and returns to the folder.
    return Texts::tr("Close");
}

QString errorDescription()
{
    //: Shown when disk usage cannot read the chosen folder.
    return Texts::tr("The folder could not be read.");
}

QString emptyFolderTitle()
{
    //: The measured folder has no files or folders.
    return Texts::tr("Folder is empty");
}

QString nameColumnTitle()
{
    return Texts::tr("Name");
}

QString sizeColumnTitle()
{
    return Texts::tr("Size");
}

} // namespace Bifold::DiskSpaceReportTexts
