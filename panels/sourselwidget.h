#pragma once

#include <QFrame>

class QButtonGroup;
class QLabel;

// The column of five buttons that chooses the unit's input source.
class SourSelWidget : public QFrame
{
    Q_OBJECT
public:
    explicit SourSelWidget(QWidget *parent = nullptr);

    // Re-applies the ratio-scaled sizes.
    void resizeContents();

    // The source code a button id stands for (ids outside 0 ... 4 pass unchanged).
    static int sourceOfButton(int id);
    // The button that shows a source code; unknown codes show "SPDIF".
    static int buttonOfSource(int source);

    QButtonGroup *buttons() const { return sourceButtons; }

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void doBtnClicked(int id);
    void syncDisplay();

private:
    void retranslate();

    QLabel *titleLabel = nullptr;
    QButtonGroup *sourceButtons = nullptr;
};
