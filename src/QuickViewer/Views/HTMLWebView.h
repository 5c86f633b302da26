#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QWebEngineView>

#include <memory>
#include <optional>

class QWebEngineProfile;

namespace Bifold {

class HTMLWebPage;

// The browser view of an HTML preview, on an HTMLWebPage. Its context menu offers no saving,
// downloading, page source or inspector; the mouse releases, Return and Enter it gets are what
// makes a link navigation the user's.
class HTMLWebView : public QWebEngineView
{
    Q_OBJECT

public:
    // The profile must outlive the view.
    explicit HTMLWebView(QWebEngineProfile *profile, QWidget *parent = nullptr);
    ~HTMLWebView() override;

    // The profile of every preview: off the record, so that nothing is written to disk, made on
    // first use and deleted with the last handle. Main thread only.
    [[nodiscard]] static std::shared_ptr<QWebEngineProfile> sharedProfile();

    using QWebEngineView::show;
    // Loads the file with its folder granted, unless it is the one loaded last: showing it
    // again neither reloads the page nor undoes the user's navigation inside it.
    void show(const FileURL &url);

    // The file show() loaded last; none before the first.
    [[nodiscard]] const std::optional<FileURL> &sourceURL() const noexcept { return m_sourceURL; }

    [[nodiscard]] HTMLWebPage *webPage() const noexcept { return m_page; }

Q_SIGNALS:
    // The page's main frame called window.print().
    void printRequestedByPage();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    HTMLWebPage *m_page = nullptr;
    std::optional<FileURL> m_sourceURL;
};

} // namespace Bifold
