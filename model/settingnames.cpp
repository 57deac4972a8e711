/*
 * Maps the parameter model to JSON documents spelt with the key lists below, and maps dotted names
 * back to those keys. unitObject, channelObject and bandObject build the documents, and readPath
 * turns a dotted name into canonical steps. value then walks those steps through a freshly built
 * channel document. Because readPath accepts only keys these lists hold, the lists, the document
 * keys and the leaves settingchange.cpp compares must match. Every value is read from DataManager
 * at the time of the call.
 */
#include "model/settingnames.h"

#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/response.h"
#include "model/speakertypes.h"
#include "unitdata/dspconfig.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

// Keys of the three levels: the unit, a channel, and the leaves under a crossover filter or an EQ
// band.
const QStringList kNamesUnitKeys = {"mainVolume", "mainMute", "source"};
const QStringList kNamesChannelKeys = {"channel", "name",   "volume",   "mute",     "delay",  "phase",
                                       "speaker", "inputs", "eqBypass", "highPass", "lowPass"};
const QStringList kNamesFilterKeys = {"frequency", "slope", "type"};
const QStringList kNamesBandKeys = {"band", "enabled", "frequency", "gain", "q"};

// Values live in single precision in the block; six significant digits show
// them as they were set (5.8, not 5.80000019).
double namesPrinted(double v)
{
    return QString::number(v, 'g', 6).toDouble();
}

// The key as the JSON spells it; empty when it is none of `keys`.
QString namesKeyIn(const QStringList &keys, const QString &word)
{
    // Case is ignored for the match, but the list's spelling comes back, so "MAINVOLUME" returns
    // "mainVolume".
    for (const QString &key : keys) {
        if (key.compare(word, Qt::CaseInsensitive) == 0)
            return key;
    }
    return QString();
}

// "ch3" or "band12": the number after the prefix within 1 ... max, else 0.
int namesNumbered(const QString &word, const QString &prefix, int max)
{
    if (!word.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    // The rest after the prefix must parse whole: "band12" gives 12, while "band12x", "band0" and
    // "ch13" with max 12 give 0.
    const int n = word.mid(prefix.size()).toInt(&ok);
    return ok && n >= 1 && n <= max ? n : 0;
}

} // namespace

namespace SettingNames {

QStringList sourceNames()
{
    // Each name's index is the model's source code, used for output and by checkChange alike.
    return {QStringLiteral("high"), QStringLiteral("low"), QStringLiteral("bt"), QStringLiteral("spdif"), QStringLiteral("coax")};
}

QStringList filterTypeNames()
{
    return {QStringLiteral("butterworth"), QStringLiteral("bessel"), QStringLiteral("linkwitz")};
}

QString speakerName(int code)
{
    // Unknown codes fall back to row 0's name.
    const int known = code >= 0 && code < SpeakerTypes::kCount ? code : 0;
    return QString::fromLatin1(SpeakerTypes::name(known));
}

// Read as the EQ panel shows them: the slope index truncated and kept to
// 0 ... 8 (a value that is not a number is off), the type from the Q word
// as the panel and the response read it.
Crossover crossover(const DataManager &model, int ch, int band)
{
    // For a crossover the enable word holds the slope index: 3.7 gives index 3 and 18 dB per
    // octave, while a negative value or a NaN gives 0.
    const double enable = model.bandEnable(ch, band);
    const int slopeIndex = std::isfinite(enable) ? int(std::clamp(std::trunc(enable), 0.0, double(kSlopeIndexMax))) : 0;
    return {model.bandFreq(ch, band), slopeIndex * kSlopeStep,
            filterTypeNames().value(Response::crossoverDisplayType(model.bandQ(ch, band)))};
}

QList<int> routedInputs(const DataManager &model, const DevManager &devices, int ch)
{
    // The same count rule checkChange uses for inputs, so the document lists only inputs a set
    // could route.
    const int count = model.source() <= 1 ? devices.inputCount() : 2;
    QList<int> inputs;
    for (int input = 0; input < count; ++input) {
        if (model.isRouted(ch, input))
            inputs << input + 1;
    }
    return inputs;
}

bool shapesSound(const DataManager &model, int ch, int band)
{
    // An enabled band at 0 dB leaves the sound as it is, so onlyShaping skips it.
    return model.bandEnable(ch, band) != 0.0 && model.bandGain(ch, band) != 0.0;
}

QJsonObject bandObject(const DataManager &model, int ch, int band)
{
    return QJsonObject {{"band", band + 1},
                        {"enabled", model.bandEnable(ch, band) != 0.0},
                        {"frequency", int(model.bandFreq(ch, band))},
                        {"gain", namesPrinted(model.bandGain(ch, band))},
                        {"q", namesPrinted(model.bandQ(ch, band))}};
}

QJsonObject channelObject(const DataManager &model, const DevManager &devices, int ch, bool onlyShaping)
{
    QJsonArray inputs;
    for (int i : routedInputs(model, devices, ch))
        inputs.append(i);
    // Index 0 reads band kBandHighPass and index 1 the band after it, matching the highPass and
    // lowPass keys below.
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
                        {"volume", namesPrinted(model.channelVolume(ch))},
                        {"mute", !model.channelOn(ch)},
                        {"delay", namesPrinted(model.channelDelay(ch))},
                        {"phase", namesPrinted(model.channelPhase(ch))},
                        {"speaker", speakerName(model.speakerType(ch))},
                        {"inputs", inputs},
                        {"eqBypass", model.eqBypass(ch)},
                        {"highPass", filters[0]},
                        {"lowPass", filters[1]},
                        {"bands", bands}};
}

