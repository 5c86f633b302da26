#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/Views/QuickViewerCatalog.h"

#include <QWidget>

namespace Bifold {

// Shows one file with the first viewer of its catalog that accepts it, or "Can't preview this
// file" when none does. The viewer belongs to the file: another file gets a new viewer (the old
// one is destroyed, which stops its loading), the same file keeps the one it has.
class QuickViewerHost : public QWidget
{
    Q_OBJECT

public:
    QuickViewerHost(FileURL url, QuickViewerCatalog catalog, QWidget *parent = nullptr);

    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }
    void setUrl(FileURL url);
    [[nodiscard]] const QuickViewerCatalog &catalog() const noexcept { return m_catalog; }

    // The viewer shown, or the view saying that there is none.
    [[nodiscard]] QWidget *content() const noexcept { return m_content; }

private:
    void showContent();

    FileURL m_url;
    const QuickViewerCatalog m_catalog;
    QWidget *m_content = nullptr;
};

} // namespace Bifold
