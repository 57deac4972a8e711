/*
 * Checks and limits the fields of channel records against the accepted ranges declared in the
 * header. problems() walks each output channel up to both outputCount and the channel count. Every
 * field goes through a Checker, whose methods each add at most one translated line per refused
 * value; checkBand and checkRouting cover the band slots and the input mix. The limited functions
 * pull a value into range instead of reporting it, with bounded() turning NaN into a fallback for
 * each field. number() formats every value the lines show.
 */
#include "unitdata/paramlimits.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cmath>

using namespace DspLayout;

namespace ParamLimits {

namespace {

// The Q a non-crossover band takes in limited() when its stored Q is NaN.
constexpr float kDefaultBandQ = 5.8f;
// A crossover's Q carries its type; the unit knows the three types only, and
// a Q a little off the exact word still names the nearest one.
constexpr double kTypeTolerance = kCrossoverTypeStep / 2;
// The accepted crossover Q span runs from half a type step below the base Q to half a step above
// the last type's Q, so every Q inside it lies within half a step of some type.
constexpr double kCrossoverQMin = kCrossoverBaseQ - kTypeTolerance;
constexpr double kCrossoverQMax = kCrossoverBaseQ + (kCrossoverTypeCount - 1) * kCrossoverTypeStep + kTypeTolerance;
// The digital sources are the kSourceNames entries from index 2 on, three of them: BT, SPDIF and
// COAX.
constexpr int kFirstDigital = 2;
constexpr int kDigitalSources = 3;

// Translations are looked up under the "ParamLimits" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("ParamLimits", text);
}

// Indexed by source; the analog loop in checkRouting reads the leading entries and the digital
// loop the last three.
const char *const kSourceNames[kSourceCount] = {"HIGH IN", "LOW IN", "BT", "SPDIF", "COAX"};

// Stored words are single floats: a limit is compared as the float it
// would be stored as, so a stored 0.7 (0.69999999) is not below 0.7.
bool inside(float value, double low, double high)
{
    return value >= float(low) && value <= float(high);
}

// Collects the refusal lines; each check method tests one field and adds at most one line. NaN is
// tested first so it gets its own "not a number" text rather than a range message.
class Checker
{
public:
    QStringList lines;

