#pragma once

#include <QFrame>
#include <QList>

class ChannelNameLabel;
class ComboBox;
class DoubleSpinBox;
class Knob;
class OutputChannel;
class QLabel;
class QPushButton;
class delayUnitConver;

// One channel strip of the mixer row: volume, mute, phase, delay in the
// chosen unit, speaker type, input routing, channel selection and linking
// for one output channel. Edits go straight to the parameter model, which
// spreads them over linked channels; the strip redraws from the model's
// signals with its controls' signals blocked.
class CHSettingWidget : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kMaxInputs = 8;

    explicit CHSettingWidget(OutputChannel *channel, QWidget *parent = nullptr);

    int index() const { return channelIndex; }
    OutputChannel *channel() const { return outputChannel; }

    // Applies the ratio-scaled sizes (the width depends on the unit's inputs).
    void resizeContents();
    // Reloads every control from the model without writing anything back.
    void syncDisplay();
    void setInputVisible(int input, bool visible);
    bool isLinkChecked() const;
    void setLinkChecked(bool checked);

    Knob *volumeKnob() const { return volKnob; }
    QPushButton *muteButton() const { return muteBtn; }
    QPushButton *phaseButton() const { return phaseBtn; }
    DoubleSpinBox *delayEdit() const { return delaySpinBox; }
    ComboBox *speakerTypeBox() const { return typeBox; }
    QPushButton *channelButton() const { return chBtn; }
    ChannelNameLabel *nameField() const { return nameLabel; }
    QPushButton *linkButton() const { return linkBtn; }
    QFrame *inputFrame() const { return chnFrame; }
    const QList<QPushButton *> &inputButtons() const { return inputBtns; }

signals:
    void volumeChanged(int channel, qreal dB);
    void delayChanged(int channel, qreal valueInUnit);
    void phaseChanged(int channel, qreal degrees);
    void linkChanged();
    void layoutRequest();
    void linkStateChanged();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The copy menu (to the mirror channel or another one).
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    void doBtnClicked();
    void doVolKonbChanged(qreal value);
    void doSpeakerTypeChanged();
    void showName();
    void doDelaySpinBoxChanged(double value);
    void doDelayUnitChanged(int unit);
    void doSourceChanged();
    void doOutputDelayChaned(int channel);
    void doOutputPhaseChanged(int channel);
    void doVolumeChanged();
    void doOutputVolumeChanged(int channel);
    void doDevChanged();

private:
    QPushButton *makeButton(const QString &accessibleName, QWidget *parent = nullptr);
    delayUnitConver *converter() const;
    void showMute(bool muted);
    void showPhase(bool inverted);
    void writeRouting();
    void loadRouting();
    void updateInputVisibility();
    void fitTypeText();
    void retranslate();

    OutputChannel *const outputChannel;
    const int channelIndex;
    Knob *volKnob = nullptr;
    QPushButton *muteBtn = nullptr;
    QPushButton *phaseBtn = nullptr;
    QLabel *delayLabel = nullptr;
    DoubleSpinBox *delaySpinBox = nullptr;
    ComboBox *typeBox = nullptr;
    ChannelNameLabel *nameLabel = nullptr;
    QFrame *chnFrame = nullptr;
    QList<QPushButton *> inputBtns;
    QList<bool> inputShown;
    QPushButton *chBtn = nullptr;
    QPushButton *linkBtn = nullptr;
};
