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
    QHBoxLayout *row = nullptr;
};