    // Infinity is not NaN, so it falls to the range test and is shown as "inf", e.g. "CH1 delay
    // inf ms is outside 0 … 10 ms".
    void range(const QString &field, float value, double low, double high, const QString &unit)
    {
        if (std::isnan(value))
            lines << tr("%1 is not a number").arg(field);
        else if (!inside(value, low, high))
            lines << tr("%1 %2 is outside %3 … %4").arg(field, withUnit(value, unit), number(low), withUnit(high, unit));
    }
    // Exact float equality with one of two values: a phase of 90 is refused, 0 and 180 pass.
    void either(const QString &field, float value, double first, double second, const QString &unit = QString())
    {
        if (std::isnan(value))
            lines << tr("%1 is not a number").arg(field);
        else if (value != float(first) && value != float(second))
            lines << tr("%1 %2 is neither %3 nor %4").arg(field, withUnit(value, unit), number(first), number(second));
    }
    // Only exactly 0 or 1 passes; 0.5 or -1 is refused.
    void flag(const QString &field, float value) { either(field, value, 0.0, 1.0); }
    // A value both in range and equal to its floor passes: 2.5 is refused even when 0 … 5 is
    // allowed.
    void whole(const QString &field, float value, int low, int high)
    {
        if (std::isnan(value))
            lines << tr("%1 is not a number").arg(field);
        else if (!inside(value, low, high) || value != std::floor(value))
            lines << tr("%1 %2 is not a whole number from %3 to %4").arg(field, number(value)).arg(low).arg(high);
    }
    // Any finite value passes; only NaN and the infinities are refused.
    void finite(const QString &field, float value)
    {
        if (!std::isfinite(value))
            lines << tr("%1 is not a number").arg(field);
    }

private:
    static QString withUnit(double value, const QString &unit)
    {
        return unit.isEmpty() ? number(value) : number(value) + QLatin1Char(' ') + unit;
    }
};

// Channel and band numbers are shown from 1: channel 0, band 3 reads "CH1 band 4"; the two
// crossover slots are named by their role instead.
QString bandName(int ch, int band)
{
    if (band == kBandHighPass)
        return tr("CH%1 high-pass").arg(ch + 1);
    if (band == kBandLowPass)
        return tr("CH%1 low-pass").arg(ch + 1);
    return tr("CH%1 band %2").arg(ch + 1).arg(band + 1);
}

// In a crossover slot the enable word holds the slope index and Q holds the type, so they get
// those checks; its gain needs only to be finite. An ordinary band is checked as on/off flag, gain
// and Q.
void checkBand(Checker &check, const DspConfig &block, int ch, int band)
{
    const EqBand b = block.band(ch, band);
    const QString name = bandName(ch, band);
    check.range(tr("%1 frequency").arg(name), b.freq, kFreqMin, kFreqMax, QStringLiteral("Hz"));
    if (isCrossoverBand(band)) {
        check.whole(tr("%1 slope index").arg(name), b.enable, 0, kSlopeMax);
        // NaN or a Q outside the span cannot be matched to any type, so the type word is refused.
        if (std::isnan(b.q) || !inside(b.q, kCrossoverQMin, kCrossoverQMax))
            check.lines << tr("%1 type word (Q) %2 names none of BUTTER_W, BESSEL, LINKWITZ").arg(name, number(b.q));
        check.finite(tr("%1 gain").arg(name), b.gain);
    } else {
        check.flag(tr("%1 on/off").arg(name), b.enable);
        check.range(tr("%1 gain").arg(name), b.gain, kGainMin, kGainMax, QStringLiteral("dB"));
        check.range(tr("%1 Q").arg(name), b.q, kQMin, kQMax, QString());
    }
    // Any finite kind is accepted in both kinds of slot.
    check.finite(tr("%1 kind").arg(name), b.kind);
}

// Analog inputs are checked up to both inputCount and kAnalogSlots; the three digital sources are
// checked whatever inputCount is.
void checkRouting(Checker &check, const DspConfig &block, int ch, int inputCount)
{
    const QString db = QStringLiteral("dB");
    for (int source = 0; source < kAnalogMixCount; ++source) {
        for (int input = 0; input < inputCount && input < kAnalogSlots; ++input) {
            const QString name = tr("CH%1 %2 input %3").arg(ch + 1).arg(QLatin1String(kSourceNames[source])).arg(input + 1);
            check.range(tr("%1 gain").arg(name), block.analogGain(ch, source, input), kMixGainMin, kMixGainMax, db);
            check.flag(tr("%1 routing").arg(name), block.analogRouted(ch, source, input));
        }
    }
    for (int index = 0; index < kDigitalSources; ++index) {
        const StereoMix mix = block.digitalMix(ch, index);
        const QString source = QLatin1String(kSourceNames[kFirstDigital + index]);
        const QString left = tr("CH%1 %2 left").arg(ch + 1).arg(source);
        const QString right = tr("CH%1 %2 right").arg(ch + 1).arg(source);
        check.range(tr("%1 gain").arg(left), mix.gainL, kMixGainMin, kMixGainMax, db);
        check.range(tr("%1 gain").arg(right), mix.gainR, kMixGainMin, kMixGainMax, db);
        check.flag(tr("%1 routing").arg(left), mix.routedL);
        check.flag(tr("%1 routing").arg(right), mix.routedR);
    }
}

// NaN takes ifNan; anything else is clamped, so +inf volume becomes 6 and -inf becomes -40.
double bounded(double value, double low, double high, double ifNan)
{
    return std::isnan(value) ? ifNan : qBound(low, value, high);
}

// Any non-NaN, non-zero value counts as on, including -1 and inf; NaN counts as off.
float onOff(float value)
{
    return !std::isnan(value) && value != 0.0f ? 1.0f : 0.0f;
}

} // namespace

// The lines come channel by channel, in the order of the checks below.
QStringList problems(const DspConfig &block, int inputCount, int outputCount)
{
    Checker check;
    for (int ch = 0; ch < outputCount && ch < kChannelCount; ++ch) {
        check.range(tr("CH%1 volume").arg(ch + 1), block.volume(ch), kVolumeMin, kVolumeMax, QStringLiteral("dB"));
        check.range(tr("CH%1 delay").arg(ch + 1), block.delay(ch), kDelayMinMs, kDelayMaxMs, QStringLiteral("ms"));
        check.either(tr("CH%1 phase").arg(ch + 1), block.phase(ch), 0.0, 180.0);
        check.flag(tr("CH%1 sound on").arg(ch + 1), block.outputOn(ch));
        check.flag(tr("CH%1 EQ bypass").arg(ch + 1), block.eqBypass(ch));
        // Speaker type is an integer word, so it is range-checked directly rather than through
        // Checker.
        const qint32 type = block.speakerType(ch);
        if (type < 0 || type > kSpeakerTypeMax)
            check.lines << tr("%1 %2 is not a whole number from %3 to %4")
                               .arg(tr("CH%1 speaker type").arg(ch + 1)).arg(type).arg(0).arg(kSpeakerTypeMax);
        for (int band = 0; band < kBandSlotCount; ++band)
            checkBand(check, block, ch, band);
        checkRouting(check, block, ch, inputCount);
    }
    return check.lines;
}

