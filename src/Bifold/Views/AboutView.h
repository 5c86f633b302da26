#pragma once

#include <QWidget>

namespace Bifold {

// The content of the About window, 320 wide with the height of its content: the application's
// window icon at 128 x 128 (as it is when the view is made, so after a change of icon in the
// settings the chosen one), "Version " and the application's version (or "Version" when it has
// none), selectable, and "Support" over a mail link to the support address.
class AboutView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 320;
    static constexpr int iconSize = 128;
    static constexpr QStringView supportAddress = u"support@bifold.example";

    explicit AboutView(QWidget *parent = nullptr);

    // "Version " and QCoreApplication::applicationVersion(), or "Version" when that is empty.
    [[nodiscard]] static QString versionText();
};

} // namespace Bifold