QJsonObject unitObject(const DataManager &model, const DevManager &devices)
{
    QJsonArray channels;
    for (int ch = 0; ch < devices.outputCount(); ++ch)
        channels.append(channelObject(model, devices, ch, false));
    return QJsonObject {{"mainVolume", namesPrinted(model.mainVolume())},
                        {"mainMute", !model.mainOn()},
                        {"source", sourceNames().value(model.source())},
                        {"channels", channels}};
}

bool readPath(const QString &text, QStringList *steps, QString *problem, const QString &listHint)
{
    // split keeps empty words, so "ch3..gain" and a trailing dot both end as unknown names.
    const QStringList words = text.split(QLatin1Char('.'));
    const auto unknown = [&] {
        *problem = QStringLiteral("unknown name \"%1\"").arg(text);
        if (!listHint.isEmpty())
            *problem += QStringLiteral(" (%1)").arg(listHint);
        return false;
    };
    steps->clear();
    const QString top = namesKeyIn(kNamesUnitKeys, words.first());
    if (!top.isEmpty()) {
        *steps << top;
        // A unit key takes no further step, so "mainVolume.x" is unknown.
        return words.size() == 1 || unknown();
    }
    const int ch = namesNumbered(words.first(), QStringLiteral("ch"), kMaxChannels);
    if (ch == 0) {
        // A word starting with "ch" and longer than that was meant as a channel and gets a range
        // message, as "ch0", "ch13" or "chx" do.
        if (words.first().startsWith(QLatin1String("ch"), Qt::CaseInsensitive) && words.first().size() > 2) {
            *problem = QStringLiteral("channel %1 is out of range 1\u2026%2").arg(words.first().mid(2)).arg(kMaxChannels);
            return false;
        }
        return unknown();
    }
    *steps << QStringLiteral("ch%1").arg(ch);
    if (words.size() == 1)
        return true;
    // A band word takes the band leaves; among the channel keys only highPass and lowPass take a
    // third step.
    const int band = namesNumbered(words.at(1), QStringLiteral("band"), kBandCount);
    QStringList leafKeys;
    if (band > 0) {
        *steps << QStringLiteral("band%1").arg(band);
        leafKeys = kNamesBandKeys;
    } else {
        const QString key = namesKeyIn(kNamesChannelKeys, words.at(1));
        if (key.isEmpty())
            return unknown();
        *steps << key;
        if (key == QLatin1String("highPass") || key == QLatin1String("lowPass"))
            leafKeys = kNamesFilterKeys;
    }
    if (words.size() == 2)
        return true;
    // "freq" as the option --freq says it.
    const QString leaf = words.at(2).compare(QLatin1String("freq"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("frequency")
                             : namesKeyIn(leafKeys, words.at(2));
    // More than three words, an unknown leaf, or a leaf under a key without leaves (as
    // "ch3.volume.gain") is unknown; the "freq" alias also needs leaf keys, so "ch3.mute.freq"
    // fails.
    if (words.size() > 3 || leaf.isEmpty() || leafKeys.isEmpty())
        return unknown();
    *steps << leaf;
    return true;
}

int pathChannel(const QStringList &steps)
{
    // Relies on readPath's spelling: no unit key begins with "ch", and channel steps are
    // "ch1"…"ch12".
    if (steps.isEmpty() || !steps.first().startsWith(QLatin1String("ch")))
        return -1;
    return steps.first().mid(2).toInt() - 1;
}

QJsonValue value(const DataManager &model, const DevManager &devices, const QStringList &steps)
{
    if (steps.isEmpty())
        return QJsonValue();
    const int ch = pathChannel(steps);
    if (ch < 0) {
        const QString &key = steps.first();
        if (key == QLatin1String("mainVolume"))
            return namesPrinted(model.mainVolume());
        if (key == QLatin1String("mainMute"))
            return !model.mainOn();
        return sourceNames().value(model.source());
    }
    // The whole channel document is built and then narrowed one step at a time, so
    // "ch2.highPass.slope" picks highPass and then slope.
    QJsonValue v = channelObject(model, devices, ch, false);
    for (int i = 1; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        // Bands sit in an array, not under keys, so a band step is replaced by that band's own
        // object; the digit test keeps this to "bandN".
        if (step.startsWith(QLatin1String("band")) && step.size() > 4 && step.at(4).isDigit())
            v = bandObject(model, ch, step.mid(4).toInt() - 1);
        else
            v = v.toObject().value(step);
    }
    return v;
}

} // namespace SettingNames
