/*
 * Builds the window's message boxes and ties each one to a property of the window model. A bind
 * function gives its binder a key for the record now held (nullopt when there is none), a factory
 * for the box, a handler for the finished box and the widget to open over. It then watches the
 * property's change signal and calls update() once, because a record set before binding sends no
 * signal. Handlers tell buttons apart by a role string stored on the button, so translated
 * captions play no part in the outcome.
 */
#include "WindowAlerts.h"

#include "Bifold/Support/DisplayText.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Bifold/Views/Window/DetachedTask.h"
#include "SheetBinder.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <optional>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

using Kind = PendingFileAction::Kind;

// A free function has no class to take a translation context from, so it is given by hand. Entries
// must stay under "WindowAlerts": a text not found there comes back in its source wording.
QString tr(const char *text)
{
    return QCoreApplication::translate("WindowAlerts", text);
}

// The narrowest an alert gets, in pixels.
constexpr int alertMinimumWidth = 380;

// A message box whose every label shows its text as given.
QMessageBox *makeAlert(const QString &title, const QString &message, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setIcon(QMessageBox::NoIcon);
    box->setTextFormat(Qt::PlainText);
    // The title is set twice because macOS ignores the window title of a message box; there the
    // main text has to carry it.
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    // The informative label keeps rich text and links unless told otherwise.
    showLabelsAsPlainText(box);
    // Wide enough that a short message with a path stays on one line instead of breaking after
    // its first "/"; a long one still wraps.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        // QMessageBox works out its own size from its layout, so the width is forced from inside
        // the grid. The spacer takes a new last row across all columns and has no height: with 3
        // rows and 2 columns it lands in row 3 and spans columns 0 and 1.
        grid->addItem(
            new QSpacerItem(alertMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

// Doubles as the caption of the confirming button for copy and move, so a change here alters both
// places.
QString pendingTitle(Kind kind)
{
    switch (kind) {
    case Kind::copy:
        return tr("Copy");
    case Kind::move:
        return tr("Move");
    case Kind::trash:
        return tr("Delete");
    }
    // A kind without a case above ends here and gets an empty title.
    return {};
}

// The quotes stand outside the translated part, and that part begins with a space which a
// translation has to keep. A name that displayText() leaves as notes.txt gives "notes.txt" already
// exists, with the quotes.
QString replaceTitle(const QString &name)
{
    return u'"' + displayText(name) + u'"' + tr(" already exists");
}

// Whether the box finished through one of the given buttons.
bool finishedWith(const QDialog &dialog, const char *role)
{
    // The cast holds because the handlers below receive only boxes made by the factories in this
    // namespace. A box that finished without a clicked button matches no role.
    const auto &box = static_cast<const QMessageBox &>(dialog);
    const QAbstractButton *clicked = box.clickedButton();
    return clicked != nullptr &&
           clicked->property("bifoldRole").toString() == QString::fromLatin1(role);
}

// The name must equal the string the handler later passes to finishedWith(). A mismatch raises no
// error; the click just counts as not confirmed.
QPushButton *addButton(QMessageBox *box, const QString &text, QMessageBox::ButtonRole role,
                       const char *name)
{
    QPushButton *button = box->addButton(text, role);
    button->setProperty("bifoldRole", QString::fromLatin1(name));
    return button;
}

} // namespace

QMessageBox *makePendingFileActionAlert(const PendingFileAction &action, QWidget *parent)
{
    QMessageBox *box = makeAlert(pendingTitle(action.kind), action.message(), parent);
    // Both branches store "confirm", so the handler needs one check for all kinds. Moving to the
    // trash differs in its caption and in the destructive role.
    QPushButton *confirm =
        action.kind == Kind::trash
            ? addButton(box, tr("Move to Trash"), QMessageBox::DestructiveRole, "confirm")
            : addButton(box, pendingTitle(action.kind), QMessageBox::AcceptRole, "confirm");
    QPushButton *cancel = addButton(box, tr("Cancel"), QMessageBox::RejectRole, "cancel");
    box->setDefaultButton(confirm);
    // Escape and closing the box report this button as clicked, so they reach the handler exactly
    // as Cancel does.
    box->setEscapeButton(cancel);
    return box;
}

QMessageBox *makeReplaceExistingAlert(const ReplaceExistingPrompt &prompt, QWidget *parent)
{
    QMessageBox *box = makeAlert(replaceTitle(prompt.name), prompt.message(), parent);
    QPushButton *replace = addButton(box, tr("Replace"), QMessageBox::AcceptRole, "replace");
    // With offersReplaceAll the buttons read Replace, Replace All, Cancel; without it they read
    // Replace, Stop. Cancel and Stop share the "cancel" role, so the answer is the same under
    // either caption.
    if (prompt.offersReplaceAll)
        addButton(box, tr("Replace All"), QMessageBox::AcceptRole, "replaceAll");
    QPushButton *cancel = addButton(box, prompt.offersReplaceAll ? tr("Cancel") : tr("Stop"),
                                    QMessageBox::RejectRole, "cancel");
    box->setDefaultButton(replace);
    box->setEscapeButton(cancel);
    return box;
}

QMessageBox *makeFileActionFailureAlert(const FileActionFailure &failure, QWidget *parent)
{
    QMessageBox *box = makeAlert(displayText(failure.title), failure.message, parent);
    // The only button is both default and escape button, so Return and Escape end the alert the
    // same way.
    QPushButton *ok = addButton(box, tr("OK"), QMessageBox::RejectRole, "cancel");
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    return box;
}

QMessageBox *makeFullDiskAccessOffer(QWidget *parent)
{
    QMessageBox *box = makeAlert(
        tr("Full Disk Access"),
        tr("Turn on Full Disk Access for Bifold so Desktop, Documents, Downloads, and external "
           "disks open without a prompt for each folder. Quit and relaunch Bifold after "
           "changing the setting. A new build from Xcode asks for access again."),
        parent);
    QPushButton *open =
        addButton(box, tr("Open System Settings"), QMessageBox::AcceptRole, "confirm");
    QPushButton *notNow = addButton(box, tr("Not Now"), QMessageBox::RejectRole, "cancel");
    box->setDefaultButton(open);
    box->setEscapeButton(notNow);
    return box;
}

SheetBinder *bindPendingFileActionAlert(VarnelViewModel &model, QWidget *window)
{
    // The action shown is the one the confirming button runs, whatever the model holds then.
    auto shown = std::make_shared<std::optional<PendingFileAction>>();
    // The factory and the finish handler are separate closures that outlive this call, so they
    // share the stored action through a shared_ptr instead of a local variable.
    auto *binder = new SheetBinder(
        [&model]() -> std::optional<QString> {
            const auto &action = model.pendingFileAction();
            if (!action)
                return std::nullopt;
            QString key = QString::number(static_cast<int>(action->kind));
            for (const FileURL &source : action->sources)
                key += u'\n' + source.path();
            if (action->destinationDirectory)
                key += u"\n>"_s + action->destinationDirectory->path();
            return key;
        },
        [&model, shown](QWidget *parent) -> QDialog * {
            *shown = model.pendingFileAction();
            // The first dereference goes through the shared_ptr, the second through the optional.
            // The second needs an action in the model, which is the state in which the key above
            // has a value.
            return makePendingFileActionAlert(**shown, parent);
        },
        [&model, shown](QDialog &dialog, int) {
            // Taking the action out empties the shared slot, so one confirmation can start it once
            // at most. Clearing the model's record below cannot affect this local copy.
            std::optional<PendingFileAction> action = std::exchange(*shown, std::nullopt);
            const bool confirmed = finishedWith(dialog, "confirm");
            // Read before the action starts, since afterwards the answer could refer to the very
            // action being started.
            const bool runs = model.isPerformingFileAction();
            model.setPendingFileAction(std::nullopt);
            if (confirmed && action && !runs)
                startDetached(
                    model.performFileAction(std::move(*action), std::nullopt, std::nullopt));
        },
        [window] { return window; }, window);
    binder->watch(&model, &VarnelViewModel::pendingFileActionChanged);
    binder->update();
    return binder;
}

SheetBinder *bindReplaceExistingAlert(VarnelViewModel &model, QWidget *window,
                                      std::function<QWidget *()> sheet)
{
    auto *binder = new SheetBinder(
        [&model]() -> std::optional<QString> {
            const auto &prompt = model.replaceExistingPrompt();
            if (!prompt)
                return std::nullopt;
            // The line break keeps the name apart from the digits: a.txt with Replace All offered
            // and a verb of value 2 gives a.txt, then 12 on the next line.
            return prompt->name + u'\n' + QString::number(prompt->offersReplaceAll) +
                   QString::number(static_cast<int>(prompt->verb));
        },
        [&model](QWidget *parent) -> QDialog * {
            return makeReplaceExistingAlert(*model.replaceExistingPrompt(), parent);
        },
        [&model](QDialog &dialog, int) {
            // Each way of finishing gives the model exactly one answer. Anything but the two
            // replace buttons, including no button at all, falls through to cancel.
            if (finishedWith(dialog, "replace"))
                model.finishReplacement(ReplacementChoice::replace);
            else if (finishedWith(dialog, "replaceAll"))
                model.finishReplacement(ReplacementChoice::replaceAll);
            else
                model.finishReplacement(ReplacementChoice::cancel);
        },
        [window, sheet = std::move(sheet)]() -> QWidget * {
            // Asked anew on each call, because the progress sheet comes and goes. An empty
            // function or a null result falls back to the window.
            QWidget *over = sheet ? sheet() : nullptr;
            return over != nullptr ? over : window;
        },
        window);
    binder->watch(&model, &VarnelViewModel::replaceExistingPromptChanged);
    binder->update();
    return binder;
}

SheetBinder *bindFileActionFailureAlert(VarnelViewModel &model, QWidget *window)
{
    auto *binder = new SheetBinder(
        [&model]() -> std::optional<QString> {
            const auto &failure = model.fileActionFailure();
            if (!failure)
                return std::nullopt;
            // Title and message together form the key, so a second failure that differs in either
            // one counts as a new alert.
            return failure->title + u'\n' + failure->message;
        },
        [&model](QWidget *parent) -> QDialog * {
            return makeFileActionFailureAlert(*model.fileActionFailure(), parent);
        },
        [&model](QDialog &, int) { model.setFileActionFailure(std::nullopt); },
        [window] { return window; }, window);
    binder->watch(&model, &VarnelViewModel::fileActionFailureChanged);
    binder->update();
    return binder;
}

SheetBinder *bindFullDiskAccessOffer(VarnelViewModel &model, QWidget *window, OpenURL openURL)
{
    auto *binder = new SheetBinder(
        [&model]() -> std::optional<QString> {
            if (!model.isFullDiskAccessOfferPresented())
                return std::nullopt;
            // There is only one offer and its text is fixed, so a constant serves as its key.
            return u"offer"_s;
        },
        [](QWidget *parent) -> QDialog * { return makeFullDiskAccessOffer(parent); },
        [&model, openURL = std::move(openURL)](QDialog &dialog, int) {
            // Remembered before anything opens, so the offer never comes back.
            model.rememberFullDiskAccessOffer();
            if (!finishedWith(dialog, "confirm"))
                return;
            // Strict parsing rejects a malformed address instead of repairing it, and an invalid
            // URL or an empty openURL opens nothing.
            const QUrl url(QString::fromLatin1(fullDiskAccessSettingsURL), QUrl::StrictMode);
            if (url.isValid() && openURL)
                openURL(url);
        },
        [window] { return window; }, window);
    binder->watch(&model, &VarnelViewModel::isFullDiskAccessOfferPresentedChanged);
    binder->update();
    return binder;
}

} // namespace Bifold
