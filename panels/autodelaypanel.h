#pragma once

#include <QFrame>
#include <QList>
#include <QPoint>

class DoubleSpinBox;
class QLabel;
class QPushButton;

// The distance calculator of "AUTO DELAY": for every output channel the
// distance in centimetres from its speaker to the listener; "start" delays
// every nearer speaker so that all arrive together with the farthest one,
// and leaves the delay of a channel given no distance (0) as it was, naming
// those channels below. "start" and "reset" are one edit each.
// A frameless window of its own, deleted when closed; dragged by its title band.
class AutoDelayPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr double kMaxDistanceCm = 340.0;

    explicit AutoDelayPanel(QWidget *parent = nullptr);

    const QList<DoubleSpinBox *> &distanceEdits() const { return spinBoxes; }
    QPushButton *startButton() const { return calcBtn; }
    QPushButton *resetButton() const { return resetBtn; }
    QPushButton *closeButton() const { return closeBtn; }
    // Names the channels "start" found without a distance; hidden when none.
    QLabel *notMeasuredNote() const { return measuredLabel; }

    // The delay (ms) that a distance difference in centimetres gives.
    static double msOfCentimetres(double cm);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void doCalcBtnClicked();
    void doResetBtnClicked();
    void doCloseBtnClicked();
    void doSpinValueChanged(double value);

private:
    QRect titleBand() const;
    void showNotMeasured(const QList<int> &channels);

    QLabel *titleLabel = nullptr;
    QLabel *noteLabel = nullptr;
    QLabel *measuredLabel = nullptr;
    QPushButton *closeBtn = nullptr;
    QPushButton *resetBtn = nullptr;
    QPushButton *calcBtn = nullptr;
    QList<QPushButton *> channelBtns;
    QList<DoubleSpinBox *> spinBoxes;
    int bandWidth = 0;
    bool dragging = false;
    QPoint dragOffset;
};