// NaN becomes kSafeVolume, -40 dB; 10 dB becomes 6.
double limitedVolume(double dB)
{
    return bounded(dB, kVolumeMin, kVolumeMax, kSafeVolume);
}

// NaN delay becomes 0 ms; 1e9 ms becomes 10.
double limitedDelay(double ms)
{
    return bounded(ms, kDelayMinMs, kDelayMaxMs, kDelayMinMs);
}

// Within 90° of 180 is read as inverted: 200 gives 180, while 90, 270 and NaN give 0.
double limitedPhase(double degrees)
{
    // Polarity is normal or inverted; anything else is read as the nearer one.
    return !std::isnan(degrees) && std::fabs(degrees - 180.0) < 90.0 ? 180.0 : 0.0;
}

// NaN becomes -40 dB, the not-routed gain.
double limitedMixGain(double dB)
{
    return bounded(dB, kMixGainMin, kMixGainMax, kMixGainMin);
}

// r starts default-constructed, and only volume, delay, phase, sound-on and EQ bypass are copied
// over, each limited.
OutputRecord limited(const OutputRecord &record)
{
    OutputRecord r;
    r.volume = float(limitedVolume(record.volume));
    r.delay = float(limitedDelay(record.delay));
    r.phase = float(limitedPhase(record.phase));
    r.outputOn = onOff(record.outputOn);
    r.eqBypass = onOff(record.eqBypass);
    return r;
}

// A band index that is not valid comes back unchanged.
EqBand limited(int band, const EqBand &values)
{
    EqBand b = values;
    if (!isValidBand(band))
        return b;
    if (isCrossoverBand(band)) {
        // The slope index is rounded, then clamped: 2.6 gives 3, NaN gives 0.
        const double slope = std::isnan(values.enable) ? 0.0 : std::round(double(values.enable));
        b.enable = float(qBound(0.0, slope, double(kSlopeMax)));
        // A NaN frequency puts a high-pass at 20 Hz and a low-pass at 20 kHz; every frequency ends
        // up rounded to whole Hz.
        const double off = band == kBandHighPass ? kFreqMin : kFreqMax;
        b.freq = float(std::round(bounded(values.freq, kFreqMin, kFreqMax, off)));
        // The unit reads a crossover's gain as -3 whatever it holds; a stored
        // number is kept as it is (undo puts back the very bytes).
        if (!std::isfinite(b.gain))
            b.gain = kCrossoverGain;
        // The Q is only clamped to the type span, not snapped to an exact type word; NaN takes the
        // base Q.
        b.q = float(bounded(values.q, kCrossoverQMin, kCrossoverQMax, kCrossoverBaseQ));
        if (!std::isfinite(b.kind))
            b.kind = band == kBandHighPass ? kKindHighPass : kKindLowPass;
        return b;
    }
    b.enable = onOff(values.enable);
    // A NaN frequency takes the band's default frequency from eqFrequencies().
    b.freq = float(std::round(bounded(values.freq, kFreqMin, kFreqMax, eqFrequencies().value(band))));
    // A NaN gain becomes 0 dB, flat.
    b.gain = float(bounded(values.gain, kGainMin, kGainMax, 0.0));
    b.q = float(bounded(values.q, kQMin, kQMax, kDefaultBandQ));
    if (!std::isfinite(b.kind))
        b.kind = kKindPeaking;
    return b;
}

QString number(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    QString text = QString::number(value, 'g', 6);
    // "1e+09" reads better as "1e9".
    static const QRegularExpression exponent(QStringLiteral("e\\+?(-?)0*(\\d)"));
    // \1 keeps a minus sign and \2 the first digit after any leading zeros: "1e-05" becomes
    // "1e-5", "1e+10" becomes "1e10".
    text.replace(exponent, QStringLiteral("e\\1\\2"));
    return text;
}

} // namespace ParamLimits
