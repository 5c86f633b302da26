#pragma once

#include <QListView>
#include <QModelIndex>
#include <QRect>

namespace Bifold {

class XMLQuickViewerModel;

// The XML viewer's tree: one row per node shown, indented by depth, with a disclosure triangle
// on each group and the label in a fixed-width font (an element's name in the text colour, its
// attributes and comments in the secondary one). Rows have one height, so a tree of hundreds of
// thousands of rows costs only the rows on screen. A click on a triangle opens or closes its
// group, and so do Right and Left on the current row; the copy key copies the selected rows'
// labels, one a line. The open groups are the model's: the view only asks it to change them.
class XMLTreeView : public QListView
{
    Q_OBJECT

public:
    explicit XMLTreeView(XMLQuickViewerModel *model, QWidget *parent = nullptr);

    // Where a row's disclosure triangle is drawn, in viewport coordinates; empty when the row is
    // no group.
    [[nodiscard]] QRect disclosureRect(const QModelIndex &index) const;

    // Horizontal room per level of depth, and for the triangle.
    static constexpr int indentation = 16;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void toggle(const QModelIndex &index);
    void copySelection() const;

    XMLQuickViewerModel *m_model;
};

} // namespace Bifold
