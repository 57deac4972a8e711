#pragma once

#include <QFont>
#include <QString>

class QWidget;

// Texts that must fit a control of a fixed size ("F CENTER FULL" on a strip's
// speaker box, "BUTTER_W" on a crossover button, a five-digit frequency in a
// band's edit) are drawn in a smaller font rather than cut.
namespace FitText {

constexpr int kSmallestPixels = 7;

// `base` at the largest pixel size, not above its own and not below
// `smallest`, at which `text` is at most `room` pixels wide.
QFont fitted(const QFont &base, const QString &text, int room, int smallest = kSmallestPixels);

// Sets on `widget` the font `base` fitted to its width less `reserved`
// pixels (padding, a drop-down arrow).
void apply(QWidget *widget, const QFont &base, const QString &text, int reserved);

} // namespace FitText
