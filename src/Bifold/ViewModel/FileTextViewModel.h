#pragma once

#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/Dependency/DiskClient.h"
#include "Bifold/Listing/FileTextContents.h"
#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/ObservedChanges.h"
#include "Bifold/ViewModel/FileActionFailure.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <stop_token>

namespace Bifold {

// One text file open in the editor sheet: the text being edited, the text as stored on disk,
// and the state of a save. The text has unsaved changes exactly when text() differs from
// savedText(). Lives on the main thread; every setter notifies only when the value really
// changes.
class FileTextViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString savedText READ savedText WRITE setSavedText NOTIFY savedTextChanged)
    Q_PROPERTY(bool isSaving READ isSaving WRITE setIsSaving NOTIFY isSavingChanged)
    Q_PROPERTY(bool isClosePromptPresented READ isClosePromptPresented WRITE
                   setIsClosePromptPresented NOTIFY isClosePromptPresentedChanged)

public:
    // Both texts start as the contents' text; the file is editable exactly in mode edit. A new
    // empty file is opened in mode edit with empty contents.
    FileTextViewModel(FileURL url, FileTextMode mode, const FileTextContents &contents,
                      DiskClient diskClient = Dependencies::current().diskClient,
                      QObject *parent = nullptr);
    ~FileTextViewModel() override;

    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }
    [[nodiscard]] const QString &name() const noexcept { return m_name; }
    [[nodiscard]] bool isEditable() const noexcept { return m_isEditable; }
    [[nodiscard]] bool isTruncated() const noexcept { return m_isTruncated; }

    [[nodiscard]] const QString &text() const noexcept { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] const QString &savedText() const noexcept { return m_savedText; }
    void setSavedText(const QString &text);
    [[nodiscard]] bool isSaving() const noexcept { return m_isSaving; }
    void setIsSaving(bool saving);
    [[nodiscard]] const std::optional<FileActionFailure> &failure() const noexcept
    {
        return m_failure;
    }
    void setFailure(const std::optional<FileActionFailure> &failure);
    [[nodiscard]] bool isClosePromptPresented() const noexcept { return m_isClosePromptPresented; }
    void setIsClosePromptPresented(bool presented);

    // Writes the text as it is at this moment and answers true once it is stored. False, with
    // nothing written, when the file is not editable, the text is unchanged or a save is
    // already running. Edits made while the write runs stay unsaved. A failed write sets
    // failure() to "Save failed" with the error's description; a cancellation (through stop or
    // the model's destruction) shows nothing.
    QCoro::Task<bool> saveButtonTapped(std::stop_token stop = {});

Q_SIGNALS:
    void textChanged();
    void savedTextChanged();
    void isSavingChanged();
    void failureChanged();
    void isClosePromptPresentedChanged();

private:
    const FileURL m_url;
    const QString m_name;
    QString m_text;
    QString m_savedText;
    const bool m_isEditable;
    const bool m_isTruncated;
    bool m_isSaving = false;
    std::optional<FileActionFailure> m_failure;
    bool m_isClosePromptPresented = false;
    const DiskClient m_diskClient;
    std::stop_source m_lifetime;
    ObservedChanges<FileTextViewModel> m_changes;
};

} // namespace Bifold
