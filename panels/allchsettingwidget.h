#pragma once

#include <QFrame>
#include <QList>

class CHSettingWidget;
class Knob;
class OutputChannel;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class SourSelWidget;

// The mixer row: the main volume, mute and lock on the left, one channel
// strip per output of the unit in a horizontally scrolling row, and the
// input source selector on the right. It also decides which channels are
// linked; the parameter model spreads an edit of one linked channel's
// volume, delay or phase over the others.
class AllCHSettingWidget : public QFrame
{
    Q_OBJECT
public:
    explicit AllCHSettingWidget(QWidget *parent = nullptr);

    // Re-applies the ratio-scaled sizes and places.
    void resizeContents();

    const QList<CHSettingWidget *> &strips() const { return chWidgets; }
    CHSettingWidget *strip(int channel) const { return chWidgets.value(channel); }
    Knob *mainVolumeKnob() const { return mainVolKnob; }
    QPushButton *mainMuteButton() const { return mainMuteBtn; }
    QPushButton *mainLockButton() const { return mainLockBtn; }
    SourSelWidget *sourceSelector() const { return sourceWidget; }
    QScrollArea *scrollArea() const { return scroll; }
    // Scrolls the row so that the channel's strip is wholly in view.
    void showStrip(int channel);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void moveLabel();
    void doLinkChanged();
    void mainVolChanged(qreal value);
    void mainVolMuteClicked();
    void lockClicked(bool locked);
    void doChBtnGroupClicked(int id);
    void doDataManagerSelectCHChanged(OutputChannel *channel);
    void syncDisplay();
    void doLayoutChanged();
    void doEqChannelChanged();
    void doDevChanged();

private:
    QList<OutputChannel *> linkCheckedChannels() const;
    void writeMainVolume(double value);
    void retranslate();

    QList<CHSettingWidget *> chWidgets;
    QButtonGroup *chButtons = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *stripsWidget = nullptr;
    QHBoxLayout *stripsRow = nullptr;
    QLabel *mainVolLabel = nullptr;
    QLabel *outputLabel = nullptr;
    QLabel *inputLabel = nullptr;
    Knob *mainVolKnob = nullptr;
    QPushButton *mainMuteBtn = nullptr;
    QPushButton *mainLockBtn = nullptr;
    SourSelWidget *sourceWidget = nullptr;
    OutputChannel *lastSelected = nullptr;
};
