#pragma once

#include <QMetaObject>
#include <QTimer>
#include <QVector>

#include "model/prediction.h"
#include "model/rtaaverager.h"
#include "widgets/dialogcontent.h"

class MeasurementSet;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class SoloMutes;

// "Measurements…": per channel, load, replace or remove the measurement
// and choose its target (none, flat, car or a file) and whether it is in
// the sum; for the graph, which curves it draws, the view (level, phase,
// group delay of the sum) and the display smoothing. Every change is drawn
// at once and kept in the window's settings. "Measure with the unit's
// microphone" measures a channel alone (the other outputs muted for the
// while, always switched back on): a countdown, the average drawn live as
// the channel's measurement, and the result kept as that measurement.
class MeasurementsBox : public DialogContent
{
    Q_OBJECT
public:
    // How long a measurement with the unit's microphone averages.
    static constexpr int kMicSeconds = 5;

    explicit MeasurementsBox(MeasurementSet &set, QWidget *parent = nullptr);
    // A measurement still running is cancelled; its mutes go back.
    ~MeasurementsBox() override;
    QSize designSize() const override;
    // The channel being measured with the microphone, -1 for none.
    int micChannel() const { return measuring; }

    // Opens the box for the graph's measurements.
    static void open();

private:
    void loadMeasurement(int ch);
    void chooseTarget(int ch, int index);
    void sync();
    void startMic(int ch);
    void micTick();
    // Ends the microphone measurement: kept as the channel's measurement,
    // or the one it had before back.
    void finishMic(bool keep, const QString &why = QString());
    QString micFile(int ch) const;

    MeasurementSet &set;
    QVector<QLabel *> fileLabels;
    QVector<QPushButton *> removeButtons;
    QVector<QComboBox *> targets;
    QVector<QCheckBox *> inSum;
    QVector<QPushButton *> measureButtons;
    QVector<QComboBox *> takenWith;
    QLabel *micStatus = nullptr;
    SoloMutes *solo = nullptr;
    RtaAverager averager { RtaAverager::Averaging::Whole };
    QTimer micTimer;
    QMetaObject::Connection micReading;
    QMetaObject::Connection micUnplug;
    int measuring = -1;
    int secondsLeft = 0;
    bool analyserWasRunning = false;
    QString previousPath;
    Prediction::ChannelSettings micSettings;   // the channel's settings while it was measured
};
