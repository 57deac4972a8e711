#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QVector>

#include "model/rtaaverager.h"

class AxisMapper;
class ComboBox;
class QCheckBox;
class QPainter;
class QPushButton;
class eqwin;

// The live analyser on the response graph: a small strip of controls in the
// graph's top right corner ("RTA" start/stop, the averaging, peak hold) and
// the microphone spectrum drawn under the curves while it runs, as one bar
// per point on the unit's own 0 … 100 scale (labelled at the graph's right
// edge; 0 sits on the graph's floor, 100 on its top line). The session does
// the reading; stopping, a disconnection or hiding the graph ends it, and
// nothing is drawn or read while it does not run.
class RtaOverlay : public QFrame
{
    Q_OBJECT
public:
    explicit RtaOverlay(eqwin *graph);
    ~RtaOverlay() override;

    bool isRunning() const;
    QPushButton *startButton() const { return button; }
    ComboBox *averagingBox() const { return averaging; }
    QCheckBox *peakHoldBox() const { return peak; }
    // What the graph shows: the averaged levels and held peaks; empty while
    // nothing has been read since the start.
    const RtaAverager &shown() const { return avg; }

    // Draws the spectrum in the graph's plotted area (widget coordinates).
    void paintSpectrum(QPainter &p, const AxisMapper &axis) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void doButtonClicked(bool on);
    void doRunningChanged(bool running);
    void doSpectrum();
    void doConnectState();
    void doAveraging(int index);
    void doPeakHold(bool on);
    void resizeContents();

private:
    void retranslate();
    void place();

    eqwin *graph;
    QPushButton *button = nullptr;
    ComboBox *averaging = nullptr;
    QCheckBox *peak = nullptr;
    RtaAverager avg;
    QElapsedTimer sinceLast;
};
