/*
 * Opens and closes the window's six sheets by following properties of the window model. Each
 * binder gets a key that is empty while the property is unset and otherwise names the content, so
 * new content gives a new key. The mask, name and preview sheets clear their property when they
 * finish. The text, search and progress sheets have an empty finish handler: what the user does
 * there reaches the model through the sheet's actions or through the model reference it holds.
 * Every function ends with a first update(), which picks up a property that was set before
 * binding.
 */
#include "WindowSheets.h"

#include "Bifold/Transfer/TransferSession.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "Bifold/ViewModel/SearchViewModel.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "Bifold/Views/Window/DetachedTask.h"
#include "FileTextView.h"
#include "FileViewerSheet.h"
#include "LineSheet.h"
#include "NameSheetTexts.h"
#include "SearchView.h"
#include "SheetBinder.h"
#include "TransferProgressSheet.h"

#include <QPointer>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

// Names an object by its address, which differs for any two objects alive at once. The pointer is
// only turned into a number, never read through.
QString identity(const void *object)
{
    return QString::number(reinterpret_cast<quintptr>(object));
}

QWidget *self(QWidget *window)
{
    return window;
}

} // namespace

SheetBinder *bindMaskSheet(VarnelViewModel &model, QWidget *window)
{
    auto *binder = new SheetBinder(
        [&model]() -> std::optional<QString> {
            if (!model.maskMode())
                return std::nullopt;
            // The key is the mode itself, so going straight from one mode to another changes it
            // even though the property was never unset in between.
            return QString::number(static_cast<int>(*model.maskMode()));
        },
        [&model](QWidget *parent) -> QDialog * {
            const LineSheet::Texts texts = maskSheetTexts(*model.maskMode());
            // Confirming only informs the model. Nothing in this callback closes the sheet, so it
            // stays up until maskMode changes or the user dismisses it.
            auto *sheet = new LineSheet(
                texts, maskSheetWidth, [&model] { model.maskConfirmButtonTapped(); }, parent);
            // The draft lives in the model, not in the sheet. The field gets a reader, a writer
            // and the change signal, so that edits and changes made elsewhere concern one and the
            // same text.
            bindLineEdit(
                sheet->field(), &model, [&model] { return model.maskDraft(); },
                [&model](const QString &text) { model.setMaskDraft(text); },
                &VarnelViewModel::maskDraftChanged);
            return sheet;
        },
        [&model](QDialog &, int) { model.setMaskMode(std::nullopt); },
        [window] { return self(window); }, window);
    binder->watch(&model, &VarnelViewModel::maskModeChanged);
    binder->update();
    return binder;
}

// Builds one kind of sheet for all name prompts; texts and width come from the prompt, and a
// rename gets an extra step for its field.
SheetBinder *bindNameSheet(VarnelViewModel &model, QWidget *window, NameFieldSetUp renameField)
{
    auto *binder = new SheetBinder(
        [&model]() -> std::optional<QString> {
            if (!model.namePrompt())
                return std::nullopt;
            return model.namePrompt()->id();
        },
        [&model, renameField = std::move(renameField)](QWidget *parent) -> QDialog * {
            // The reference is good only as long as the model keeps this prompt. The callbacks
            // below outlive this factory, so they capture the model and never the prompt.
            const NamePrompt &prompt = *model.namePrompt();
            auto *sheet = new LineSheet(
                nameSheetTexts(prompt), nameSheetWidth(prompt),
                [&model] { startDetached(model.nameConfirmButtonTapped()); }, parent);
            bindLineEdit(
                sheet->field(), &model, [&model] { return model.nameDraft(); },
                [&model](const QString &text) { model.setNameDraft(text); },
                &VarnelViewModel::nameDraftChanged);
            // Only a rename has a current name to prepare the field for; other prompts and an
            // empty function skip this. It follows the binding, so the set-up works on a field
            // already tied to the draft.
            if (const auto *rename = prompt.as<NamePrompt::Rename>(); rename && renameField)
                renameField(*sheet->field(), rename->url.lastPathComponent());
            return sheet;
        },
        [&model](QDialog &, int) { model.setNamePrompt(std::nullopt); },
        [window] { return self(window); }, window);
    binder->watch(&model, &VarnelViewModel::namePromptChanged);
    binder->update();
    return binder;
}

