#pragma once

#include <QFrame>
#include <QPoint>
#include <QSize>

#include "widgets/skinbackground.h"

class QLabel;
class QPushButton;

// The main window's own caption bar: logo, product title, the debug mark and
// the minimise, maximise and close buttons. The window is frameless, so this
// bar also drags it.
class WndTitleBar : public QFrame
{
    Q_OBJECT
public:
    explicit WndTitleBar(QWidget *parent = nullptr);

    void showDebugMark(bool on);
    QString debugMark() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void resizeContents();
    void closeWindow();
    void maximizeWindow();
    void minimizeWindow();

private:
    QPoint pressOffset;
    QSize normalSize;
    QPushButton *minimizeButton = nullptr;
    QPushButton *maximizeButton = nullptr;
    QPushButton *closeButton = nullptr;
    QLabel *logoLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *debugLabel = nullptr;
    SkinBackground background;
};
