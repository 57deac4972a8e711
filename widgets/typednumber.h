#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// How a number that a person typed into a value field is read and limited.
// Every value field of the program goes through these two, so the same text
// means the same everywhere and text that is not a number is never taken for
// another one.
namespace TypedNumber {

// Reads an optional sign ('+', '-' or the minus sign U+2212), decimal digits
// with one dot or comma as the decimal mark (a comma is never a thousands
// separator), and after it one of `units` (compared without case), blanks
// around the number and the unit allowed. With `kilo`, a 'k' or 'K' multiplies
// by 1000: after the number ("2.5k", "2.5 kHz") or in place of the decimal
// mark ("2k5" is 2500); a mark with no number before it takes the digits after
// it as thousands ("K5" is 5000). Anything else gives nothing: empty text,
// "nan", "inf", "1e9", "--3", "1,000.5", a second mark.
std::optional<double> read(const QString &text, bool kilo, const QStringList &units = {});

// The value limited to minimum … maximum, then rounded half away from zero to
// `decimals` places (so what a field shows is the value it holds).
double limit(double value, double minimum, double maximum, int decimals);

// A range as a person reads it in a tooltip: "−40 … +6 dB", "20 … 20000 Hz",
// "0 … 10 ms". Whole numbers are written without decimals; a plus sign is
// written when the range crosses zero.
QString rangeText(double minimum, double maximum, int decimals, const QString &unit);

// A frequency as the program writes it, always exact: whole Hz below 10 kHz
// ("1988", "3150"), kHz from there with the decimals it needs ("10k",
// "12.5k", "12.58k"), which `read` with `kilo` takes back.
QString frequencyText(double hz);

} // namespace TypedNumber
