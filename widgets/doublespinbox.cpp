#include "widgets/doublespinbox.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "widgets/typednumber.h"
#include "widgets/fittext.h"

DoubleSpinBox::DoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setKeyboardTracking(false);
    setDecimals(1);
    connect(lineEdit(), &QLineEdit::textChanged, this, &DoubleSpinBox::fitText);
    lineEdit()->installEventFilter(this);
}

DoubleSpinBox::DoubleSpinBox(int index, QWidget *parent)
    : QDoubleSpinBox(parent)
    , kiloFormat(false)
    , itemIndex(index)
{
    setKeyboardTracking(false);
    setDecimals(1);
    connect(lineEdit(), &QLineEdit::textChanged, this, &DoubleSpinBox::fitText);
    lineEdit()->installEventFilter(this);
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
    if (hasWantedFont && wantedFont == font && this->font() == font)
        return;
    wantedFont = font;
    hasWantedFont = true;
    setFont(font);
    lineEdit()->setFont(font);
    fitText();
}

void DoubleSpinBox::resizeEvent(QResizeEvent *event)
{
    QDoubleSpinBox::resizeEvent(event);
    fitText();
}

bool DoubleSpinBox::eventFilter(QObject *watched, QEvent *event)
{
    // The base class sets the text of a new value with the edit's signals
    // blocked; the size is checked again before each drawing.
    if (watched == lineEdit() && event->type() == QEvent::Paint)
        fitText();
    return QDoubleSpinBox::eventFilter(watched, event);
}

void DoubleSpinBox::fitText()
{
    QLineEdit *edit = lineEdit();
    // The line edit keeps a margin of two pixels on each side, one for the
    // cursor, and the skin's frame takes some more.
    const QFont fitted = FitText::fitted(hasWantedFont ? wantedFont : font(), edit->text(),
                                         edit->contentsRect().width() - kFitMargin, kSmallestFitPixels);
    if (edit->font() != fitted)
        edit->setFont(fitted);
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
    // The text the box shows for its value stands for that value, not for
    // what it reads as once more rounded.
    if (withoutAffixes(text) == textFromValue(value()))
        return value();
    const std::optional<double> typed = readTyped(text);
    if (!typed)
        return value();
    return TypedNumber::limit(*typed, minimum(), maximum(), decimals());
}

QString DoubleSpinBox::textFromValue(double value) const
{
    // A frequency (whole numbers typed in kilo form) is written exactly, in
    // the program's one form for frequencies.
    if ((kiloFormat || kiloInput) && decimals() == 0)
        return TypedNumber::frequencyText(value);
    // A value rounded to zero from below is shown as "0", not "-0".
    return QDoubleSpinBox::textFromValue(value + 0.0);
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
