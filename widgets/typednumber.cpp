/*
 * Parses typed numbers by hand rather than through a locale, and formats ranges and frequencies
 * for display. read strips a unit, splits the text at a kilo mark and hands each plain part to
 * readPlain. readPlain maps digits of any script to ASCII before a C-locale conversion.
 */
#include "widgets/typednumber.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kKilo = 1000.0;
// Five digits do not fit a band's edit; "12.5k" is as exact and shorter.
constexpr double kKiloFrom = 10000.0;
const QChar kMinusSign(0x2212);
const QChar kEllipsis(0x2026);

// Digits of any script count as digits, each as its own value, so that a
// number typed on another keyboard layout reads as that number.
bool appendDigits(const QString &text, QString &ascii)
{
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
        ascii.append(QLatin1Char(char('0' + c.digitValue())));
    }
    return true;
}

// "[sign] digits [mark digits]" with at least one digit; nothing else.
std::optional<double> readPlain(const QString &text)
{
    QString body = text.trimmed();
    bool negative = false;
    if (!body.isEmpty() && (body.at(0) == QLatin1Char('-') || body.at(0) == kMinusSign || body.at(0) == QLatin1Char('+'))) {
        negative = body.at(0) != QLatin1Char('+');
        body.remove(0, 1);
    }
    // The later of the first dot and the first comma is the mark; any other dot or comma stays in
    // a part and fails appendDigits. In "1,000.5" the mark is the dot, and "1,000" is not all
    // digits.
    const qsizetype mark = std::max(body.indexOf(QLatin1Char('.')), body.indexOf(QLatin1Char(',')));
    const QString whole = mark < 0 ? body : body.left(mark);
    const QString fraction = mark < 0 ? QString() : body.mid(mark + 1);
    QString ascii;
    if (!appendDigits(whole, ascii))
        return std::nullopt;
    ascii.append(QLatin1Char('.'));
    if (!appendDigits(fraction, ascii))
        return std::nullopt;
    // A lone sign or mark, such as "-" or ".", has no digits and gives nothing.
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(ascii, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return negative ? -v : v;
}

bool isKiloMark(QChar c)
{
    return c == QLatin1Char('k') || c == QLatin1Char('K');
}

QString numberText(double v, int decimals)
{
    // Zeros are trimmed only when a decimal point is present, so "40" keeps its zero while "2.50"
    // becomes "2.5" and "3.00" becomes "3".
    QString text = QString::number(std::fabs(v), 'f', std::max(0, decimals));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}
}

namespace TypedNumber {

std::optional<double> read(const QString &text, bool kilo, const QStringList &units)
{
    QString body = text.trimmed();
    for (const QString &unit : units) {
        const QString word = unit.trimmed();
        // Only the first matching unit is stripped, and only when some text is left before it, so
        // "Hz" alone is not read as an empty number.
        if (!word.isEmpty() && body.size() > word.size() && body.endsWith(word, Qt::CaseInsensitive)) {
            body.chop(word.size());
            body = body.trimmed();
            break;
        }
    }

    // From here on the text is split at the first 'k' or 'K'; a second one stays in `after` and
    // fails appendDigits, as in "2kk".
    const qsizetype mark = std::find_if(body.cbegin(), body.cend(), isKiloMark) - body.cbegin();
    if (mark == body.size())
        return readPlain(body);
    if (!kilo)
        return std::nullopt;

    const QString before = body.left(mark).trimmed();
    const QString after = body.mid(mark + 1).trimmed();
    if (after.isEmpty()) {
        const std::optional<double> n = readPlain(before);
        return n ? std::optional<double>(*n * kKilo) : std::nullopt;
    }
    // Digits after the mark continue the number as its decimals.
    QString afterDigits;
    if (!appendDigits(after, afterDigits))
        return std::nullopt;
    const QString unsignedBefore = before.isEmpty() ? before : before.mid(before.at(0).isDigit() ? 0 : 1);
    // When nothing but a sign precedes the mark, the digits after it are the whole number: "K5"
    // reads 5 and "-k5" reads -5, each then times 1000.
    if (unsignedBefore.isEmpty()) {
        const std::optional<double> n = readPlain(before + afterDigits);
        return n ? std::optional<double>(*n * kKilo) : std::nullopt;
    }
    // A decimal mark before a 'k' that is followed by digits would make two marks, as in "2.5k3".
    if (before.contains(QLatin1Char('.')) || before.contains(QLatin1Char(',')))
        return std::nullopt;
    const std::optional<double> n = readPlain(before + QLatin1Char('.') + afterDigits);
    return n ? std::optional<double>(*n * kKilo) : std::nullopt;
}

double limit(double value, double minimum, double maximum, int decimals)
{
    const double scale = std::pow(10.0, std::max(0, decimals));
    // Rounding can step past a bound, so the result is clamped again: with maximum 0.96 and one
    // decimal, 0.96 rounds to 1.0 and is pulled back to 0.96.
    const double rounded = std::round(std::clamp(value, minimum, maximum) * scale) / scale;
    // + 0.0 turns -0 into 0, so that "-0.4" rounded to whole dB shows "0".
    return std::clamp(rounded, minimum, maximum) + 0.0;
}

QString rangeText(double minimum, double maximum, int decimals, const QString &unit)
{
    const bool signs = minimum < 0.0 && maximum > 0.0;
    const auto signed_ = [&](double v) {
        const QString digits = numberText(v, decimals);
        if (v < 0.0 && digits != QLatin1String("0"))
            return kMinusSign + digits;
        return (signs && v > 0.0 ? QStringLiteral("+") : QString()) + digits;
    };
    QString text = signed_(minimum) + QLatin1Char(' ') + kEllipsis + QLatin1Char(' ') + signed_(maximum);
    if (!unit.trimmed().isEmpty())
        text += QLatin1Char(' ') + unit.trimmed();
    return text;
}

QString frequencyText(double hz)
{
    if (!std::isfinite(hz))
        return QString();
    const double whole = std::round(hz) + 0.0;
    if (std::fabs(whole) < kKiloFrom)
        return QString::number(qint64(whole));
    // Three decimals hold any whole Hz exactly: 12580 gives "12.580", trimmed to "12.58k", and
    // 10000 gives "10k".
    QString text = QString::number(whole / kKilo, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text + QLatin1Char('k');
}

} // namespace TypedNumber
