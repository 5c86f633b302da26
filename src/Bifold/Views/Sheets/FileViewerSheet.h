#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QDialog>

namespace Bifold {

class MiddleElidedLabel;
class QuickViewerHost;

// The preview sheet: the file's name, the quick viewer of the standard catalog filling the
// rest, and "Close". At least 720 × 480. "Close", Escape and the window manager's close reject
// it.
class FileViewerSheet final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 480;

    explicit FileViewerSheet(const FileURL &url, QWidget *parent = nullptr);

    [[nodiscard]] QuickViewerHost *host() const noexcept { return m_host; }

private:
    MiddleElidedLabel *m_name = nullptr;
    QuickViewerHost *m_host = nullptr;
};

} // namespace Bifold
