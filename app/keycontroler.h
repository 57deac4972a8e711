#pragma once

// Moves the keyboard focus between the program's controls with Page Up and
// Page Down, by their position on the screen. Installed once as an event
// filter on the whole application; it changes no parameters itself.

#include <QObject>
#include <QStringList>

class QEvent;
class QWidget;

class KeyControler : public QObject
{
    Q_OBJECT
public:
    explicit KeyControler(QObject *parent = nullptr);
    ~KeyControler() override;

    static KeyControler *instance();

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Qt::Key_Up or Qt::Key_Down: focus the nearest eligible control above or
    // below the focused one. Always true.
    bool moveFocus(int key);

    // Only widgets whose exact class has one of these names take the focus here.
    const QStringList &eligibleClassNames() const { return classNames; }

    // Scrolls the control into view in every scroll area around it.
    static void reveal(QWidget *widget);

private:
    bool isEligible(const QWidget *widget) const;

    QStringList classNames;
};
