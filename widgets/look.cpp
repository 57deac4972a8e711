/*
 * Keeps the kit's scale ratios and base font in file-level variables, which the static accessors
 * read without needing the instance. The single instance, created on first use, exists to emit
 * windowRatioChanged when setWindowRatio changes a ratio.
 */
#include "widgets/look.h"

#include <QPalette>
#include <QWidget>

namespace {
double g_horizontalRatio = 1.0;
double g_verticalRatio = 1.0;
double g_fontRatio = 1.0;
QFont g_baseFont;
}

Look *Look::instance()
{
    static Look look;
    return &look;
}

double Look::horizontalRatio() { return g_horizontalRatio; }
double Look::verticalRatio() { return g_verticalRatio; }
double Look::fontRatio() { return g_fontRatio; }
QFont Look::baseFont() { return g_baseFont; }
void Look::setBaseFont(const QFont &font) { g_baseFont = font; }

void Look::setWindowRatio(double horizontal, double vertical, double font)
{
    // Setting the same three ratios again sends no signal, so listeners do not lay out again for
    // nothing.
    if (horizontal == g_horizontalRatio && vertical == g_verticalRatio && font == g_fontRatio)
        return;
    g_horizontalRatio = horizontal;
    g_verticalRatio = vertical;
    g_fontRatio = font;
    emit windowRatioChanged();
}

void Look::styleLightText(QWidget *widget, int designPixels)
{
    QFont f = baseFont();
    f.setPixelSize(qMax(1, scaledFont(designPixels)));
    widget->setFont(f);
    QPalette p = widget->palette();
    p.setColor(QPalette::All, QPalette::WindowText, Qt::white);
    widget->setPalette(p);
}
