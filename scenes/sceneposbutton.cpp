/*
 * Draws the slot button's mark frame on top of the usual button painting; the two mark flags are
 * its only state.
 */
#include "scenes/sceneposbutton.h"

#include <QPainter>

ScenePosButton::ScenePosButton(QWidget *parent)
    : QPushButton(parent)
{
}

void ScenePosButton::setSelectedMark(bool on)
{
    if (m_selectedMark == on)
        return;
    m_selectedMark = on;
    update();
}

void ScenePosButton::setCurrentMark(bool on)
{
    if (m_currentMark == on)
        return;
    m_currentMark = on;
    update();
}

QColor ScenePosButton::markColor() const
{
    if (m_currentMark)
        return QColor(255, 0, 0);
    if (m_selectedMark)
        return QColor(0, 255, 0);
    // A default QColor is invalid, and that tells paintEvent() to draw nothing.
    return QColor();
}

void ScenePosButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    const QColor color = markColor();
    if (!color.isValid())
        return;
    QPainter painter(this);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    // The rectangle shrinks by one pixel on the right and bottom so that the one-pixel pen stays
    // inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
