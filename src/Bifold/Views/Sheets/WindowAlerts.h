#pragma once

#include "Bifold/ViewModel/FileActionFailure.h"
#include "Bifold/ViewModel/PendingFileAction.h"
#include "Bifold/ViewModel/ReplaceExistingPrompt.h"

#include <QString>
#include <QUrl>

#include <functional>

class QMessageBox;
class QWidget;

namespace Bifold {

class SheetBinder;
class VarnelViewModel;

// The main window's alerts. Each make... function builds the message box for one record over
// the parent, with its title as main text and window title, its message as informative text,
// every label plain text (a file named "<a href=...>" reads as typed), its buttons with their
// roles, Return on the confirming button and Escape on the cancelling one. The box is not
// opened; the bind... functions open and close it as the window model says.

[[nodiscard]] QMessageBox *makePendingFileActionAlert(const PendingFileAction &action,
                                                      QWidget *parent);
[[nodiscard]] QMessageBox *makeReplaceExistingAlert(const ReplaceExistingPrompt &prompt,
                                                    QWidget *parent);
[[nodiscard]] QMessageBox *makeFileActionFailureAlert(const FileActionFailure &failure,
                                                      QWidget *parent);
[[nodiscard]] QMessageBox *makeFullDiskAccessOffer(QWidget *parent);

// The System Settings page the Full Disk Access offer opens.
inline constexpr char fullDiskAccessSettingsURL[] =
    "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_AllFiles";

// The confirmation of pendingFileAction. Its confirming button clears the record and runs the
// action, unless an action runs already (then it only closes); Cancel, Escape and a close by
// the window manager clear the record.
SheetBinder *bindPendingFileActionAlert(VarnelViewModel &model, QWidget *window);
// The replace question, over the progress sheet when sheet() gives one. Its buttons answer
// finishReplacement(); Escape and a close answer cancel.
SheetBinder *bindReplaceExistingAlert(VarnelViewModel &model, QWidget *window,
                                      std::function<QWidget *()> sheet);
// The failure alert; OK, Escape and a close clear the record.
SheetBinder *bindFileActionFailureAlert(VarnelViewModel &model, QWidget *window);
// The Full Disk Access offer. "Open System Settings" remembers the offer and then opens the
// settings page through openURL; "Not Now", Escape and a close only remember it.
using OpenURL = std::function<void(const QUrl &)>;
SheetBinder *bindFullDiskAccessOffer(VarnelViewModel &model, QWidget *window, OpenURL openURL);

} // namespace Bifold
