#pragma once

#include <QWidget>

// A veil over a control that cannot be edited: while its parent is disabled
// it covers it with a dark shade and a padlock, so that a locked strip or knob
// looks locked at a glance. It lets every mouse event through to what lies
// below and follows the parent's size.
class LockVeil : public QWidget
{
public:
    explicit LockVeil(QWidget *parent);

    static constexpr int kShadeAlpha = 110;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
};
