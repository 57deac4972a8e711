#pragma once

#include <QFrame>
#include <QPixmap>

#include "widgets/scaledpicture.h"

// The label column to the left of the EQ bands: "band", "Freq", "Q" and "dB"
// level with the rows of a band control, and the dB scale beside the gain
// sliders. It shows nothing that changes with values, so it is drawn once per
// size, font and style and then only copied.
class EQdBRule : public QFrame
{
    Q_OBJECT
public:
    explicit EQdBRule(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render(QPainter &painter);

    ScaledPicture scale;
    QPixmap drawn;
};
