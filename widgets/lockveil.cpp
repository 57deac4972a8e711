#include "widgets/lockveil.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
// The padlock's share of the veil's smaller side, and its colour.
constexpr double kLockShare = 0.22;
constexpr int kLockMinimum = 10;
constexpr int kLockMaximum = 28;
const QColor kLockColour(235, 235, 235, 220);
}

LockVeil::LockVeil(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    parent->installEventFilter(this);
    follow();
}

bool LockVeil::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::EnabledChange:
        case QEvent::ChildAdded:
            // After the owner's own handling, which may raise a child of its own.
            QMetaObject::invokeMethod(this, &LockVeil::follow, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LockVeil::follow()
{
    QWidget *owner = parentWidget();
    setGeometry(owner->rect());
    setVisible(!owner->isEnabled());
    // Children added later would otherwise be drawn over the veil.
    raise();
}

void LockVeil::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, kShadeAlpha));
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::clamp(int(std::min(width(), height()) * kLockShare), kLockMinimum, kLockMaximum);
    // Body below, shackle above, centred near the top where it hides no value.
    const QRectF body(width() / 2.0 - side / 2.0, side * 0.9, side, side * 0.75);
    QPainterPath shackle;
    const double r = side * 0.32;
    shackle.moveTo(body.center().x() - r, body.top());
    shackle.lineTo(body.center().x() - r, body.top() - r * 0.6);
    shackle.arcTo(QRectF(body.center().x() - r, body.top() - 1.6 * r, 2 * r, 2 * r), 180.0, -180.0);
    shackle.lineTo(body.center().x() + r, body.top());
    p.setPen(QPen(kLockColour, std::max(1.5, side / 8.0)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shackle);
    p.setPen(Qt::NoPen);
    p.setBrush(kLockColour);
    p.drawRoundedRect(body, side / 8.0, side / 8.0);
}
