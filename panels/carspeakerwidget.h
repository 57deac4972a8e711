#pragma once

#include <QFrame>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class SpeakerLocator;

// The upper-left block of the main panel: the title picture, the car with
// the speaker positions, the unit in which every channel's delay is shown and
// typed (MS, CM, INCH), and "AUTO DELAY", which opens the distance calculator.
class CarSpeakerWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CarSpeakerWidget(QWidget *parent = nullptr);

    // Re-applies the ratio-scaled sizes.
    void resizeContents();

    SpeakerLocator *locator() const { return speakerLocator; }
    QButtonGroup *unitButtons() const { return unitGroup; }
    QPushButton *autoDelayButton() const { return autoButton; }

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void btnGroupClicked(int id);
    void doAutoDelayBtnClicked();
    void showUnit(int unit);

private:
    void retranslate();

    QLabel *titleLabel = nullptr;
    SpeakerLocator *speakerLocator = nullptr;
    QButtonGroup *unitGroup = nullptr;
    QPushButton *msButton = nullptr;
    QPushButton *cmButton = nullptr;
    QPushButton *inchButton = nullptr;
    QPushButton *autoButton = nullptr;
    QHBoxLayout *buttonRow = nullptr;
};
