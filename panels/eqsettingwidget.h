#pragma once

#include <QFrame>
#include <QStringList>
#include <QVector>

class DoubleSpinBox;
class Menu;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The crossover of the selected channel (type, slope and corner frequency of
// its high-pass and low-pass filters) and six function buttons: reset
// everything, reset all EQ, lock the output panels, reset this channel's EQ,
// EQ bypass and the PEQ/GEQ switch.
class EqSettingWidget : public QFrame
{
    Q_OBJECT
public:
    enum ToolButton { HighPassTypeButton, LowPassTypeButton, HighPassSlopeButton, LowPassSlopeButton, ToolButtonCount };
    enum FunctionButton { ResetAllButton, ResetAllEqButton, LockOutputButton, ResetEqButton, ByPassButton,
                          EqTypeButton, FunctionButtonCount };

    explicit EqSettingWidget(QWidget *parent = nullptr);
    ~EqSettingWidget() override;

    QToolButton *toolButton(int which) const { return toolButtons.value(which); }
    QPushButton *functionButton(int which) const { return funcButtons.value(which); }
    Menu *menu(int which) const { return menus.value(which); }
    DoubleSpinBox *highPassFrequency() const { return hpFreqEdit; }
    DoubleSpinBox *lowPassFrequency() const { return lpFreqEdit; }

    // The name shown for a crossover Q and for a slope index.
    static QString typeText(double q);
    static QString slopeText(double slopeIndex);

signals:
    void lockOutput(bool enabled);

public slots:
    void resizeContents();

private slots:
    void resetAllClicked(bool checked);
    void resetAllEQClicked(bool checked);
    void lockOutputClicked(bool checked);
    void resetEQ(bool checked);
    void byPass(bool checked);
    void EQStatusChanged(bool checked);
    void doTbtnClicked();
    void syncDisplay();
    void doHpfFreqChange(double value);
    void doLpfFreqChange(double value);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitButtonTexts();
    void retranslate();
    void placeMenu(int which);

    QVector<QLabel *> labels;
    QVector<QToolButton *> toolButtons;
    QVector<Menu *> menus;
    QVector<QPushButton *> funcButtons;
    DoubleSpinBox *hpFreqEdit = nullptr;
    DoubleSpinBox *lpFreqEdit = nullptr;
    QVector<QGridLayout *> grids;
    QVBoxLayout *leftColumn = nullptr;
    QVector<QVBoxLayout *> buttonColumns;
    QVBoxLayout *rightColumn = nullptr;
    QHBoxLayout *columns = nullptr;
    // Which channel the panel edits: "CH3 Door left".
    const QStringList buttonTexts;
};
