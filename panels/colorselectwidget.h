#pragma once

#include <QFrame>
#include <QVector>

class QButtonGroup;
class QPushButton;
class QVBoxLayout;

// One coloured toggle button per output channel beside the response graph:
// checked shows that channel's curve. The selected channel's curve is always
// shown, so its button cannot be unchecked; linking channels checks theirs.
class ColorSelectWidget : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kButtonCount = 12;

    explicit ColorSelectWidget(QWidget *parent = nullptr);

    QPushButton *button(int id) const;

signals:
    void btnCLicked(int id, bool checked);

public slots:
    void resizeContents();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void doBtnClicked(int id);
    void doEqChannelChanged();
    void doDevChanged();
    void showNames();

private:
    void applyLook(QPushButton *button, int id);

    QButtonGroup *group = nullptr;
    QVBoxLayout *layout = nullptr;
    QVector<QPushButton *> buttons;
    bool emitClicks = true;
};
