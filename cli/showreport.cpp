/*
 * Renders the unit's settings from the parameter model and device manager. text writes the main
 * lines, then every output channel through writeChannel, while channelText uses the same writer
 * limited to bands that shape the sound. The JSON variants and value take their content from
 * SettingNames, and valueText flattens a single value to one line. Each text function fills a
 * QString through a QTextStream and flushes before returning.
 */
#include "cli/showreport.h"

#include "cli/commandline.h"
#include "model/settingnames.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "model/response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

// Values live in single precision in the block; six significant digits show
// them as they were set (5.8, not 5.80000019).
QString shortNum(double v)
{
    // E.g. 123456.7 prints as 123457, and 1234567 switches to exponent form, 1.23457e+06.
    return QString::number(v, 'g', 6);
}

QString onOff(bool on)
{
    // Callers pass !channelOn or !mainOn, so a channel that is on prints "mute: off".
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString inputsText(const QList<int> &inputs)
{
    // Inputs print comma-joined in the given order, e.g. {1, 2} gives "1,2".
    if (inputs.isEmpty())
        return QStringLiteral("none");
    QStringList parts;
    for (int i : inputs)
        parts << QString::number(i);
    return parts.join(QLatin1Char(','));
}

using SettingNames::Crossover;
using SettingNames::crossover;
using SettingNames::routedInputs;
using SettingNames::shapesSound;
using SettingNames::speakerName;

} // namespace

namespace {

void writeChannel(QTextStream &out, const DataManager &model, const DevManager &devices, int ch, bool onlyShaping)
{
    out << "CH" << ch + 1 << '\n'
        << "  volume: " << shortNum(model.channelVolume(ch)) << " dB\n"
        << "  mute: " << onOff(!model.channelOn(ch)) << '\n'
        << "  delay: " << shortNum(model.channelDelay(ch)) << " ms\n"
        << "  phase: " << shortNum(model.channelPhase(ch)) << '\n'
        << "  speaker: " << speakerName(model.speakerType(ch)) << '\n'
        << "  name: " << model.channelName(ch) << '\n'
        << "  inputs: " << inputsText(routedInputs(model, devices, ch)) << '\n'
        << "  EQ bypass: " << onOff(model.eqBypass(ch)) << '\n';
    // The two crossovers sit at kBandHighPass and the index after it; a slope of 0 prints "off",
    // but frequency and type are still printed.
    const char *labels[] = {"  high-pass: ", "  low-pass: "};
    for (int i = 0; i < 2; ++i) {
        const Crossover x = crossover(model, ch, DspLayout::kBandHighPass + i);
        out << labels[i] << x.frequency << " Hz, "
            << (x.slope == 0 ? QStringLiteral("off") : QStringLiteral("%1 dB/oct").arg(x.slope))
            << ", " << x.type << '\n';
    }
    QList<int> bands;
    for (int band = 0; band < DspLayout::kEqBandCount; ++band) {
        if (!onlyShaping || shapesSound(model, ch, band))
            bands << band;
    }
    // Only reachable with onlyShaping when no band is on with a non-zero gain.
    if (bands.isEmpty()) {
        out << "  EQ: flat\n";
        return;
    }
    out << "  band  on    freq Hz  gain dB  Q\n";
    for (int band : bands) {
        // Width 0 between columns keeps the separators unpadded; Qt::right set for frequency also
        // applies to gain; any non-zero enable counts as on.
        out << "  " << qSetFieldWidth(4) << Qt::right << band + 1 << qSetFieldWidth(0) << "  "
            << qSetFieldWidth(4) << Qt::left << onOff(model.bandEnable(ch, band) != 0.0) << qSetFieldWidth(0) << "  "
            << qSetFieldWidth(7) << Qt::right << model.bandFreq(ch, band) << qSetFieldWidth(0) << "  "
            << qSetFieldWidth(7) << shortNum(model.bandGain(ch, band)) << qSetFieldWidth(0) << "  "
            << shortNum(model.bandQ(ch, band)) << '\n';
    }
}

// A bool prints true or false and a number goes through shortNum; an array of numbers gives "1,2",
// any other array or an object compact JSON, and null or undefined an empty string.
QString valueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return shortNum(v.toDouble());
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array: {
        const QJsonArray array = v.toArray();
        QStringList parts;
        for (const QJsonValue &item : array) {
            if (!item.isDouble())
                return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
            parts << shortNum(item.toDouble());
        }
        return parts.join(QLatin1Char(','));
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

} // namespace

QString ShowReport::text(const DataManager &model, const DevManager &devices)
{
    QString result;
    QTextStream out(&result);
    // A source without a name in sourceNames prints as empty.
    out << "main volume: " << shortNum(model.mainVolume()) << " dB\n"
        << "main mute: " << onOff(!model.mainOn()) << '\n'
        << "source: " << Cli::sourceNames().value(model.source()) << '\n';
    for (int ch = 0; ch < devices.outputCount(); ++ch) {
        // A blank line separates each channel from what comes before.
        out << '\n';
        writeChannel(out, model, devices, ch, false);
    }
    // QTextStream buffers, so without the flush the end of the text could be missing from result.
    out.flush();
    return result;
}

QString ShowReport::channelText(const DataManager &model, const DevManager &devices, int ch)
{
    QString result;
    QTextStream out(&result);
    writeChannel(out, model, devices, ch, true);
    out.flush();
    return result;
}

QString ShowReport::json(const DataManager &model, const DevManager &devices)
{
    return QString::fromUtf8(QJsonDocument(SettingNames::unitObject(model, devices)).toJson(QJsonDocument::Indented));
}

QString ShowReport::channelJson(const DataManager &model, const DevManager &devices, int ch)
{
    return QString::fromUtf8(QJsonDocument(SettingNames::channelObject(model, devices, ch, true)).toJson(QJsonDocument::Indented));
}

QString ShowReport::value(const DataManager &model, const DevManager &devices, const QStringList &steps)
{
    return valueText(SettingNames::value(model, devices, steps));
}
