/*
 * A dark-filled frame base whose defaults let a dialog close at any time and use the frame's
 * current size as its design size.
 */
#include "widgets/dialogcontent.h"

#include <QPainter>

namespace {
const QColor kContentColor(43, 43, 43);
}

DialogContent::DialogContent(QWidget *parent)
    : QFrame(parent)
{
}

bool DialogContent::canClose() const
{
    return true;
}

QSize DialogContent::designSize() const
{
    return size();
}

void DialogContent::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), kContentColor);
}
