#include "widgets/fittext.h"

#include <QFontMetrics>
#include <QWidget>

namespace FitText {

QFont fitted(const QFont &base, const QString &text, int room, int smallest)
{
    QFont font = base;
    // A font given in points, or no room yet (before the first layout), stays.
    if (room <= 0 || font.pixelSize() <= 0)
        return font;
    while (font.pixelSize() > smallest && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

void apply(QWidget *widget, const QFont &base, const QString &text, int reserved)
{
    const QFont font = fitted(base, text, widget->width() - reserved);
    if (widget->font() != font)
        widget->setFont(font);
}

} // namespace FitText
