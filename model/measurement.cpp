/*
 * Reads measured responses and targets from text into curves of strictly rising frequency, level
 * and optional phase, and interpolates them on a log-frequency axis. parse walks the bytes line by
 * line, skips comments and any header lines before the data, splits each data line into fields,
 * checks every value, and refuses the whole input at the first bad line. It then unwraps the phase
 * and thins the curve. readFile adds a size check and, when no "Measurement:" line names the
 * curve, takes the name from the file. dbAt and valueAt both place a frequency between two points
 * through segment().
 */
#include "model/measurement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace Measurement {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

QString tr(const char *text)
{
    return QCoreApplication::translate("Measurement", text);
}

ReadResult refuse(int line, const QString &why)
{
    ReadResult r;
    r.line = line;
    r.error = line > 0 ? tr("line %1: %2").arg(line).arg(why) : why;
    return r;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The fields of one line. A comma separates fields on a line without
// blanks or semicolons ("20,70,0") and where every comma is followed by a
// blank ("10.000000, 2.781"); elsewhere it is a decimal comma ("20,5 83,1",
// "20,5;83,1", "20,5\t83,1").
QList<QByteArray> fields(const QByteArray &line)
{
    const bool semicolon = line.contains(';');
    const bool blank = std::any_of(line.begin(), line.end(), [](char c) { return isSpace(c); });
    // Stays true only if the line has a comma and every comma is followed by a blank: "10.000000,
    // 2.781" keeps it, so its comma separates, while in "20,5 83,1" the comma is followed by a
    // digit, so that comma is read as a decimal comma.
    bool commaThenBlank = line.contains(',');
    for (qsizetype i = 0; i < line.size() && commaThenBlank; ++i)
        if (line.at(i) == ',' && !(i + 1 < line.size() && isSpace(line.at(i + 1))))
            commaThenBlank = false;
    const bool commaSeparates = !semicolon && (!blank || commaThenBlank);
    QList<QByteArray> out;
    QByteArray current;
    for (char c : line) {
        const bool separator = isSpace(c) || c == ';' || (c == ',' && commaSeparates);
        if (separator) {
            if (!current.isEmpty())
                out.append(current);
            current.clear();
        } else {
            // A comma that does not separate is a decimal comma and becomes a point, so "83,1" is
            // read as 83.1.
            current.append(c == ',' ? '.' : c);
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

bool number(const QByteArray &token, double *value)
{
    bool ok = false;
    const double v = token.toDouble(&ok);
    // "nan" and "inf" can parse as numbers, but no value that is not finite is accepted.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// A line that starts like a number is meant as data, even when it is not one
// ("nan", "1e999", "20 abc"): such lines are refused, not passed over.
bool looksNumeric(const QByteArray &token)
{
    if (token.isEmpty())
        return false;
    const char c = token.at(0);
    if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')
        return true;
    const QByteArray lower = token.toLower();
    return lower.startsWith("nan") || lower.startsWith("inf");
}

// Keeps every k-th point so that at most kMaxPoints remain, the last one
// included.
void thin(Curve &c)
{
    const int n = c.freq.size();
    if (n <= kMaxPoints)
        return;
    // The step is n / (kMaxPoints − 1) rounded up, so the loop keeps at most kMaxPoints − 1 points
    // and the tail adds at most one. With 4000 points the step is 5998 / 1999 = 3, which keeps
    // indices 0, 3, …, 3999: 1334 points.
    const int step = (n + kMaxPoints - 2) / (kMaxPoints - 1);
    Curve out;
    out.name = c.name;
    out.notes = c.notes;
    for (int i = 0; i < n; i += step) {
        out.freq.append(c.freq.at(i));
        out.db.append(c.db.at(i));
        if (c.hasPhase())
            out.phase.append(c.phase.at(i));
    }
    // The loop can stop short of the last point; appending it keeps the curve's full frequency
    // range.
    if (out.freq.last() != c.freq.last()) {
        out.freq.append(c.freq.last());
        out.db.append(c.db.last());
        if (c.hasPhase())
            out.phase.append(c.phase.last());
    }
    out.notes.append(tr("%1 points thinned to %2").arg(n).arg(out.freq.size()));
    c = out;
}

// Phase read in degrees (wrapped or not) becomes a continuous curve in
// radians, so that interpolating between points never crosses a wrap.
void unwrap(QVector<double> &phase)
{
    for (int i = 1; i < phase.size(); ++i) {
        const double step = phase.at(i) - phase.at(i - 1);
        // Whole turns are removed so that each step lies within ±π. A jump from 3.0 to −3.0 rad (a
        // step of −6.0) rounds −6.0 / 2π to −1, so 2π is added and the point becomes about 3.28.
        // An empty or one-point phase is left as it is.
        phase[i] -= 2.0 * kPi * std::round(step / (2.0 * kPi));
    }
}

// Position of f between points i and i + 1, on the log axis.
int segment(const QVector<double> &freq, double f, double *t)
{
    const auto it = std::upper_bound(freq.begin(), freq.end(), f);
    int i = int(it - freq.begin()) - 1;
    // The clamp keeps i + 1 in range when f lies on or beyond an end point. Callers reach this
    // only with at least two points.
    i = std::clamp(i, 0, int(freq.size()) - 2);
    const double span = std::log(freq.at(i + 1) / freq.at(i));
    *t = std::clamp(std::log(f / freq.at(i)) / span, 0.0, 1.0);
    return i;
}

} // namespace

bool Curve::covers(double f) const
{
    return !freq.isEmpty() && std::isfinite(f) && f >= freq.first() && f <= freq.last();
}

double Curve::dbAt(double f) const
{
    if (freq.isEmpty())
        return 0.0;
    // !(f > first) also catches a NaN f, which gets the first level.
    if (freq.size() == 1 || !(f > freq.first()))
        return db.first();
    if (f >= freq.last())
        return db.last();
    double t = 0.0;
    const int i = segment(freq, f, &t);
    return db.at(i) + t * (db.at(i + 1) - db.at(i));
}

std::complex<double> Curve::valueAt(double f) const
{
    const double magnitude = std::pow(10.0, dbAt(f) / 20.0);
    if (!hasPhase())
        return magnitude;
    // Phase is interpolated like the level, and the end values are held beyond the range.
    double p = phase.first();
    if (f >= freq.last()) {
        p = phase.last();
    } else if (f > freq.first()) {
        double t = 0.0;
        const int i = segment(freq, f, &t);
        p = phase.at(i) + t * (phase.at(i + 1) - phase.at(i));
    }
    return std::polar(magnitude, p);
}

ReadResult parse(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        return refuse(0, tr("the file is larger than %1 MB").arg(kMaxBytes / (1024 * 1024)));
    if (bytes.contains('\0'))
        return refuse(0, tr("this is not a text file"));
    Curve c;
    int columns = 0;            // 2 or 3 once the first data line is read
    int lineNo = 0;
    qsizetype from = 0;
    // `<=` lets a last line without a newline be read. Input that ends in '\n' yields one more
    // empty line, which is skipped.
    while (from <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(from, end - from);
        from = end + 1;
        ++lineNo;
        // A UTF-8 byte-order mark is dropped from the first line only.
        if (lineNo == 1 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith('*') || line.startsWith('#') || line.startsWith("//")) {
            // REW: "* Measurement: Left tweeter"
            const QByteArray text = line.mid(1).trimmed();
            // Only the first "Measurement:" comment names the curve. mid(12) skips the 12
            // characters of "measurement:", and the name is cut to 200 characters.
            if (c.name.isEmpty() && text.toLower().startsWith("measurement:"))
                c.name = QString::fromUtf8(text.mid(12).trimmed()).left(200);
            continue;
        }
        const QList<QByteArray> f = fields(line);
        if (f.isEmpty())
            continue;
        // Lines that do not start like a number are passed over as headers until the first data
        // line; after that they are refused.
        if (!looksNumeric(f.at(0))) {
            if (c.freq.isEmpty())
                continue;   // a header line ("Freq(Hz), SPL(dB), Phase(degrees)")
            return refuse(lineNo, tr("this is not a frequency"));
        }
        if (f.size() < 2)
            return refuse(lineNo, tr("a frequency without a level"));
        double hz = 0.0, level = 0.0, degrees = 0.0;
        if (!number(f.at(0), &hz))
            return refuse(lineNo, tr("the frequency is not a number"));
        if (!number(f.at(1), &level))
            return refuse(lineNo, tr("the level is not a number"));
        // A third field is read as phase in degrees; any further fields are ignored.
        const int here = f.size() >= 3 ? 3 : 2;
        if (here == 3 && !number(f.at(2), &degrees))
            return refuse(lineNo, tr("the phase is not a number"));
        // The first data line fixes the column count. After a line with phase, a line without one
        // is refused. After a two-column line, a later third field is checked but not kept,
        // because phase is appended only when columns is 3.
        if (columns == 0)
            columns = here;
        else if (columns == 3 && here == 2)
            return refuse(lineNo, tr("the phase is missing"));
        if (hz <= 0.0)
            return refuse(lineNo, tr("the frequency must be above 0 Hz"));
        if (hz > kMaxHz)
            return refuse(lineNo, tr("the frequency is beyond 1 MHz"));
        if (std::fabs(level) > kMaxAbsDb || std::fabs(degrees) > 1.0e6)
            return refuse(lineNo, tr("the value is out of any measurable range"));
        // Frequencies must rise strictly; an equal value gets its own message.
        if (!c.freq.isEmpty() && hz <= c.freq.last())
            return refuse(lineNo, hz == c.freq.last() ? tr("the frequency repeats the line before")
                                                      : tr("the frequency falls"));
        c.freq.append(hz);
        c.db.append(level);
        if (columns == 3)
            c.phase.append(degrees * kDegree);
    }
    if (c.freq.size() < kMinPoints)
        return refuse(0, c.freq.isEmpty() ? tr("no frequency lines") : tr("only one frequency line"));
    // Phase is unwrapped before thinning, so the wraps are found while the points are at their
    // full density.
    unwrap(c.phase);
    thin(c);
    ReadResult r;
    r.ok = true;
    r.curve = c;
    return r;
}

ReadResult readFile(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).size() > kMaxBytes)
        return refuse(0, tr("the file is larger than %1 MB").arg(kMaxBytes / (1024 * 1024)));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(0, tr("cannot read the file: %1").arg(file.errorString()));
    // One byte more than allowed tells a file that grew since.
    ReadResult r = parse(file.read(kMaxBytes + 1));
    if (r.ok && r.curve.name.isEmpty())
        r.curve.name = QFileInfo(path).completeBaseName();
    return r;
}

Curve flatTarget()
{
    Curve c;
    c.name = tr("Flat");
    c.freq = {20.0, 20000.0};
    c.db = {0.0, 0.0};
    return c;
}

Curve carTarget()
{
    Curve c;
    c.name = tr("Car");
    c.freq = {20.0, 40.0, 120.0, 1000.0, 20000.0};
    // 20 kHz lies log2(20) ≈ 4.32 octaves above 1 kHz, so −1 dB per octave ends at about −4.32 dB.
    c.db = {6.0, 6.0, 0.0, 0.0, -std::log2(20.0)};
    return c;
}

} // namespace Measurement
