#include "widgets/doublespinbox.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>
#include <cstdlib>

#include "model/typednumber.h"

namespace {
constexpr int kKilo = 1000;
constexpr int kHundred = 100;
}

DoubleSpinBox::DoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setKeyboardTracking(false);
    setDecimals(1);
}

DoubleSpinBox::DoubleSpinBox(int index, QWidget *parent)
    : QDoubleSpinBox(parent)
    , kiloFormat(false)
    , itemIndex(index)
{
    setKeyboardTracking(false);
    setDecimals(1);
}

void DoubleSpinBox::setKiloFormat(bool on)
{
    if (kiloFormat == on)
        return;
    kiloFormat = on;
    // Setting the value rewrites the text in the new form (no signal, since
    // the value itself does not change).
    setValue(value());
}

void DoubleSpinBox::setEditFont(const QFont &font)
{
    if (this->font() == font && lineEdit()->font() == font)
        return;
    setFont(font);
    lineEdit()->setFont(font);
}

QString DoubleSpinBox::withoutAffixes(const QString &text) const
{
    QString body = text;
    if (!prefix().isEmpty() && body.startsWith(prefix()))
        body.remove(0, prefix().size());
    if (!suffix().isEmpty() && body.endsWith(suffix()))
        body.chop(suffix().size());
    return body.trimmed();
}

void DoubleSpinBox::setTypedUnit(const QString &unit, bool kiloAllowed)
{
    unitWord = unit;
    kiloInput = kiloAllowed;
    setToolTip(rangeTip());
}

void DoubleSpinBox::setRange(double minimum, double maximum)
{
    QDoubleSpinBox::setRange(minimum, maximum);
    setToolTip(rangeTip());
}

void DoubleSpinBox::setMinimum(double minimum)
{
    QDoubleSpinBox::setMinimum(minimum);
    setToolTip(rangeTip());
}

void DoubleSpinBox::setMaximum(double maximum)
{
    QDoubleSpinBox::setMaximum(maximum);
    setToolTip(rangeTip());
}

void DoubleSpinBox::setDecimals(int decimals)
{
    QDoubleSpinBox::setDecimals(decimals);
    setToolTip(rangeTip());
}

void DoubleSpinBox::setSuffix(const QString &suffix)
{
    QDoubleSpinBox::setSuffix(suffix);
    setToolTip(rangeTip());
}

QString DoubleSpinBox::rangeTip() const
{
    const QString unit = unitWord.isEmpty() ? suffix() : unitWord;
    return TypedNumber::rangeText(minimum(), maximum(), decimals(), unit);
}

std::optional<double> DoubleSpinBox::readTyped(const QString &text) const
{
    QStringList units;
    for (const QString &word : {suffix(), unitWord}) {
        if (!word.trimmed().isEmpty())
            units.append(word);
    }
    return TypedNumber::read(withoutAffixes(text), kiloFormat || kiloInput, units);
}

// Typed text is never refused or cut while it is typed: refusing a keystroke
// leaves a shorter text that reads as another number ("12" above 6 dB would
// stay "1"). What is not yet a number in range is only intermediate.
QValidator::State DoubleSpinBox::validate(QString &text, int &) const
{
    const std::optional<double> typed = readTyped(text);
    if (!typed || *typed < minimum() || *typed > maximum())
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

// Called when editing ends on intermediate text: a number beyond a limit is
// written as that limit; anything else is left, so the box goes back to its
// value.
void DoubleSpinBox::fixup(QString &text) const
{
    const std::optional<double> typed = readTyped(text);
    if (!typed)
        return;
    text = prefix() + textFromValue(TypedNumber::limit(*typed, minimum(), maximum(), decimals())) + suffix();
}

double DoubleSpinBox::valueFromText(const QString &text) const
{
    // The kilo form drops the tens (1099 shows "1K"): the text the box shows
    // for its value stands for that value, not for what it reads as.
    if (withoutAffixes(text) == textFromValue(value()))
        return value();
    const std::optional<double> typed = readTyped(text);
    if (!typed)
        return value();
    return TypedNumber::limit(*typed, minimum(), maximum(), decimals());
}

QString DoubleSpinBox::textFromValue(double value) const
{
    // A value rounded to zero from below is shown as "0", not "-0".
    value += 0.0;
    if (!kiloFormat || std::fabs(value) < kKilo)
        return QDoubleSpinBox::textFromValue(value);
    const int whole = int(value);
    const int thousands = whole / kKilo;
    const int hundreds = (std::abs(whole) % kKilo) / kHundred;
    if (hundreds != 0)
        return QStringLiteral("%1%2%3").arg(thousands).arg(kiloMark).arg(hundreds);
    return QStringLiteral("%1%2").arg(thousands).arg(kiloMark);
}

bool DoubleSpinBox::event(QEvent *event)
{
    // For a range set through the base class.
    if (event->type() == QEvent::ToolTip)
        setToolTip(rangeTip());
    return QDoubleSpinBox::event(event);
}

void DoubleSpinBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        stepBy(kPageSteps);
        event->accept();
        return;
    case Qt::Key_PageDown:
        stepBy(-kPageSteps);
        event->accept();
        return;
    default:
        QDoubleSpinBox::keyPressEvent(event);
    }
}
