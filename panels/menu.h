#pragma once

#include <QListWidget>
#include <QPointer>

class QAbstractButton;

// A small frameless list that picks a crossover filter type or slope, writes
// it into the parameter model for the selected channel (and its linked
// channels) and shows the choice on its button. A click anywhere else closes
// it without a choice.
class Menu : public QListWidget
{
    Q_OBJECT
public:
    enum Kind { LowPassType = 0, HighPassType = 1, LowPassSlope = 2, HighPassSlope = 3 };

    Menu(int kind, QAbstractButton *targetButton, QWidget *parent = nullptr);

    int menuKind() const { return kind; }

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void doItemClicked(QListWidgetItem *item);

private:
    void applySizes();
    void fitRows();
    QStringList entryNames() const;

    int kind;
    QPointer<QAbstractButton> targetButton;
    QList<QListWidgetItem *> items;
};
