#pragma once

#include <QVector>

#include "widgets/dialogcontent.h"

class MeasurementSet;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// "Measurements…": per channel, load, replace or remove the measurement
// and choose its target (none, flat, car or a file) and whether it is in
// the sum; for the graph, which curves it draws, the view (level, phase,
// group delay of the sum) and the display smoothing. Every change is drawn
// at once and kept in the window's settings.
class MeasurementsBox : public DialogContent
{
    Q_OBJECT
public:
    explicit MeasurementsBox(MeasurementSet &set, QWidget *parent = nullptr);
    QSize designSize() const override;

    // Opens the box for the graph's measurements.
    static void open();

private:
    void loadMeasurement(int ch);
    void chooseTarget(int ch, int index);
    void sync();

    MeasurementSet &set;
    QVector<QLabel *> fileLabels;
    QVector<QPushButton *> removeButtons;
    QVector<QComboBox *> targets;
    QVector<QCheckBox *> inSum;
};
