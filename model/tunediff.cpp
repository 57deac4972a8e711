/*
 * Turns two stored DSP blocks into a list of named changes. compare builds a Differ over the
 * compared byte span and feeds it each setting: a key, a label, the byte ranges that hold it, and
 * a Reader that renders one block's value as diff text plus a JSON value. Differ records a change
 * only where unclaimed bytes differ and the two texts differ, and then marks those bytes covered.
 * The order of the add calls therefore decides which setting claims bytes that two settings share.
 * Any differing bytes still uncovered at the end are counted in one final "other" change.
 */
#include "model/tunediff.h"

#include "model/devmanager.h"
#include "model/response.h"
#include "model/speakertypes.h"
#include "unitdata/dspconfig.h"
#include "unitdata/paramlimits.h"

#include <QBitArray>
#include <QJsonObject>
#include <QPair>

#include <cmath>
#include <functional>

namespace TuneDiff {

namespace {

using Ranges = QList<QPair<int, int>>;

// A setting as one block holds it: the text of the diff line and the value
// the JSON gives.
struct Shown
{
    // The value as the diff line shows it, e.g. "-4.0 dB"; the two blocks' texts are compared to
    // decide whether a change is shown.
    QString text;
    // What the change's fromValue or toValue carries in the JSON output.
    QJsonValue value;
};

// `precise` is asked for only when two different stored values read the
// same: then the text shows every digit and every raw word it stands for.
using Reader = std::function<Shown(const DspConfig &, bool precise)>;

// Indexed by source code; readSource keeps the index inside the table.
const char *const kDiffSourceNames[] = {"HIGH IN", "LOW IN", "BT", "SPDIF", "COAX"};
// The words `dsplink set source` and `show --json` use for the same codes.
const char *const kSourceWords[] = {"high", "low", "bt", "spdif", "coax"};
// Indexed by the display type from Response::crossoverDisplayType; kTypeWords gives the JSON word
// for the same index.
const char *const kTypeNames[] = {"Butterworth", "Bessel", "Linkwitz-Riley"};
const char *const kTypeWords[] = {"butterworth", "bessel", "linkwitz"};

// At least `decimals` decimals, more when the value has them (up to six
// significant digits), every digit when precise.
QString diffNumber(double v, int decimals, bool precise)
{
    // Infinity and NaN have no fixed-point form, so ParamLimits::number words them.
    if (!std::isfinite(v))
        return ParamLimits::number(v);
    // Nine significant digits are enough to tell any two distinct floats apart, which the precise
    // pass needs.
    if (precise)
        return QString::number(v, 'g', 9);
    const QString fixed = QString::number(v, 'f', decimals);
    const QString shortest = ParamLimits::number(v);
    // When rounding to `decimals` would change the value read back, the text from
    // ParamLimits::number is used instead, so a value with more decimals than asked for is not
    // shown rounded.
    if (fixed.toDouble() != shortest.toDouble())
        return shortest;
    // A negative value that rounds to zero reads as zero.
    return fixed.toDouble() == 0.0 && fixed.startsWith(QLatin1Char('-')) ? fixed.mid(1) : fixed;
}

// Puts a "+" before positive values so that gains read as offsets: 2.5 with one decimal gives
// "+2.5"; zero and negative values keep diffNumber's text.
QString signedNumber(double v, int decimals, bool precise)
{
    const QString text = diffNumber(v, decimals, precise);
    return v > 0.0 && !text.startsWith(QLatin1Char('+')) ? QLatin1Char('+') + text : text;
}

// A JSON number as `show --json` rounds it; words for what JSON cannot hold.
QJsonValue jsonNumber(double v)
{
    // JSON cannot hold infinity or NaN, so these become text.
    if (!std::isfinite(v))
        return ParamLimits::number(v);
    // Rounding through six significant digits drops float noise: a stored 0.1f, which reads as
    // 0.100000001490116 as a double, becomes 0.1.
    return QString::number(v, 'g', 6).toDouble();
}

// The precise form adds the raw stored float, e.g. "on (1)" against "on (2)", so two different
// non-zero words that both read "on" can be told apart.
QString flagText(float flag, bool on, bool precise)
{
    const QString word = on ? QStringLiteral("on") : QStringLiteral("off");
    return precise ? QStringLiteral("%1 (%2)").arg(word, diffNumber(flag, 0, true)) : word;
}

// A source code outside the table reads as LOW IN, as the model reads it.
int readSource(const DspConfig &block)
{
    // A stored code of 7, for instance, lies outside the table and is read as 1.
    const int s = block.source();
    return s >= 0 && s < DspLayout::kSourceCount ? s : 1;
}

int inputsOfSource(int source, int analogInputs)
{
    // Sources 0 and 1 are analog and have the unit's analog input count; every other source is a
    // stereo pair, left and right.
    return source <= 1 ? analogInputs : 2;
}

// Comma-joined without spaces, e.g. {1, 3} gives "1,3"; an empty list gives "none".
QString listText(const QList<int> &numbers)
{
    if (numbers.isEmpty())
        return QStringLiteral("none");
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

QJsonArray jsonList(const QList<int> &numbers)
{
    QJsonArray array;
    for (int n : numbers)
        array.append(n);
    return array;
}

// A setting held in one 4-byte word at `offset`.
Ranges word(int offset)
{
    return {{offset, 4}};
}

// The whole stored EQ band of the channel, so a change in any byte of it reports the band.
Ranges bandRange(int ch, int band)
{
    return {{DspLayout::bandOffset(ch, band), DspLayout::kEqBandSize}};
}

// Collects the changes between blocks `a` and `b` over bytes [0, end). `covered` holds one bit per
// compared byte, set once a reported change has explained that byte, so every range given to add
// or byteDiffers must lie below `end`. Both blocks are held by reference and must outlive the
// Differ.
class Differ
{
public:
    Differ(const DspConfig &a, const DspConfig &b, int end)
        : a(a)
        , b(b)
        , end(end)
        , covered(end)
    {
    }

    // Adds the setting's change when its bytes differ (and no change before
    // explained them) and the two blocks show it differently.
    void add(const QString &key, const QString &label, const Ranges &ranges, const Reader &read)
    {
        // Only bytes that no earlier change has claimed count, so a setting whose bytes were all
        // taken by an earlier add is skipped.
        if (!differs(ranges))
            return;
        Shown from = read(a, false);
        Shown to = read(b, false);
        // Different bytes that read the same at normal precision, e.g. flags stored as 1 and 2
        // that both read "on", are read again precisely; if they still read the same, nothing is
        // reported and the bytes stay uncovered for the "other" count.
        if (from.text == to.text) {
            from = read(a, true);
            to = read(b, true);
            if (from.text == to.text)
                return;
        }
        Change change;
        change.key = key;
        change.label = label;
        change.from = from.text;
        change.to = to.text;
        change.fromValue = from.value;
        change.toValue = to.value;
        changes << change;
        // Claims the bytes, so that later settings sharing them, and addOther, skip them.
        for (const auto &range : ranges)
            covered.fill(true, range.first, range.first + range.second);
    }

    // Counts in one change every differing byte that no reported setting explained; three such
    // bytes give "other settings differ (3 bytes)".
    void addOther()
    {
        int count = 0;
        for (int i = 0; i < end; ++i) {
            if (!covered.testBit(i) && a.constData()[i] != b.constData()[i])
                ++count;
        }
        if (count == 0)
            return;
        Change change;
        change.key = QStringLiteral("other");
        change.bytes = count;
        changes << change;
    }

    // Like differs, but ignoring `covered`: it tells whether any byte in the ranges changed at
    // all.
    bool byteDiffers(const Ranges &ranges) const
    {
        for (const auto &range : ranges) {
            for (int i = range.first; i < range.first + range.second; ++i) {
                if (a.constData()[i] != b.constData()[i])
                    return true;
            }
        }
        return false;
    }

    QList<Change> changes;

private:
    bool differs(const Ranges &ranges) const
    {
        for (const auto &range : ranges) {
            for (int i = range.first; i < range.first + range.second; ++i) {
                if (!covered.testBit(i) && a.constData()[i] != b.constData()[i])
                    return true;
            }
        }
        return false;
    }

    const DspConfig &a;
    const DspConfig &b;
    int end;
    QBitArray covered;
};

// Reader for a level: one decimal and " dB", with a "+" on positive values when `withSign` is set.
Reader decibels(const std::function<float(const DspConfig &)> &get, bool withSign = false)
{
    return [get, withSign](const DspConfig &block, bool precise) {
        const double v = get(block);
        return Shown {(withSign ? signedNumber(v, 1, precise) : diffNumber(v, 1, precise)) + QStringLiteral(" dB"),
                      jsonNumber(v)};
    };
}

// A flag whose "on" is the setting being on; `inverted` for mute, which is
// on when the stored "sound on" flag is off.
Reader flagReader(const std::function<float(const DspConfig &)> &get, bool inverted)
{
    return [get, inverted](const DspConfig &block, bool precise) {
        const float v = get(block);
        // Compared against `inverted`: for mute, a stored 0 reads as on and any non-zero value
        // reads as off.
        const bool on = (v != 0.0f) != inverted;
        return Shown {flagText(v, on, precise), on};
    };
}

void addUnitSettings(Differ &d)
{
    using namespace DspLayout;
    // The unit-wide words lie outside the scene data, so compare adds them only for a whole block.
    d.add(QStringLiteral("mainVolume"), QStringLiteral("main volume"), word(kOffMainVolume),
          decibels([](const DspConfig &c) { return c.mainVolume(); }));
    d.add(QStringLiteral("mainMute"), QStringLiteral("main mute"), word(kOffMainOn),
          flagReader([](const DspConfig &c) { return c.mainOn(); }, true));
    // The precise form names the stored code too, since codes outside the table read as LOW IN.
    d.add(QStringLiteral("source"), QStringLiteral("source"), word(kOffSource), [](const DspConfig &c, bool precise) {
        const int s = readSource(c);
        const QString name = sourceName(s);
        return Shown {precise ? QStringLiteral("%1 (code %2)").arg(name).arg(c.source()) : name,
                      QString::fromLatin1(kSourceWords[s])};
    });
    d.add(QStringLiteral("currentScene"), QStringLiteral("scene in use"), word(kOffCurrentScene),
          [](const DspConfig &c, bool) {
              // Stored from zero and shown from 1; the value is widened to 64 bits before one is
              // added, so the largest stored value cannot wrap.
              return Shown {QString::number(qint64(c.currentScene()) + 1), qint64(c.currentScene()) + 1};
          });
    d.add(QStringLiteral("occupiedSlots"), QStringLiteral("scene slots in use"), word(kOffSceneMask),
          [](const DspConfig &c, bool precise) {
              QList<int> used;
              for (int n = 0; n < kSceneSlotCount; ++n) {
                  // Bit n marks slot n + 1: a mask of 0x5 gives "1,3", and in precise form "1,3
                  // (0x00000005)".
                  if (c.sceneMask() & (1u << n))
                      used << n + 1;
              }
              const QString text = listText(used);
              return Shown {precise ? QStringLiteral("%1 (0x%2)").arg(text).arg(c.sceneMask(), 8, 16, QLatin1Char('0')) : text,
                            jsonList(used)};
          });
    d.add(QStringLiteral("modelId"), QStringLiteral("model"), word(kOffModelId), [](const DspConfig &c, bool) {
        const QString hex = QStringLiteral("0x%1").arg(c.modelId(), 8, 16, QLatin1Char('0'));
        // Both the text and the JSON value carry the id in hex, padded to eight digits; the text
        // adds the model name.
        return Shown {QStringLiteral("%1 (%2)").arg(DevManager::modelName(c.modelId()), hex), hex};
    });
    d.add(QStringLiteral("version"), QStringLiteral("firmware version"), word(kOffVersion),
          [](const DspConfig &c, bool precise) {
              const quint32 v = c.version();
              // Bits 16-23, 8-15 and 0-7 give the three parts, so 0x00010203 reads "1.2.3"; the
              // precise form adds the raw word.
              const QString text = QStringLiteral("%1.%2.%3").arg((v >> 16) & 0xff).arg((v >> 8) & 0xff).arg(v & 0xff);
              return Shown {precise ? QStringLiteral("%1 (0x%2)").arg(text).arg(v, 8, 16, QLatin1Char('0')) : text, text};
          });
}

void addOutputSettings(Differ &d, int ch, const QString &chKey, const QString &chLabel)
{
    using namespace DspLayout;
    // The word of one per-channel field of channel ch.
    const auto at = [ch](int field) { return word(channelFieldOffset(ch, field)); };
    d.add(chKey + QStringLiteral("volume"), chLabel + QStringLiteral("volume"), at(kChVolume),
          decibels([ch](const DspConfig &c) { return c.volume(ch); }));
    d.add(chKey + QStringLiteral("mute"), chLabel + QStringLiteral("mute"), at(kChOutputOn),
          flagReader([ch](const DspConfig &c) { return c.outputOn(ch); }, true));
    d.add(chKey + QStringLiteral("delay"), chLabel + QStringLiteral("delay"), at(kChDelay),
          [ch](const DspConfig &c, bool precise) {
              // Hundredths, as the strips show the delay.
              return Shown {diffNumber(c.delay(ch), 2, precise) + QStringLiteral(" ms"), jsonNumber(c.delay(ch))};
          });
    d.add(chKey + QStringLiteral("phase"), chLabel + QStringLiteral("phase"), at(kChPhase),
          [ch](const DspConfig &c, bool precise) {
              // Whole degrees unless the value has more digits.
              return Shown {diffNumber(c.phase(ch), 0, precise) + QStringLiteral("\u00b0"), jsonNumber(c.phase(ch))};
          });
    // Not inverted: a non-zero stored flag means the bypass is on.
    d.add(chKey + QStringLiteral("eqBypass"), chLabel + QStringLiteral("EQ bypass"), at(kChEqBypass),
          flagReader([ch](const DspConfig &c) { return c.eqBypass(ch); }, false));
    d.add(chKey + QStringLiteral("speaker"), chLabel + QStringLiteral("speaker"), at(kChSpeakerType),
          [ch](const DspConfig &c, bool precise) {
              // SpeakerTypes::name gives "NOTUSED" for codes outside the table, so the precise
              // form adds the stored code.
              const QString name = QString::fromLatin1(SpeakerTypes::name(c.speakerType(ch)));
              return Shown {precise ? QStringLiteral("%1 (code %2)").arg(name).arg(c.speakerType(ch)) : name, name};
          });
}

// The routing of each source, and the gain of each input into the channel.
// An input switched on or off takes its gain along (the strips write 0 dB
// or -40 dB with it), so only gains of inputs whose routing stayed get a
// line of their own.
void addRouting(Differ &d, int ch, int inputs, int selectedSource, const QString &chKey, const QString &chLabel)
{
    using namespace DspLayout;
    // Every source is gone through; all but `selectedSource` get the source's name as a label
    // suffix, e.g. " (BT)", and with -1 all of them do.
    for (int s = 0; s < kSourceCount; ++s) {
        const int count = inputsOfSource(s, inputs);
        const QString srcWord = QString::fromLatin1(kSourceWords[s]);
        const QString suffix = s == selectedSource ? QString() : QStringLiteral(" (%1)").arg(sourceName(s));
        Ranges flags;
        Ranges gains;
        Ranges switchedGains;
        for (int i = 0; i < count; ++i) {
            Ranges gain;
            // Analog sources have a routed flag and a gain per input slot; each digital source has
            // one mix entry holding left and right fields.
            if (s <= 1) {
                flags << qMakePair(analogRoutedOffset(ch, s, i), 4);
                gain = {{analogGainOffset(ch, s, i), 4}};
            } else {
                const int entry = digitalMixOffset(ch, s - 2);
                flags << qMakePair(entry + (i == 0 ? kStereoRoutedL : kStereoRoutedR), 4);
                gain = {{entry + (i == 0 ? kStereoGainL : kStereoGainR), 4}};
            }
            // An input whose routed flag changed hands its gain range to the routing change, which
            // covers that range when it is reported, so the input's gain gets no separate line.
            if (d.byteDiffers({flags.last()}))
                switchedGains << gain;
            gains << gain;
        }
        // Lists the routed inputs from 1 up; the precise form adds each raw flag word in input
        // order, e.g. "1 (1 0)".
        const Reader routed = [ch, s, count](const DspConfig &c, bool precise) {
            QList<int> on;
            QStringList raw;
            for (int i = 0; i < count; ++i) {
                if (c.isMixRouted(ch, s, i))
                    on << i + 1;
            }
            const QString text = listText(on);
            if (!precise)
                return Shown {text, jsonList(on)};
            for (int i = 0; i < count; ++i) {
                const int offset = s <= 1 ? analogRoutedOffset(ch, s, i)
                                          : digitalMixOffset(ch, s - 2) + (i == 0 ? kStereoRoutedL : kStereoRoutedR);
                raw << diffNumber(c.floatAt(offset), 0, true);
            }
            return Shown {QStringLiteral("%1 (%2)").arg(text, raw.join(QLatin1Char(' '))), jsonList(on)};
        };
        // Routing is added before the per-input gains, so it claims the switched inputs' gain
        // bytes first.
        d.add(chKey + QStringLiteral("inputs.") + srcWord, chLabel + QStringLiteral("routing") + suffix,
              flags + switchedGains, routed);
        for (int i = 0; i < count; ++i) {
            // Keys such as "ch3.inputGain.high.2".
            d.add(chKey + QStringLiteral("inputGain.%1.%2").arg(srcWord).arg(i + 1),
                  chLabel + QStringLiteral("input %1 gain").arg(i + 1) + suffix, {gains.at(i)},
                  decibels([ch, s, i](const DspConfig &c) { return c.mixGain(ch, s, i); }));
        }
    }
}

Shown crossoverShown(const EqBand &band, bool precise)
{
    // The slope in dB per octave is the order times 6, so order 2 shows "12 dB/oct"; order 0 means
    // off.
    const int order = Response::crossoverOrder(band.enable);
    const int type = Response::crossoverDisplayType(band.q);
    const QString name = crossoverTypeName(type);
    const QString freq = diffNumber(band.freq, 0, precise) + QStringLiteral(" Hz");
    const QJsonObject value {{"frequency", jsonNumber(band.freq)},
                             {"slope", order * 6},
                             {"type", QString::fromLatin1(kTypeWords[type])}};
    QString text;
    // Off reads just "off"; the precise form adds the kept type, frequency and raw slope index,
    // which can still differ between two blocks that are both off.
    if (order == 0)
        text = precise ? QStringLiteral("off (%1 %2, slope index %3)").arg(name, freq, diffNumber(band.enable, 0, true))
                       : QStringLiteral("off");
    else
        text = QStringLiteral("%1 %2 dB/oct %3").arg(name).arg(order * 6).arg(freq);
    return {text, value};
}

Shown bandShown(const EqBand &band, bool precise)
{
    // For example "1000 Hz +3.0 dB Q 1.41", plus " (off)" for a disabled band; the values stay
    // listed because the bytes still hold them.
    QString text = QStringLiteral("%1 Hz %2 dB Q %3")
                       .arg(diffNumber(band.freq, 0, precise), signedNumber(band.gain, 1, precise), diffNumber(band.q, 2, precise));
    if (!band.isOn())
        text += QStringLiteral(" (off)");
    const QJsonObject value {{"enabled", band.isOn()},
                             {"frequency", jsonNumber(band.freq)},
                             {"gain", jsonNumber(band.gain)},
                             {"q", jsonNumber(band.q)}};
    return {text, value};
}

void addFilters(Differ &d, int ch, const QString &chKey, const QString &chLabel)
{
    using namespace DspLayout;
    // The two crossover bands are read as crossovers, under their own keys and labels.
    const struct
    {
        int band;
        const char *key;
        const char *label;
    } crossovers[] = {{kBandHighPass, "highPass", "high-pass"}, {kBandLowPass, "lowPass", "low-pass"}};
    for (const auto &x : crossovers) {
        const int band = x.band;
        d.add(chKey + QLatin1String(x.key), chLabel + QLatin1String(x.label), bandRange(ch, band),
              [ch, band](const DspConfig &c, bool precise) { return crossoverShown(c.band(ch, band), precise); });
    }
    for (int band = 0; band < kEqBandCount; ++band) {
        d.add(chKey + QStringLiteral("band%1").arg(band + 1), chLabel + QStringLiteral("band %1").arg(band + 1),
              bandRange(ch, band),
              [ch, band](const DspConfig &c, bool precise) { return bandShown(c.band(ch, band), precise); });
    }
}

} // namespace

// Empty text for codes outside the table.
QString sourceName(int code)
{
    return code >= 0 && code < DspLayout::kSourceCount ? QString::fromLatin1(kDiffSourceNames[code]) : QString();
}

QString crossoverTypeName(int type)
{
    return type >= 0 && type < DspLayout::kCrossoverTypeCount ? QString::fromLatin1(kTypeNames[type]) : QString();
}

QString Change::line() const
{
    // The "other" change has no from or to; it reports its byte count, singular or plural.
    if (key == QLatin1String("other"))
        return QStringLiteral("other settings differ (%1 %2)").arg(bytes).arg(bytes == 1 ? QLatin1String("byte") : QLatin1String("bytes"));
    return QStringLiteral("%1: %2 -> %3").arg(label, from, to);
}

QJsonValue Change::json() const
{
    // Every entry has the key and the text; the "other" entry carries bytes instead of from and
    // to.
    QJsonObject object {{"setting", key}, {"text", line()}};
    if (key == QLatin1String("other")) {
        object.insert(QStringLiteral("bytes"), bytes);
    } else {
        object.insert(QStringLiteral("from"), fromValue);
        object.insert(QStringLiteral("to"), toValue);
    }
    return object;
}

QList<Change> compare(const DspConfig &from, const DspConfig &to, int outputs, int inputs, Scope scope)
{
    const bool whole = scope == Scope::WholeBlock;
    // A scene compares only the first kSceneDataSize bytes, so the unit-wide words past them are
    // never read.
    Differ d(from, to, whole ? DspLayout::kConfigSize : DspLayout::kSceneDataSize);
    // A scene knows no source: then every source's routing is named.
    const int selected = whole && readSource(from) == readSource(to) ? readSource(from) : -1;
    if (whole)
        addUnitSettings(d);
    // Clamped to the layout's channel and analog slot counts; a negative count gives none.
    outputs = qBound(0, outputs, DspLayout::kChannelCount);
    inputs = qBound(0, inputs, DspLayout::kAnalogSlots);
    for (int ch = 0; ch < outputs; ++ch) {
        const QString chKey = QStringLiteral("ch%1.").arg(ch + 1);
        const QString chLabel = QStringLiteral("CH%1 ").arg(ch + 1);
        addOutputSettings(d, ch, chKey, chLabel);
        addRouting(d, ch, inputs, selected, chKey, chLabel);
        addFilters(d, ch, chKey, chLabel);
    }
    // Last, after every setting has claimed its bytes.
    d.addOther();
    return d.changes;
}

QStringList lines(const QList<Change> &changes)
{
    QStringList out;
    for (const Change &change : changes)
        out << change.line();
    return out;
}

QJsonArray json(const QList<Change> &changes)
{
    QJsonArray out;
    for (const Change &change : changes)
        out.append(change.json());
    return out;
}

} // namespace TuneDiff