SheetBinder *bindFileViewerSheet(VarnelViewModel &model, QWidget *window)
{
    auto *binder = new SheetBinder(
        [&model]() -> std::optional<QString> {
            if (!model.fileViewer())
                return std::nullopt;
            return model.fileViewer()->id();
        },
        [&model](QWidget *parent) -> QDialog * {
            // The factory reads the viewer record once and hands on its URL. It relies on
            // fileViewer being set, which is when the key above has a value.
            return new FileViewerSheet(model.fileViewer()->url, parent);
        },
        [&model](QDialog &, int) { model.setFileViewer(std::nullopt); },
        [window] { return self(window); }, window);
    binder->watch(&model, &VarnelViewModel::fileViewerChanged);
    binder->update();
    return binder;
}

SheetBinder *bindTransferProgressSheet(VarnelViewModel &model, QWidget *window)
{
    auto *binder = new SheetBinder(
        [&model]() -> std::optional<QString> {
            if (!model.isTransferSheetPresented())
                return std::nullopt;
            // A constant key, because the progress figures are no part of the sheet's identity:
            // one sheet serves the whole transfer and shows the changing numbers itself.
            return u"transfer"_s;
        },
        [&model](QWidget *parent) -> QDialog * { return new TransferProgressSheet(model, parent); },
        // The sheet refuses every dismissal, so it never finishes by itself.
        [](QDialog &, int) {}, [window] { return self(window); }, window);
    // Connected by hand instead of through watch(), since more than an update has to happen on
    // this signal. With the binder as context the connection ends when the binder is destroyed, so
    // the captured pointer is not used after that.
    QObject::connect(&model, &VarnelViewModel::isTransferSheetPresentedChanged, binder,
                     [&model, binder] {
                         // The sheet is brought in line with the model first; the session is
                         // cancelled only after that.
                         binder->update();
                         // However the sheet went, a transfer still held stops with it.
                         if (!model.isTransferSheetPresented() && model.transferSession())
                             model.transferSession()->cancel();
                     });
    binder->update();
    return binder;
}

SheetBinder *bindFileTextSheet(VarnelViewModel &model, QWidget *window)
{
    auto *binder = new SheetBinder(
        [&model]() -> std::optional<QString> {
            if (!model.fileText())
                return std::nullopt;
            // Two editors can show the same file, so the key is the address of the text object
            // rather than anything about the file.
            return identity(model.fileText().get());
        },
        [&model](QWidget *parent) -> QDialog * {
            // From here on window means the model, not the widget passed to the outer function.
            // The actions copy this pointer, so they stay valid after the factory returns but must
            // not outlive the model.
            VarnelViewModel *window = &model;
            // The two saving actions return tasks and are started detached, so the button click
            // does not wait for them. Discarding drops the text object at once, without a save.
            FileTextView::Actions actions{
                .saveButtonTapped = [window] { startDetached(window->fileSaveButtonTapped()); },
                .closeButtonTapped = [window] { window->fileCloseButtonTapped(); },
                .discardButtonTapped = [window] { window->setFileText(nullptr); },
                .saveAndCloseButtonTapped =
                    [window] { startDetached(window->saveAndCloseFileButtonTapped()); },
                .cancelDiscardButtonTapped = [window] { window->cancelDiscardFileButtonTapped(); },
            };
            return new FileTextView(model.fileText(), std::move(actions), parent);
        },
        [](QDialog &, int) {}, [window] { return self(window); }, window);
    binder->watch(&model, &VarnelViewModel::fileTextChanged);
    binder->update();
    return binder;
}

SheetBinder *bindSearchSheet(VarnelViewModel &model, QWidget *window)
{
    auto *binder = new SheetBinder(
        [&model]() -> std::optional<QString> {
            if (!model.search())
                return std::nullopt;
            // A new search object gives a new key even if its pattern is the same as before.
            return identity(model.search().get());
        },
        [&model](QWidget *parent) -> QDialog * {
            VarnelViewModel *window = &model;
            // Closing sets search to null, which is the state in which the key above is empty.
            // Going to a file is a task and runs detached, while feeding the listbox is a direct
            // call.
            SearchView::Actions actions{
                .goToFile =
                    [window](const SearchHit &hit) {
                        startDetached(window->goToFileButtonTapped(hit));
                    },
                .feedToListbox =
                    [window](const QString &pattern, const QList<SearchHit> &hits) {
                        window->feedToListboxButtonTapped(pattern, hits);
                    },
                .close = [window] { window->setSearch(nullptr); },
            };
            return new SearchView(model.search(), std::move(actions), parent);
        },
        [](QDialog &, int) {}, [window] { return self(window); }, window);
    binder->watch(&model, &VarnelViewModel::searchChanged);
    binder->update();
    return binder;
}

} // namespace Bifold
