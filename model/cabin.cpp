/*
 * Reads a cabin folder and models each driver from its measurement. load checks the JSON map step
 * by step and refuses the whole cabin at the first problem, finding the line to report by
 * searching the raw text. For each driver it reads the measurement, uses arrivalOf to find the
 * bulk delay from the phase, and keeps a copy of the phase with that delay taken out and
 * unwrapped. Driver::valueAt adds the delay back when the curve is evaluated, and sampled does
 * this on a frequency grid for each output. shippedFolder finds the car shipped with the program,
 * first beside the installed program and then in a source tree.
 */
#include "model/cabin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace Cabin {

namespace {

constexpr double kCabinPi = 3.14159265358979323846;
// The search for a driver's arrival: pure delays from kSearchFromMs to
// kSearchToMs, first in coarse steps, then finely around the best.
constexpr double kSearchFromMs = -5.0;
constexpr double kSearchToMs = 50.0;
constexpr double kCoarseStepMs = 0.01;
constexpr double kFineStepMs = 0.0002;
constexpr double kArrivalFromHz = 1000.0;

QString cabinTr(const char *text)
{
    return QCoreApplication::translate("Cabin", text);
}

LoadResult cabinRefusal(const QString &file, int line, const QString &why)
{
    LoadResult r;
    // With no line (0), only the file is named; the file is always shown with native separators.
    r.error = line > 0 ? cabinTr("%1 line %2: %3").arg(QDir::toNativeSeparators(file)).arg(line).arg(why)
                       : cabinTr("%1: %2").arg(QDir::toNativeSeparators(file), why);
    return r;
}

int cabinLineOfOffset(const QByteArray &text, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    return int(std::count(text.constBegin(), text.constBegin() + offset, '\n')) + 1;
}

// The line where a key of the map is written, counted from 1: the first
// `"key":` after `from` (0 when the text does not show it).
int cabinLineOfKey(const QByteArray &text, const QString &key, qsizetype from = 0)
{
    // The key is escaped so its characters match literally. `from` counts characters of the
    // decoded text, as cabinOffsetOfKey's result does.
    const QRegularExpression re(QStringLiteral("\"%1\"\\s*:").arg(QRegularExpression::escape(key)));
    const QString all = QString::fromUtf8(text);
    const QRegularExpressionMatch m = re.match(all, from);
    if (!m.hasMatch())
        return 0;
    return int(all.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
}

qsizetype cabinOffsetOfKey(const QByteArray &text, const QString &key)
{
    const QRegularExpression re(QStringLiteral("\"%1\"\\s*:").arg(QRegularExpression::escape(key)));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(text));
    // When no match is found the result is 0, so a later search starts at the top of the text.
    return m.hasMatch() ? m.capturedStart() : 0;
}

// How well a pure delay of `ms` explains the phase of the points: the
// length of the mean unit phasor once the delay is taken out.
double cabinCoherence(const QVector<double> &hz, const QVector<double> &phase, double ms)
{
    std::complex<double> s = 0.0;
    for (int i = 0; i < hz.size(); ++i)
        s += std::polar(1.0, phase.at(i) + 2.0 * kCabinPi * hz.at(i) * ms / 1000.0);
    return std::abs(s);
}

} // namespace

