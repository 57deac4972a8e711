#pragma once

#include <QFrame>
#include <QSize>

// The base of every panel shown in a Dialog frame. A content ends its dialog
// with closeRequest(0) to confirm and closeRequest(1) to dismiss.
class DialogContent : public QFrame
{
    Q_OBJECT
public:
    explicit DialogContent(QWidget *parent = nullptr);

    // Whether the frame may close now; the frame's close button shows only then.
    virtual bool canClose() const;
    // Size on the 1250 x 750 design canvas; the frame scales it by the window ratios.
    virtual QSize designSize() const;

signals:
    void closeRequest(int r);
    // canClose() may have changed.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
};
