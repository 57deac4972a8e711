#include "cli/showreport.h"

#include "cli/commandline.h"
#include "cli/speakernames.h"
#include "cli/valuepath.h"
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
    return QString::number(v, 'g', 6);
}

double printedValue(double v)
{
    return shortNum(v).toDouble();
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QList<int> routedInputs(const DataManager &model, const DevManager &devices, int ch)
{
    const int count = model.source() <= 1 ? devices.inputCount() : 2;
    QList<int> inputs;
    for (int input = 0; input < count; ++input) {
        if (model.isRouted(ch, input))
            inputs << input + 1;
    }
    return inputs;
}

QString inputsText(const QList<int> &inputs)
{
    if (inputs.isEmpty())
        return QStringLiteral("none");
    QStringList parts;
    for (int i : inputs)
        parts << QString::number(i);
    return parts.join(QLatin1Char(','));
}

struct Crossover
{
    int frequency;
    int slope;       // dB per octave, 0 = off
    QString type;
};

// Read as the EQ panel shows them: the slope index truncated and kept to
// 0 ... 8 (a value that is not a number is off), the type from the Q word
// as the panel and the response read it.
Crossover crossover(const DataManager &model, int ch, int band)
{
    const double enable = model.bandEnable(ch, band);
    const int slopeIndex =
        std::isfinite(enable) ? int(std::clamp(std::trunc(enable), 0.0, double(Cli::kSlopeIndexMax))) : 0;
    return {model.bandFreq(ch, band), slopeIndex * Cli::kSlopeStep,
            Cli::filterTypeNames().value(Response::crossoverDisplayType(model.bandQ(ch, band)))};
}

QString speakerName(int code)
{
    const QStringList names = speakerTypeNames();
    return names.value(code, names.value(0));
}

} // namespace

namespace {

bool shapesSound(const DataManager &model, int ch, int band)
{
    return model.bandEnable(ch, band) != 0.0 && model.bandGain(ch, band) != 0.0;
}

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
    if (bands.isEmpty()) {
        out << "  EQ: flat\n";
        return;
    }
    out << "  band  on    freq Hz  gain dB  Q\n";
    for (int band : bands) {
        out << "  " << qSetFieldWidth(4) << Qt::right << band + 1 << qSetFieldWidth(0) << "  "
            << qSetFieldWidth(4) << Qt::left << onOff(model.bandEnable(ch, band) != 0.0) << qSetFieldWidth(0) << "  "
            << qSetFieldWidth(7) << Qt::right << model.bandFreq(ch, band) << qSetFieldWidth(0) << "  "
            << qSetFieldWidth(7) << shortNum(model.bandGain(ch, band)) << qSetFieldWidth(0) << "  "
            << shortNum(model.bandQ(ch, band)) << '\n';
    }
}

QJsonObject bandObject(const DataManager &model, int ch, int band)
{
    return QJsonObject {{"band", band + 1},
                        {"enabled", model.bandEnable(ch, band) != 0.0},
                        {"frequency", int(model.bandFreq(ch, band))},
                        {"gain", printedValue(model.bandGain(ch, band))},
                        {"q", printedValue(model.bandQ(ch, band))}};
}

QJsonObject channelObject(const DataManager &model, const DevManager &devices, int ch, bool onlyShaping)
{
    QJsonArray inputs;
    for (int i : routedInputs(model, devices, ch))
        inputs.append(i);
    QJsonObject filters[2];
    for (int i = 0; i < 2; ++i) {
        const Crossover x = crossover(model, ch, DspLayout::kBandHighPass + i);
        filters[i] = QJsonObject {{"frequency", x.frequency}, {"slope", x.slope}, {"type", x.type}};
    }
    QJsonArray bands;
    for (int band = 0; band < DspLayout::kEqBandCount; ++band) {
        if (!onlyShaping || shapesSound(model, ch, band))
            bands.append(bandObject(model, ch, band));
    }
    return QJsonObject {{"channel", ch + 1},
                        {"name", model.channelName(ch)},
                        {"volume", printedValue(model.channelVolume(ch))},
                        {"mute", !model.channelOn(ch)},
                        {"delay", printedValue(model.channelDelay(ch))},
                        {"phase", printedValue(model.channelPhase(ch))},
                        {"speaker", speakerName(model.speakerType(ch))},
                        {"inputs", inputs},
                        {"eqBypass", model.eqBypass(ch)},
                        {"highPass", filters[0]},
                        {"lowPass", filters[1]},
                        {"bands", bands}};
}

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
    out << "main volume: " << shortNum(model.mainVolume()) << " dB\n"
        << "main mute: " << onOff(!model.mainOn()) << '\n'
        << "source: " << Cli::sourceNames().value(model.source()) << '\n';
    for (int ch = 0; ch < devices.outputCount(); ++ch) {
        out << '\n';
        writeChannel(out, model, devices, ch, false);
    }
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
    QJsonArray channels;
    for (int ch = 0; ch < devices.outputCount(); ++ch)
        channels.append(channelObject(model, devices, ch, false));
    const QJsonObject root {{"mainVolume", printedValue(model.mainVolume())},
                            {"mainMute", !model.mainOn()},
                            {"source", Cli::sourceNames().value(model.source())},
                            {"channels", channels}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

QString ShowReport::channelJson(const DataManager &model, const DevManager &devices, int ch)
{
    return QString::fromUtf8(QJsonDocument(channelObject(model, devices, ch, true)).toJson(QJsonDocument::Indented));
}

QString ShowReport::value(const DataManager &model, const DevManager &devices, const QStringList &steps)
{
    if (steps.isEmpty())
        return QString();
    const int ch = Cli::valuePathChannel(steps);
    if (ch < 0) {
        const QString &key = steps.first();
        if (key == QLatin1String("mainVolume"))
            return shortNum(model.mainVolume());
        if (key == QLatin1String("mainMute"))
            return valueText(!model.mainOn());
        return Cli::sourceNames().value(model.source());
    }
    QJsonValue v = channelObject(model, devices, ch, false);
    for (int i = 1; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        if (step.startsWith(QLatin1String("band")) && step.size() > 4 && step.at(4).isDigit())
            v = bandObject(model, ch, step.mid(4).toInt() - 1);
        else
            v = v.toObject().value(step);
    }
    return valueText(v);
}