double arrivalOf(const Measurement::Curve &curve)
{
    // A curve without phase, or with fewer than two points, gets an arrival of 0.
    if (!curve.hasPhase() || curve.freq.size() < 2)
        return 0.0;
    QVector<double> hz;
    QVector<double> phase;
    for (int i = 0; i < curve.freq.size(); ++i)
        if (curve.freq.at(i) >= kArrivalFromHz) {
            hz.append(curve.freq.at(i));
            phase.append(curve.phase.at(i));
        }
    // When fewer than 8 points lie at or above 1 kHz, every point is used instead.
    if (hz.size() < 8) {
        hz = curve.freq;
        phase = curve.phase;
    }
    // Coarse: every point's phasor turns by the same step from one delay to
    // the next, so the search multiplies instead of taking sines.
    const int n = hz.size();
    // turn[i] is one coarse step's rotation at that point's frequency; at[i] starts at the first
    // delay, −5 ms.
    QVector<std::complex<double>> turn(n);
    QVector<std::complex<double>> at(n);
    for (int i = 0; i < n; ++i) {
        turn[i] = std::polar(1.0, 2.0 * kCabinPi * hz.at(i) * kCoarseStepMs / 1000.0);
        at[i] = std::polar(1.0, phase.at(i) + 2.0 * kCabinPi * hz.at(i) * kSearchFromMs / 1000.0);
    }
    double best = kSearchFromMs;
    double bestValue = -1.0;
    // (50 − (−5)) / 0.01 = 5500 steps, so 5501 delays are tried, both ends included.
    const int steps = int(std::lround((kSearchToMs - kSearchFromMs) / kCoarseStepMs));
    for (int k = 0; k <= steps; ++k) {
        std::complex<double> s = 0.0;
        for (int i = 0; i < n; ++i) {
            s += at[i];
            at[i] *= turn[i];
        }
        // The squared length orders the delays the same way as the length, without a square root.
        // The strict > keeps the earliest delay when two are equal.
        const double value = std::norm(s);
        if (value > bestValue) {
            bestValue = value;
            best = kSearchFromMs + k * kCoarseStepMs;
        }
    }
    double fine = best;
    double fineValue = -1.0;
    // The fine pass covers one coarse step on each side in 0.0002 ms steps, about 101 delays. It
    // evaluates each delay directly, so rotation errors from the coarse pass do not build up here.
    for (double ms = best - kCoarseStepMs; ms <= best + kCoarseStepMs; ms += kFineStepMs) {
        const double value = cabinCoherence(hz, phase, ms);
        if (value > fineValue) {
            fineValue = value;
            fine = ms;
        }
    }
    return fine;
}

std::complex<double> Driver::valueAt(double f) const
{
    // The delay is taken back out: an arrival of 1 ms turns the phase by −2π at 1 kHz.
    return rest.valueAt(f) * std::polar(1.0, -2.0 * kCabinPi * f * arrivalMs / 1000.0);
}

