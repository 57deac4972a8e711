#pragma once

#include <QVector>
#include <QWidget>

#include "model/autotune.h"
#include "widgets/dialogcontent.h"

class MeasurementSet;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The preview's graph: one curve before (thin) and after (bold) the tune,
// with the target (dashed), on a log frequency axis.
class AutoTuneCurves : public QWidget
{
    Q_OBJECT
public:
    explicit AutoTuneCurves(QWidget *parent = nullptr);
    void setCurves(const QVector<double> &grid, const QVector<double> &before, const QVector<double> &after,
                   const QVector<double> &target);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVector<double> grid, before, after, target;
};

// "Auto tune…": the automatic tune of the channels that have measurements.
// The steps as check boxes, the target and the boost limit; a preview of
// the curves before and after (each side's sum, each channel) and the
// numbers. Apply writes it all as one undo step after a backup; Cancel
// writes nothing.
class AutoTuneBox : public DialogContent
{
    Q_OBJECT
public:
    explicit AutoTuneBox(MeasurementSet &set, QWidget *parent = nullptr);
    QSize designSize() const override;

    const AutoTune::Plan &plan() const { return current; }
    // Works the plan out again from the choices (the preview).
    void preview();
    // Writes the plan (one edit, after the backup); false when nothing was
    // written.
    bool apply();

    static void open(MeasurementSet &set);

private:
    void showCurve(int index);

    MeasurementSet &set;
    QCheckBox *align = nullptr;
    QCheckBox *junctions = nullptr;
    QCheckBox *eq = nullptr;
    QComboBox *target = nullptr;
    QDoubleSpinBox *boost = nullptr;
    QComboBox *curveChoice = nullptr;
    AutoTuneCurves *curves = nullptr;
    QPlainTextEdit *numbers = nullptr;
    QLabel *summary = nullptr;
    QPushButton *applyButton = nullptr;
    QString targetFile;
    AutoTune::Plan current;
};
