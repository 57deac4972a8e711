#pragma once

#include <QFrame>
#include <QString>

#include "widgets/skinbackground.h"

class MainPanel;
class WndTitleBar;

// The program's one frameless main window: the caption bar above the main
// panel. Its size sets the window ratios every panel scales by, and letters
// typed into it switch the debug mode (the access word on, "q" off).
class MainWindow : public QFrame
{
    Q_OBJECT
public:
    explicit MainWindow(MainPanel *panel);

    MainPanel *panel() const { return mainPanel; }
    WndTitleBar *captionBar() const { return titleBar; }

    static constexpr int kNormalWidth = 1198;
    static constexpr int kNormalHeight = 750;
    static constexpr int kKeyBufferSize = 128;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    MainPanel *mainPanel = nullptr;
    WndTitleBar *titleBar = nullptr;
    QString keyBuffer;
    SkinBackground background;
};

// Creates the main window on first use, gives a window that is not maximised
// its normal size centred on the desktop, and shows it.
MainWindow *showMainWindow();
