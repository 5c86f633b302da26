/*
 * Builds one fixed-width column in the constructor: the window icon, a selectable version text and
 * a support heading over a mail link. Nothing is refreshed afterwards, so the icon and the version
 * are those found at construction. The labels are children of the view and are freed with it.
 */
#include "AboutView.h"

#include "Bifold/ViewSupport/PlainTextLabel.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace Bifold {

namespace {

constexpr int spacing = 16;
constexpr int supportSpacing = 4;
constexpr int supportTopPadding = 8;
constexpr int padding = 32;

QFont scaledFont(const QFont &base, qreal factor, QFont::Weight weight)
{
    QFont font = base;
    // A font sized in pixels reports -1 here; it keeps its size and changes only in weight. With a
    // 10 point base and a factor of 1.25 the result is 12.5 points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

} // namespace

AboutView::AboutView(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setFixedSize(iconSize, iconSize);
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(iconSize, iconSize)));
    // An icon without a large enough image gives a smaller pixmap than asked for; scaling
    // stretches it to fill the fixed square.
    icon->setScaledContents(true);
    icon->setAccessibleName(tr("Bifold"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    auto *version = new PlainTextLabel(versionText(), this);
    version->setObjectName(QStringLiteral("version"));
    version->setFont(scaledFont(font(), 1.25, QFont::Normal));
    version->setAlignment(Qt::AlignHCenter);
    version->setWordWrap(true);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(version);

    auto *support = new QVBoxLayout;
    support->setSpacing(supportSpacing);
    support->setContentsMargins(0, supportTopPadding, 0, 0);
    auto *supportTitle = new PlainTextLabel(tr("Support"), this);
    supportTitle->setFont(scaledFont(font(), 1.0, QFont::Bold));
    supportTitle->setAlignment(Qt::AlignHCenter);
    support->addWidget(supportTitle);
    // The one rich-text label of the window: its text is fixed here, never taken from outside.
    auto *link = new QLabel(this);
    link->setObjectName(QStringLiteral("supportLink"));
    link->setTextFormat(Qt::RichText);
    const QString address = supportAddress.toString();
    // Both places take the same argument, so the address shown and the address opened cannot
    // differ.
    link->setText(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(address));
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    link->setAlignment(Qt::AlignHCenter);
    support->addWidget(link);
    layout->addLayout(support);
}

QString AboutView::versionText()
{
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        return tr("Version");
    return tr("Version %1").arg(version);
}

} // namespace Bifold
