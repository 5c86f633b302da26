/*
 * Builds the whole preview dialog in its constructor: the last path component serves as window
 * title and headline, and a viewer host made for the URL fills the space between headline and
 * button row. Nothing is updated afterwards, so showing another file takes a new sheet.
 */
#include "FileViewerSheet.h"

#include "MiddleElidedLabel.h"
#include "QuickViewer/Views/QuickViewerCatalog.h"
#include "QuickViewer/Views/QuickViewerHost.h"
#include "SheetStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace Bifold {

FileViewerSheet::FileViewerSheet(const FileURL &url, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(url.lastPathComponent());
    setMinimumSize(minimumWidth, minimumHeight);
    resize(minimumWidth, minimumHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    layout->setSpacing(sheetSpacing);

    m_name = new MiddleElidedLabel(this);
    applyHeadlineStyle(m_name);
    m_name->setFullText(url.lastPathComponent());
    m_host = new QuickViewerHost(url, QuickViewerCatalog::standard(), this);
    m_host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *close = new QPushButton(tr("Close"), this);
    // A push button in a dialog is auto-default unless told otherwise, and Return could then press
    // it and end the preview.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);

    layout->addWidget(m_name);
    layout->addWidget(m_host, 1);
    layout->addLayout(buttons);
}

} // namespace Bifold
