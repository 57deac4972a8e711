#include "cli/showreport.h"

#include "cli/commandline.h"
#include "cli/speakernames.h"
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
QString num(double v)
{
    return QString::number(v, 'g', 6);
}

double rounded(double v)
{
    return num(v).toDouble();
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

QString ShowReport::text(const DataManager &model, const DevManager &devices)
{
    QString result;
    QTextStream out(&result);
    out << "main volume: " << num(model.mainVolume()) << " dB\n"
        << "main mute: " << onOff(!model.mainOn()) << '\n'
        << "source: " << Cli::sourceNames().value(model.source()) << '\n';
    for (int ch = 0; ch < devices.outputCount(); ++ch) {
        out << "\nCH" << ch + 1 << '\n'
            << "  volume: " << num(model.channelVolume(ch)) << " dB\n"
            << "  mute: " << onOff(!model.channelOn(ch)) << '\n'
            << "  delay: " << num(model.channelDelay(ch)) << " ms\n"
            << "  phase: " << num(model.channelPhase(ch)) << '\n'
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
        out << "  band  on    freq Hz  gain dB  Q\n";
        for (int band = 0; band < DspLayout::kEqBandCount; ++band) {
            out << "  " << qSetFieldWidth(4) << Qt::right << band + 1 << qSetFieldWidth(0) << "  "
                << qSetFieldWidth(4) << Qt::left << onOff(model.bandEnable(ch, band) != 0.0) << qSetFieldWidth(0) << "  "
                << qSetFieldWidth(7) << Qt::right << model.bandFreq(ch, band) << qSetFieldWidth(0) << "  "
                << qSetFieldWidth(7) << num(model.bandGain(ch, band)) << qSetFieldWidth(0) << "  "
                << num(model.bandQ(ch, band)) << '\n';
        }
    }
    out.flush();
    return result;
}

QString ShowReport::json(const DataManager &model, const DevManager &devices)
{
    QJsonArray channels;
    for (int ch = 0; ch < devices.outputCount(); ++ch) {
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
            bands.append(QJsonObject {{"band", band + 1},
                                      {"enabled", model.bandEnable(ch, band) != 0.0},
                                      {"frequency", int(model.bandFreq(ch, band))},
                                      {"gain", rounded(model.bandGain(ch, band))},
                                      {"q", rounded(model.bandQ(ch, band))}});
        }
        channels.append(QJsonObject {{"channel", ch + 1},
                                     {"name", model.channelName(ch)},
                                     {"volume", rounded(model.channelVolume(ch))},
                                     {"mute", !model.channelOn(ch)},
                                     {"delay", rounded(model.channelDelay(ch))},
                                     {"phase", rounded(model.channelPhase(ch))},
                                     {"speaker", speakerName(model.speakerType(ch))},
                                     {"inputs", inputs},
                                     {"eqBypass", model.eqBypass(ch)},
                                     {"highPass", filters[0]},
                                     {"lowPass", filters[1]},
                                     {"bands", bands}});
    }
    const QJsonObject root {{"mainVolume", rounded(model.mainVolume())},
                            {"mainMute", !model.mainOn()},
                            {"source", Cli::sourceNames().value(model.source())},
                            {"channels", channels}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}
