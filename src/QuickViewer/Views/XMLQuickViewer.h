#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/QuickViewerKind.h"
#include "QuickViewer/XMLQuickViewerModel.h"

#include <QWidget>

#include <memory>
#include <stop_token>

class QStackedLayout;

namespace Bifold {

class ContentUnavailableView;
class QuickViewerNote;
class XMLTreeView;

// Shows an XML file as a tree of elements with their attributes, text and comments, every
// group open at first, with "Showing the first 1 MB." under it when the file is longer and
// "Unescaped & characters are shown as text." when its bare ampersands had to be escaped. A
// progress indicator stands in while the file loads, and a file that cannot be shown gives its
// reason instead. The file is read once, when the viewer is first shown; destroying the viewer
// stops the load.
class XMLQuickViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr QuickViewerKind kind = QuickViewerKind::xml;

    explicit XMLQuickViewer(FileURL url, QWidget *parent = nullptr);
    XMLQuickViewer(FileURL url, XMLQuickViewerModel::Reader reader, QWidget *parent = nullptr);
    ~XMLQuickViewer() override;

    [[nodiscard]] static bool canView(const FileURL &url);

    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }
    // The model, made when the viewer is first shown; nullptr before.
    [[nodiscard]] XMLQuickViewerModel *model() const noexcept { return m_model.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void makeModel();
    void showState();

    const FileURL m_url;
    const XMLQuickViewerModel::Reader m_reader;
    std::unique_ptr<XMLQuickViewerModel> m_model;
    std::stop_source m_stop;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_busy = nullptr;
    QWidget *m_tree = nullptr;
    XMLTreeView *m_list = nullptr;
    QuickViewerNote *m_truncationNote = nullptr;
    QuickViewerNote *m_repairNote = nullptr;
    ContentUnavailableView *m_unavailable = nullptr;
};

} // namespace Bifold
