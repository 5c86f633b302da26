/*
 * A container keeps a single child filling it, made by the catalog for the current file, and
 * replaces that child when the file changes.
 */
#include "QuickViewerHost.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"

#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

QuickViewerHost::QuickViewerHost(FileURL url, QuickViewerCatalog catalog, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_catalog(std::move(catalog))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    showContent();
}

void QuickViewerHost::setUrl(FileURL url)
{
    // An equal URL keeps the present viewer and its state.
    if (url == m_url)
        return;
    m_url = std::move(url);
    showContent();
}

void QuickViewerHost::showContent()
{
    // Deleted at once, not later: the old viewer's loading stops before the new one starts.
    delete m_content;
    m_content = m_catalog.makeView(m_url);
    if (m_content == nullptr)
        m_content = new ContentUnavailableView(u"doc"_s, tr("Can't preview this file"));
    // The new widget has no parent until here; from now on the host owns it. Deleting the old one
    // has already taken it out of the layout.
    m_content->setParent(this);
    layout()->addWidget(m_content);
    setFocusProxy(m_content);
}

} // namespace Bifold
