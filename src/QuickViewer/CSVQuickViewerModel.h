#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/ObservedChanges.h"
#include "QuickViewer/CSVColumn.h"
#include "QuickViewer/CSVRow.h"
#include "QuickViewer/TextQuickViewerReading.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace Bifold {

// What the CSV viewer shows of one file: the table read from its first MiB, whether the file
// goes on beyond it, or why it cannot be shown. Loading until the first task() publishes. Lives
// on the main thread; a field notifies only when it really changes (lists compared element by
// element), and a load announces its changes together, once the model is consistent.
class CSVQuickViewerModel : public QObject
{
    Q_OBJECT

public:
    // Reads the start of a file as text; the live value is TextQuickViewerReading::contents.
    using Reader =
        std::function<QCoro::Task<TextQuickViewerContents>(FileURL url, std::stop_token stop)>;

    explicit CSVQuickViewerModel(QObject *parent = nullptr);
    explicit CSVQuickViewerModel(Reader reader, QObject *parent = nullptr);
    // Stops a running task(): it finishes without touching the model.
    ~CSVQuickViewerModel() override;

    [[nodiscard]] const QList<CSVColumn> &columns() const noexcept { return m_columns; }
    [[nodiscard]] const QList<CSVRow> &rows() const noexcept { return m_rows; }
    // The table holds only the file's first MiB.
    [[nodiscard]] bool isTruncated() const noexcept { return m_isTruncated; }
    [[nodiscard]] bool isLoading() const noexcept { return m_isLoading; }
    // When set, the viewer shows this in place of the table.
    [[nodiscard]] const std::optional<QString> &errorMessage() const noexcept
    {
        return m_errorMessage;
    }

    // Loads the file: clears what is shown and sets loading, reads the file, parses it on the
    // worker pool and publishes the table, or the error's message. A cancellation, or a model
    // destroyed meanwhile, publishes nothing (the model stays loading). Throws nothing.
    QCoro::Task<> task(FileURL url);

Q_SIGNALS:
    void columnsChanged();
    void rowsChanged();
    void isTruncatedChanged();
    void isLoadingChanged();
    void errorMessageChanged();

private:
    QList<CSVColumn> m_columns;
    QList<CSVRow> m_rows;
    bool m_isTruncated = false;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    ObservedChanges<CSVQuickViewerModel> m_changes{
        this,
        {&CSVQuickViewerModel::columnsChanged, &CSVQuickViewerModel::rowsChanged,
         &CSVQuickViewerModel::isTruncatedChanged, &CSVQuickViewerModel::isLoadingChanged,
         &CSVQuickViewerModel::errorMessageChanged}};
    const Reader m_reader;
    std::stop_source m_lifetime;
};

} // namespace Bifold
