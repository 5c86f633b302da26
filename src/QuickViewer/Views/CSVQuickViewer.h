#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/CSVQuickViewerModel.h"
#include "QuickViewer/QuickViewerKind.h"

#include <QWidget>

#include <memory>

class QStackedWidget;

namespace Bifold {

class ContentUnavailableView;
class CSVQuickViewerTable;
class QuickViewerNote;

// Shows a comma-, semicolon- or tab-separated file as a table: the first record gives the
// column titles, every further one a row, with "Showing the first 1 MB." under it when the file
// is longer. A progress indicator stands in while the file loads; an empty file says so, and a
// file that cannot be shown gives its reason. The file is read once, when the viewer is first
// shown; destroying the viewer stops the read.
class CSVQuickViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr QuickViewerKind kind = QuickViewerKind::csv;

    explicit CSVQuickViewer(FileURL url, QWidget *parent = nullptr);
    CSVQuickViewer(FileURL url, CSVQuickViewerModel::Reader reader, QWidget *parent = nullptr);
    ~CSVQuickViewer() override;

    [[nodiscard]] static bool canView(const FileURL &url);

    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showTable();
    void showState();

    const FileURL m_url;
    const std::unique_ptr<CSVQuickViewerModel> m_model;
    bool m_didStartLoading = false;
    QStackedWidget *m_pages = nullptr;
    ContentUnavailableView *m_unavailable = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_document = nullptr;
    CSVQuickViewerTable *m_table = nullptr;
    QuickViewerNote *m_note = nullptr;
};

} // namespace Bifold
