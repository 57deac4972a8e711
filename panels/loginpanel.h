#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QLabel;
class QPushButton;

// The start panel: the first window of the program, a fixed picture with a
// close button, a dark top strip to drag it by and an enter area that leads
// on to the main window.
class LoginPanel : public QWidget
{
    Q_OBJECT
public:
    explicit LoginPanel(QWidget *parent = nullptr);
    ~LoginPanel() override;

    static LoginPanel *instance();

    QRect enterArea() const { return enterRect; }
    QRect dragStrip() const { return titleRect; }
    QPushButton *enterControl() const { return enterButton; }
    QPushButton *closeControl() const { return closeButton; }
    // Says that no unit is connected and how one is found; hidden while one is.
    QLabel *unitNotice() const { return noticeLabel; }

    static constexpr int kWidth = 840;
    static constexpr int kHeight = 576;

signals:
    void enterMainWindow();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void doCloseBtnClicked();
    void enter();
    void updateUnitNotice();

private:
    void retranslate();

    QPushButton *closeButton = nullptr;
    QPushButton *enterButton = nullptr;
    QLabel *noticeLabel = nullptr;
    bool dragging = false;
    QPoint dragOffset;
    QImage picture;
    QRect titleRect;
    QRect enterRect;
};
