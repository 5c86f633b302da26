#pragma once

#include <QWidget>

class QButtonGroup;

namespace Bifold {

class SettingsModel;

// The content of the Settings window, a fixed 480 x 280: under the header "Icon", one large
// button per icon choice (its artwork and caption, the current choice marked). A click stores
// and applies the choice, also when it is already selected.
//
// The model is made when the view is first shown, and every show the program makes (not one
// the window system makes, such as un-minimizing) applies the stored choice again.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize fixedSize{480, 280};
    static constexpr int artworkSize = 96;

    explicit SettingsView(QWidget *parent = nullptr);
    ~SettingsView() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    SettingsModel &model();
    void showSelection();

    SettingsModel *m_model = nullptr;
    QButtonGroup *m_buttons = nullptr;
};

} // namespace Bifold
