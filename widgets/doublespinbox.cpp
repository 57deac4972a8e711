#include "widgets/doublespinbox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>
#include <cstdlib>

namespace {
constexpr double kKilo = 1000.0;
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

QValidator::State DoubleSpinBox::validate(QString &text, int &pos) const
{
    if (!kiloFormat)
        return QDoubleSpinBox::validate(text, pos);
    const qsizetype marks = text.count(kiloMark);
    if (marks >= 2)
        return QValidator::Invalid;
    if (marks == 1) {
        // Only what a number in the kilo form is made of; anything else is
        // refused as it is typed.
        const QString body = withoutAffixes(text);
        const QChar point = locale().decimalPoint().isEmpty() ? QLatin1Char('.') : locale().decimalPoint().at(0);
        for (const QChar c : body) {
            if (!c.isDigit() && c != kiloMark && c != point && c != QLatin1Char('.') && c != QLatin1Char('-')
                && c != QLatin1Char('+') && !c.isSpace())
                return QValidator::Invalid;
        }
        return QValidator::Acceptable;
    }
    // Without the mark it is an ordinary number, checked as one while typing.
    return QDoubleSpinBox::validate(text, pos);
}

double DoubleSpinBox::valueFromText(const QString &text) const
{
    if (!kiloFormat || !text.contains(kiloMark)) {
        // Text that is no number keeps the value the box has.
        QString copy = text;
        int pos = 0;
        if (QDoubleSpinBox::validate(copy, pos) != QValidator::Acceptable)
            return value();
        return QDoubleSpinBox::valueFromText(text);
    }

    const QStringList pieces = withoutAffixes(text).split(kiloMark, Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.size() > 2)
        return value();
    double numbers[2] = {0.0, 0.0};
    for (int i = 0; i < pieces.size(); ++i) {
        bool ok = false;
        numbers[i] = locale().toDouble(pieces.at(i).trimmed(), &ok);
        if (!ok)
            numbers[i] = pieces.at(i).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(numbers[i]))
            return value();
    }
    if (pieces.size() == 1)
        return double(int(numbers[0] * kKilo));
    // The digit after the mark is hundreds; it counts away from zero, so that
    // "-1K5" reads -1500 as it was written.
    const int thousands = int(numbers[0] * kKilo);
    const double hundreds = numbers[1] * kHundred;
    const bool negative = pieces.at(0).trimmed().startsWith(QLatin1Char('-'));
    return double(int(negative ? thousands - hundreds : thousands + hundreds));
}

QString DoubleSpinBox::textFromValue(double value) const
{
    if (!kiloFormat || std::fabs(value) < kKilo)
        return QDoubleSpinBox::textFromValue(value);
    const int whole = int(value);
    const int thousands = whole / int(kKilo);
    const int hundreds = (std::abs(whole) % int(kKilo)) / kHundred;
    if (hundreds != 0)
        return QStringLiteral("%1%2%3").arg(thousands).arg(kiloMark).arg(hundreds);
    return QStringLiteral("%1%2").arg(thousands).arg(kiloMark);
}

void DoubleSpinBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        stepBy(1);
        event->accept();
        return;
    case Qt::Key_PageDown:
        stepBy(-1);
        event->accept();
        return;
    default:
        QDoubleSpinBox::keyPressEvent(event);
    }
}