LoadResult load(const QString &folder, int outputCount)
{
    const QString mapPath = QDir(folder).filePath(QString::fromLatin1(kMapFile));
    if (!QFileInfo(folder).isDir())
        return cabinRefusal(folder, 0, cabinTr("no such folder"));
    QFile mapFile(mapPath);
    if (!mapFile.exists())
        return cabinRefusal(mapPath, 0, cabinTr("no such file (a cabin folder holds its map of drivers there)"));
    if (!mapFile.open(QIODevice::ReadOnly))
        return cabinRefusal(mapPath, 0, cabinTr("cannot read the file: %1").arg(mapFile.errorString()));
    // Reading one byte past the limit shows an oversized map without reading all of it.
    const QByteArray text = mapFile.read(kMaxMapBytes + 1);
    if (text.size() > kMaxMapBytes)
        return cabinRefusal(mapPath, 0, cabinTr("the file is larger than 1 MB"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return cabinRefusal(mapPath, cabinLineOfOffset(text, parseError.offset), parseError.errorString());
    if (!doc.isObject())
        return cabinRefusal(mapPath, 1, cabinTr("the map is not a JSON object"));
    const QJsonValue channels = doc.object().value(QStringLiteral("channels"));
    if (!channels.isObject())
        return cabinRefusal(mapPath, cabinLineOfKey(text, QStringLiteral("channels")),
                            cabinTr("\"channels\" must be an object of outputs and their driver files"));
    const QJsonObject map = channels.toObject();
    // Keys are searched only after "channels", so the same text earlier in the file is not
    // reported as their line.
    const qsizetype channelsAt = cabinOffsetOfKey(text, QStringLiteral("channels"));
    LoadResult r;
    r.cabin.path = folder;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const int line = cabinLineOfKey(text, it.key(), channelsAt);
        bool ok = false;
        // The key is trimmed before it is parsed, so "3" and " 3" both mean output 3, which is
        // channel 2.
        const int output = it.key().trimmed().toInt(&ok);
        if (!ok || output < 1 || output > outputCount)
            return cabinRefusal(mapPath, line,
                                cabinTr("output \"%1\" is not one of the unit's (1 \u2026 %2)").arg(it.key()).arg(outputCount));
        const QJsonObject entry = it.value().toObject();
        const QString file = entry.value(QStringLiteral("file")).toString();
        // A value that is not an object gives an empty object and so an empty file name; both
        // cases get the same refusal.
        if (!it.value().isObject() || file.isEmpty())
            return cabinRefusal(mapPath, line, cabinTr("output %1 names no driver file").arg(output));
        // Distinct keys can still name one output, for example "1" and " 1".
        if (std::any_of(r.cabin.drivers.cbegin(), r.cabin.drivers.cend(),
                        [&](const Driver &d) { return d.channel == output - 1; }))
            return cabinRefusal(mapPath, line, cabinTr("output %1 is mapped twice").arg(output));
        const QString driverPath = QDir(folder).filePath(file);
        if (!QFileInfo::exists(driverPath))
            return cabinRefusal(mapPath, line, cabinTr("output %1: %2 does not exist").arg(output).arg(file));
        const Measurement::ReadResult read = Measurement::readFile(driverPath);
        if (!read.ok)
            return cabinRefusal(driverPath, read.line, read.line > 0 ? read.error.section(QStringLiteral(": "), 1, -1)
                                                                      : read.error);
        Driver d;
        d.channel = output - 1;
        d.file = file;
        d.speaker = entry.value(QStringLiteral("speaker")).toString();
        d.curve = read.curve;
        // rest begins as a copy of the curve; only its phase is replaced below.
        d.rest = read.curve;
        if (d.curve.hasPhase()) {
            d.arrivalMs = arrivalOf(d.curve);
            for (int i = 0; i < d.rest.freq.size(); ++i)
                d.rest.phase[i] = std::remainder(d.curve.phase.at(i) + 2.0 * kCabinPi * d.curve.freq.at(i)
                                                     * d.arrivalMs / 1000.0, 2.0 * kCabinPi);
            for (int i = 1; i < d.rest.phase.size(); ++i)
                d.rest.phase[i] -= 2.0 * kCabinPi
                                   * std::round((d.rest.phase.at(i) - d.rest.phase.at(i - 1)) / (2.0 * kCabinPi));
        }
        r.cabin.drivers.append(d);
    }
    if (r.cabin.drivers.isEmpty())
        return cabinRefusal(mapPath, cabinLineOfKey(text, QStringLiteral("channels")),
                            cabinTr("the map names no driver file"));
    // QJsonObject keeps its keys in string order ("10" comes before "2"), so the drivers are
    // sorted here to be in rising channel order.
    std::sort(r.cabin.drivers.begin(), r.cabin.drivers.end(),
              [](const Driver &a, const Driver &b) { return a.channel < b.channel; });
    r.ok = true;
    return r;
}

QVector<QVector<std::complex<double>>> sampled(const Folder &cabin, const QVector<double> &grid, int outputCount)
{
    // A negative outputCount gives no lists; a driver whose channel is outside the range is
    // skipped.
    QVector<QVector<std::complex<double>>> out(std::max(0, outputCount));
    for (const Driver &d : cabin.drivers) {
        if (d.channel < 0 || d.channel >= out.size())
            continue;
        QVector<std::complex<double>> &values = out[d.channel];
        values.reserve(grid.size());
        for (double f : grid)
            values.append(d.valueAt(f));
    }
    return out;
}

QString shippedFolder()
{
    const QString name = QString::fromLatin1(kShippedCabin);
    const QString map = QString::fromLatin1(kMapFile);
    QDir dir(QCoreApplication::applicationDirPath());
    // Installed: bin/../share/corvinta-dsp-link/cabins.
    const QString installed = dir.absoluteFilePath(QStringLiteral("../share/corvinta-dsp-link/cabins/") + name);
    // A folder counts only when it holds the map file; the installed place is tried first.
    if (QFileInfo::exists(QDir(installed).filePath(map)))
        return QDir::cleanPath(installed);
    // A build inside the source tree (build/, build/tests/, …).
    for (int up = 0; up < 4; ++up) {
        const QString here = dir.absoluteFilePath(QStringLiteral("cabins/") + name);
        if (QFileInfo::exists(QDir(here).filePath(map)))
            return QDir::cleanPath(here);
        if (!dir.cdUp())
            break;
    }
    return QString();
}

} // namespace Cabin
