#pragma once

#include <QFrame>

class DoubleSpinBox;
class QPushButton;
class Slider;

// What a band's edits and slider accept; the owner hands in the parameter
// model's limits.
struct EqBandRange
{
    double gainMin;
    double gainMax;
    double freqMin;
    double freqMax;
    double qMin;
    double qMax;
};

// One EQ band: the band number button (checked means the band is off), the
// frequency, Q and gain edits, and the gain slider, stacked in a column.
// The set... operations show values from the model without signalling;
// the signals carry only what the user changed.
class EQSlider : public QFrame
{
    Q_OBJECT
public:
    EQSlider(int bandIndex, const EqBandRange &range, QWidget *parent = nullptr);

    int band() const { return bandIndex; }

    void setFrequency(int frequency);
    void setQ(double q);
    void setGain(double gain);
    void setBandEnabled(bool enabled);
    void setEditsEnabled(bool enabled);
    void setGraphicMode(bool graphic);
    void setControlFont(const QFont &font);

    QPushButton *button() const { return enableButton; }
    DoubleSpinBox *frequencyBox() const { return frequencyEdit; }
    DoubleSpinBox *qBox() const { return qEdit; }
    DoubleSpinBox *gainBox() const { return gainEdit; }
    Slider *slider() const { return gainSlider; }

signals:
    void frequencyChanged(int frequency);
    void gainValueChanged(qreal gain);
    void qValueChanged(qreal q);
    void enableChanged(bool enabled);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void doSliderValueChanged(qreal value);
    void doEditVlaueChanged();
    void doBtnClicked(bool checked);

private:
    void layoutChildren();

    int bandIndex;
    QPushButton *enableButton = nullptr;
    DoubleSpinBox *frequencyEdit = nullptr;
    DoubleSpinBox *qEdit = nullptr;
    DoubleSpinBox *gainEdit = nullptr;
    Slider *gainSlider = nullptr;
};
