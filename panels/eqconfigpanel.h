#pragma once

#include <QFrame>
#include <QVector>

class EQdBRule;
class EQSlider;
class QHBoxLayout;

// The 31 EQ bands of the selected channel (and through the model of its
// linked channels), each with its on/off button, frequency, Q and gain,
// after a ruler that names the rows.
class EQConfigPanel : public QFrame
{
    Q_OBJECT
public:
    explicit EQConfigPanel(QWidget *parent = nullptr);

    EQSlider *band(int index) const { return bands.value(index); }
    int bandCount() const { return bands.size(); }

public slots:
    void syncDisplay();
    void doEQTypeChanged();
    void resizeContents();

private slots:
    void doGainValueChanged(qreal gain);
    void doFrequencyChanged(int frequency);
    void doQValueChanged(qreal q);
    void doEnableChanged(bool on);
    void doEqByPassChanged(bool bypass);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int senderBand() const;
    void applyEditStates(bool bypass);

    EQdBRule *ruler = nullptr;
    QVector<EQSlider *> bands;
    // What a band was last set to and what its fields then showed. Setting
    // a field repaints it even to the value it shows, and a drag on the
    // graph syncs every band at each step while it moves one, so a band
    // whose model values and fields are as they were is left alone.
    struct Shown
    {
        double freq = 0.0, q = 0.0, gain = 0.0, enable = 0.0;
        double freqBox = 0.0, qBox = 0.0, gainBox = 0.0, slider = 0.0;
        bool off = false;
        bool synced = false;
        bool operator==(const Shown &o) const
        {
            return synced == o.synced && freq == o.freq && q == o.q && gain == o.gain && enable == o.enable
                && freqBox == o.freqBox && qBox == o.qBox && gainBox == o.gainBox && slider == o.slider
                && off == o.off;
        }
    };
    QVector<Shown> shown;
    QHBoxLayout *row = nullptr;
};
