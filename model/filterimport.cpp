/*
 * Turns a read filter file into a plan of band values for the unit's output channels, with a
 * report of every line and value not taken as written. plan() first settles which of the file's
 * blocks each channel takes. It places each "Channel:" name through the caller's map, a channel
 * number or the speaker types in the DataManager, and ends with one error when a name cannot be
 * placed. It then hands each chosen channel and its list of blocks to a Planner. The Planner sorts
 * the filters into peaking bands, high-pass and low-pass sections, copies or fits the peaking
 * ones, matches the sections to one of the unit's crossovers and adds the summed preamp as volume.
 * Every Planner call appends to the same Plan, so report and summary lines come out in channel
 * order after the file's own unused lines.
 */
#include "model/filterimport.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "link/dspsessionlimits.h"
#include "model/datamanager.h"
#include "model/geqfit.h"
#include "model/outputchannel.h"
#include "model/response.h"
#include "model/speakertypes.h"
#include "unitdata/paramlimits.h"

namespace FilterImport {

namespace {

using FilterFile::Filter;
using FilterFile::Kind;

// Sections of a file that make one of the unit's crossovers: each Q within
// this of the type's, each section's corner within this fraction.
constexpr double kSectionQTolerance = 0.01;
// As a fraction of the corner: once a cascade's corner is read as 1000 Hz, each later section must
// give a corner within 5 Hz of it.
constexpr double kCornerTolerance = 0.005;
// A frequency moved by more than this to the unit's whole hertz is reported.
constexpr double kReportedHzDifference = 0.01;

// Texts of the free functions go under the "FilterImport" context; Planner has its own tr that
// hides this one inside the class.
QString tr(const char *text)
{
    return QCoreApplication::translate("FilterImport", text);
}

QString lineText(int line)
{
    return tr("line %1").arg(line);
}

// Six significant digits keep report numbers short: 7515.25 stays "7515.25" and 0.70710678 becomes
// "0.707107".
QString num(double v)
{
    return QString::number(v, 'g', 6);
}

// A value after clamping, with whether clamping moved it, so callers report only the values they
// change.
struct Limited
{
    double value;
    bool changed;
};

// The bounds are inclusive: limit(25000, 20, 20000) gives {20000, true}, while limit(20, 20,
// 20000) gives {20, false}.
Limited limit(double v, double lo, double hi)
{
    const double x = std::clamp(v, lo, hi);
    return {x, x != v};
}

// type is a Response crossover type, order the order the unit's slope stands for, corner the
// frequency in Hz the slot is to be set to.
struct Crossover
{
    int type = 0;
    int order = 0;
    double corner = 0.0;
};

// First- and second-order high-pass kinds both go to the high-pass slot; every other kind that is
// not peaking is treated as a low-pass.
bool highPassKind(Kind k)
{
    return k == Kind::HighPass || k == Kind::HighPass1;
}

// The one crossover whose exact cascade of sections the filters are, if any.
bool matchCascade(const QVector<Filter> &filters, bool highPass, Crossover *out)
{
    // Each file filter becomes a section of its order with scale 1; first-order sections carry no
    // Q, so only their order is compared.
    QVector<Response::Section> file;
    QVector<double> freqs;
    for (const Filter &f : filters) {
        const bool first = f.kind == Kind::HighPass1 || f.kind == Kind::LowPass1;
        file.append({first ? 1 : 2, first ? 0.0 : f.q, 1.0});
        freqs.append(f.freq);
    }
    // Types and orders are tried in this order and the first full match wins, so a cascade that
    // fits two types is read as the earlier one.
    for (int type : {int(Response::Butterworth), int(Response::LinkwitzRiley), int(Response::Bessel)}) {
        for (int order = 1; order <= Response::kMaxCrossoverOrder; ++order) {
            const QVector<Response::Section> want = Response::crossoverSections(type, order);
            // Only a type and order with as many sections as the file can match; four file
            // sections never match a two-section crossover.
            if (want.size() != file.size())
                continue;
            // Each file section takes the first unused wanted section it fits.
            QVector<bool> used(want.size(), false);
            double corner = 0.0;
            bool all = true;
            for (int i = 0; i < file.size() && all; ++i) {
                bool found = false;
                for (int j = 0; j < want.size() && !found; ++j) {
                    if (used[j] || want[j].order != file[i].order
                        || (want[j].order == 2 && std::fabs(want[j].q - file[i].q) > kSectionQTolerance))
                        continue;
                    // The section's frequency is turned back into the crossover's corner through
                    // the wanted section's scale, multiplied for a high-pass and divided for a
                    // low-pass; every section must then agree on one corner.
                    const double c = highPass ? freqs[i] * want[j].scale : freqs[i] / want[j].scale;
                    if (corner > 0.0 && std::fabs(c - corner) > kCornerTolerance * corner)
                        continue;
                    // 0.0 means no section has fitted yet; the first that fits fixes the corner
                    // the others are checked against.
                    if (corner == 0.0)
                        corner = c;
                    used[j] = true;
                    found = true;
                }
                // The assignment is greedy: a file section that finds no free wanted section ends
                // the try of this type and order, with no reshuffling of earlier choices.
                all = found;
            }
            if (all) {
                *out = {type, order, corner};
                return true;
            }
        }
    }
    return false;
}

// Builds one ChannelPlan per call of channel() and writes its report lines, summary line and
// crossover changes straight into the Plan it was given. It holds references to the file, model
// and options, so all three must outlive it; plan() keeps it on its own stack.
class Planner
{
public:
    // The catalogue keeps these texts under the class's own name.
    static QString tr(const char *text) { return QCoreApplication::translate("FilterImport::Planner", text); }

    Planner(const FilterFile::Contents &file, const DataManager &model, const Options &options, Plan *plan)
        : file(file), model(model), options(options), plan(plan)
    {
        // Each band the plan writes starts from this default configuration, so fields the file
        // does not set take default values, not the unit's present ones.
        makeDefaultConfig(defaults, DspSession::outputCount(), DspSession::inputCount());
    }

    // Gathers the filters of the given blocks and writes peaking bands first, then the high-pass
    // and low-pass slots, then the volume, ending with one summary line. Each entry of blocks must
    // be a valid index into file.blocks.
    void channel(int ch, const QVector<int> &blocks)
    {
        ChannelPlan cp;
        cp.channel = ch;
        const QString name = model.channelName(ch);
        QVector<Filter> peaking, highs, lows;
        // The preamp is summed over the channel's blocks: -3 dB before any "Channel:" and -2 dB in
        // "Channel: L" give -5 dB for a channel that takes both.
        double preamp = 0.0;
        bool hasPreamp = false;
        // A text may hold thousands of blocks: membership by index.
        QVector<bool> taken(file.blocks.size(), false);
        for (int b : blocks) {
            taken[b] = true;
            const FilterFile::Block &block = file.blocks.at(b);
            if (block.hasPreamp) {
                hasPreamp = true;
                preamp += block.preamp;
            }
        }
        for (const Filter &f : file.filters) {
            // QVector::value gives false for an index outside the vector, so a filter whose block
            // is out of range is left out instead of read past the end.
            if (!taken.value(f.block))
                continue;
            if (f.kind == Kind::Peaking)
                peaking.append(f);
            else if (highPassKind(f.kind))
                highs.append(f);
            else
                lows.append(f);
        }
        const QString prefix = QStringLiteral("CH%1 ").arg(ch + 1);
        if (options.graphic)
            fitBands(ch, peaking, &cp, prefix);
        else
            copyBands(ch, peaking, &cp, prefix);
        crossover(ch, highs, true, &cp, prefix);
        crossover(ch, lows, false, &cp, prefix);
        // The preamp becomes the channel's volume only when options.preamp asks for it; otherwise
        // it is only reported.
        if (hasPreamp && options.preamp) {
            const Limited v = limit(preamp, ParamLimits::kVolumeMin, ParamLimits::kVolumeMax);
            if (v.changed)
                plan->report << prefix + tr("preamp %1 dB limited to %2 dB").arg(num(preamp), num(v.value));
            cp.volume = v.value;
        } else if (hasPreamp) {
            plan->report << prefix + tr("preamp %1 dB not taken into the volume (ask for it with the preamp option)").arg(num(preamp));
        }
        // cp.peaking counts the peaking filters imported, or for a fit all those the fit was made
        // from, not the bands written.
        QString line = tr("%1 (%2): %3 peaking filters").arg(QStringLiteral("CH%1").arg(ch + 1), name).arg(cp.peaking);
        if (cp.fitted)
            line += tr(", fitted to the graphic EQ: RMS error %1 dB, largest %2 dB")
                        .arg(QString::number(cp.fitRms, 'f', 2), QString::number(cp.fitMax, 'f', 2));
        plan->summary << line;
        plan->channels.append(cp);
    }

private:
    const FilterFile::Contents &file;
    const DataManager &model;
    const Options &options;
    Plan *plan;
    DspConfig defaults;

    // bands and values are parallel lists: a band index and the value that band is to take.
    void set(ChannelPlan *cp, int band, const EqBand &v)
    {
        cp->bands.append(band);
        cp->values.append(v);
    }

    void copyBands(int ch, const QVector<Filter> &peaking, ChannelPlan *cp, const QString &prefix)
    {
        // Filters go into bands in file order, band i for the i-th peaking filter; those past
        // kBandCount are reported and dropped.
        for (int i = 0; i < peaking.size(); ++i) {
            const Filter &f = peaking[i];
            if (i >= DataManager::kBandCount) {
                plan->report << prefix + tr("%1: more than %2 peaking filters: not imported")
                                             .arg(lineText(f.line))
                                             .arg(DataManager::kBandCount);
                continue;
            }
            // Each value is clamped to the unit's range, and each clamp is reported with the
            // file's line.
            const Limited freq = limit(f.freq, ParamLimits::kFreqMin, ParamLimits::kFreqMax);
            const Limited gain = limit(f.gain, ParamLimits::kGainMin, ParamLimits::kGainMax);
            const Limited q = limit(f.q, ParamLimits::kQMin, ParamLimits::kQMax);
            if (freq.changed)
                plan->report << prefix + tr("%1: frequency %2 Hz limited to %3 Hz").arg(lineText(f.line), num(f.freq), num(freq.value));
            if (gain.changed)
                plan->report << prefix + tr("%1: gain %2 dB limited to %3 dB").arg(lineText(f.line), num(f.gain), num(gain.value));
            if (q.changed)
                plan->report << prefix + tr("%1: Q %2 limited to %3").arg(lineText(f.line), num(f.q), num(q.value));
            EqBand b = defaults.band(ch, i);
            // A filter written OFF keeps its band and values but is written disabled.
            b.enable = f.on ? 1.0f : 0.0f;
            // Rounding follows clamping: 1234.56 Hz becomes 1235 Hz, a move of 0.44 Hz that is
            // reported, while 1000.004 Hz becomes 1000 Hz without a report.
            b.freq = float(std::lround(freq.value));
            if (std::fabs(double(b.freq) - freq.value) > kReportedHzDifference)
                plan->report << prefix + tr("%1: frequency %2 Hz set as %3 Hz: the unit sets whole hertz")
                                             .arg(lineText(f.line), num(freq.value), num(b.freq));
            b.gain = float(gain.value);
            b.q = float(q.value);
            set(cp, i, b);
            ++cp->peaking;
        }
        // The rest play flat, so the channel plays the file and nothing else.
        for (int i = int(peaking.size()); i < DataManager::kBandCount; ++i)
            set(cp, i, defaults.band(ch, i));
    }

    // Instead of copying, reshapes the file's summed peaking response onto the channel's own
    // bands: their frequencies and Qs stay as the model has them and only the gains are fitted,
    // within the unit's gain range.
    void fitBands(int ch, const QVector<Filter> &peaking, ChannelPlan *cp, const QString &prefix)
    {
        Q_UNUSED(prefix);
        QVector<GeqFit::Band> bands;
        for (int i = 0; i < DataManager::kBandCount; ++i)
            bands.append({double(model.bandFreq(ch, i)), model.bandQ(ch, i)});
        const QVector<double> grid = GeqFit::grid();
        QVector<double> target;
        // The target at each grid frequency is the sum in dB of every enabled peaking filter;
        // filters written OFF add nothing.
        for (double f : grid) {
            double sum = 0.0;
            for (const Filter &x : peaking)
                if (x.on)
                    sum += Response::filterDb(0, {1.0, x.freq, x.gain, x.q}, f);
            target.append(sum);
        }
        const GeqFit::Result r = GeqFit::fit(bands, grid, target, ParamLimits::kGainMin, ParamLimits::kGainMax);
        for (int i = 0; i < DataManager::kBandCount; ++i) {
            EqBand b = defaults.band(ch, i);
            // Every band is enabled, as the fit spreads the response over all of them.
            b.enable = 1.0f;
            b.freq = float(bands[i].freq);
            b.q = float(bands[i].q);
            // Tenths of a dB, as the panel shows and steps them.
            b.gain = float(std::round(r.gains[i] * 10.0) / 10.0);
            set(cp, i, b);
        }
        // Counts every peaking filter of the file, those written OFF included.
        cp->peaking = peaking.size();
        cp->fitted = true;
        // The error of the gains as they are stored.
        QVector<double> stored;
        // The error is measured against the rounded gains in cp->values, so the RMS and largest
        // figures describe what the unit will play; at this point values holds only this fit's
        // bands, as the crossovers are added after fitBands returns.
        for (const EqBand &b : cp->values)
            stored.append(b.gain);
        double sum = 0.0;
        double worst = 0.0;
        for (int i = 0; i < grid.size(); ++i) {
            const double e = GeqFit::bandsDb(bands, stored, grid[i]) - target[i];
            sum += e * e;
            worst = std::max(worst, std::fabs(e));
        }
        // With an empty grid there is nothing to average, so the RMS is 0 instead of a division by
        // zero.
        cp->fitRms = grid.isEmpty() ? 0.0 : std::sqrt(sum / grid.size());
        cp->fitMax = worst;
    }

    // Sets the channel's high-pass or low-pass slot from the file's sections on that side, when
    // they make one of the unit's crossovers, and records the change whether it is taken or not.
    void crossover(int ch, const QVector<Filter> &filters, bool highPass, ChannelPlan *cp, const QString &prefix)
    {
        if (filters.isEmpty())
            return;
        Crossover x;
        // One first-order section is read directly as a first-order Butterworth at its own
        // frequency, with no cascade search.
        if (filters.size() == 1 && (filters[0].kind == Kind::HighPass1 || filters[0].kind == Kind::LowPass1)) {
            x = {Response::Butterworth, 1, filters[0].freq};
        } else if (!matchCascade(filters, highPass, &x)) {
            // Several sections that fit no crossover are each reported by line, and that side is
            // left as the channel has it.
            if (filters.size() > 1) {
                for (const Filter &f : filters)
                    plan->report << prefix + tr("%1: %2 sections that make none of the unit's crossover types: not imported")
                                                 .arg(lineText(f.line), highPass ? tr("high-pass") : tr("low-pass"));
                return;
            }
            // One second-order section: the type whose Q is nearest, at the
            // file's frequency.
            const Filter &f = filters[0];
            // Example: Q 0.55 is 0.05 from Linkwitz-Riley, 0.027 from Bessel and 0.157 from
            // Butterworth, so it is taken as Bessel; a tie keeps the earlier entry, as the
            // comparison is strict.
            static const struct { int type; double q; } kTypes[] = {
                {Response::LinkwitzRiley, 0.5}, {Response::Bessel, 0.57735}, {Response::Butterworth, 0.70711}};
            int best = 0;
            for (int i = 1; i < 3; ++i)
                if (std::fabs(kTypes[i].q - f.q) < std::fabs(kTypes[best].q - f.q))
                    best = i;
            x = {kTypes[best].type, 2, f.freq};
            if (std::fabs(kTypes[best].q - f.q) > kReportedQDifference)
                plan->report << prefix + tr("%1: Q %2 taken as the nearest crossover type, Q %3")
                                             .arg(lineText(f.line), num(f.q), num(kTypes[best].q));
        }
        // A Bessel section sits away from the corner the unit names: say where it went.
        if (filters.size() == 1 && std::fabs(x.corner - filters[0].freq) > 0.5)
            plan->report << prefix + tr("%1: Q %2 at %3 Hz is a Bessel crossover with its corner at %4 Hz")
                                         .arg(lineText(filters[0].line), num(filters[0].q), num(filters[0].freq), num(std::round(x.corner)));
        // Clamping comes after the corner is derived, so a cascade whose corner falls outside the
        // unit's range is still placed, at the nearest limit; these reports name the first
        // section's line.
        const Limited corner = limit(x.corner, ParamLimits::kFreqMin, ParamLimits::kFreqMax);
        if (corner.changed)
            plan->report << prefix + tr("%1: %2 frequency %3 Hz limited to %4 Hz")
                                         .arg(lineText(filters[0].line), highPass ? tr("high-pass") : tr("low-pass"),
                                              num(x.corner), num(corner.value));
        const int slot = highPass ? DataManager::kHighPassBand : DataManager::kLowPassBand;
        EqBand b = defaults.band(ch, slot);
        // The slot's enable field carries the slope, the order capped at kSlopeMax, and its Q
        // field carries the crossover type as kCrossoverTypeStep steps above kCrossoverBaseQ.
        b.enable = float(std::min(x.order, ParamLimits::kSlopeMax));
        b.freq = float(std::lround(corner.value));
        b.q = float(DataManager::kCrossoverBaseQ + DataManager::kCrossoverTypeStep * x.type);
        if (std::fabs(double(b.freq) - corner.value) > kReportedHzDifference)
            plan->report << prefix + tr("%1: %2 frequency %3 Hz set as %4 Hz: the unit sets whole hertz")
                                         .arg(lineText(filters[0].line), highPass ? tr("high-pass") : tr("low-pass"),
                                              num(corner.value), num(b.freq));

        CrossoverChange change;
        change.channel = ch;
        change.highPass = highPass;
        // A slot whose enable is 0 has no crossover now, and its text is "off".
        const bool hasOne = model.bandEnable(ch, slot) != 0.0;
        change.current = hasOne ? crossoverText(model.bandEnable(ch, slot), model.bandQ(ch, slot), model.bandFreq(ch, slot))
                                : tr("off");
        change.next = crossoverText(b.enable, b.q, b.freq);
        const int type = model.speakerType(ch);
        const double protective = SpeakerTypes::row(type).highPassFreq;
        // Only a high-pass on a tweeter type is checked against the speaker type's protective
        // frequency; a low-pass never is.
        const bool belowProtective = highPass && isTweeter(type) && double(b.freq) < protective;
        const int key = crossoverKey(ch, highPass);
        // A choice the caller made for this channel and side wins; otherwise the crossover is
        // taken when options.crossovers asks for all, or when the slot is empty and the corner is
        // not below a tweeter's protective frequency.
        if (options.crossoverChoice.contains(key))
            change.taken = options.crossoverChoice.value(key);
        else
            change.taken = options.crossovers || (!hasOne && !belowProtective);
        QStringList lines;
        for (const Filter &f : filters)
            lines << QString::number(f.line);
        const QString where = filters.size() == 1 ? lineText(filters[0].line) : tr("lines %1").arg(lines.join(QStringLiteral(", ")));
        const QString side = highPass ? tr("high-pass") : tr("low-pass");
        if (change.taken) {
            set(cp, slot, b);
            plan->report << prefix + (hasOne ? tr("%1: %2 %3 replaces %4").arg(where, side, change.next, change.current)
                                             : tr("%1: %2 %3 set (the channel had none)").arg(where, side, change.next));
        } else if (belowProtective && !hasOne) {
            plan->report << prefix + tr("%1: %2 %3 not taken: below the tweeter's protective %4 Hz (take it with the crossovers option)")
                                         .arg(where, side, change.next, num(protective));
        } else {
            plan->report << prefix + tr("%1: %2 %3 not taken: the channel keeps its %4 (take it with the crossovers option)")
                                         .arg(where, side, change.next, change.current);
        }
        // The change is recorded whether taken or not, so the caller can list the crossovers and
        // choose per channel and side.
        plan->crossovers.append(change);
    }

    static bool isTweeter(int type)
    {
        // FL/FR/RL/RR TW and the centre's high speaker.
        return type == 3 || type == 4 || type == 10 || type == 11 || type == 12;
    }

    // Joins the type name from the Q field, 6 dB per octave per order and the frequency: a
    // fourth-order section at 2500 Hz ends in "24 2.5 kHz", one at 80 Hz in "80 Hz".
    static QString crossoverText(double slopeIndex, double q, double freq)
    {
        static const char *const kTypes[] = {"BW", "BE", "LR"};
        const int order = Response::crossoverOrder(slopeIndex);
        const QString hz = freq >= 1000.0 ? tr("%1 kHz").arg(QString::number(freq / 1000.0, 'g', 4))
                                          : tr("%1 Hz").arg(QString::number(freq, 'g', 6));
        return QStringLiteral("%1%2 %3").arg(QLatin1String(kTypes[Response::crossoverDisplayType(q)])).arg(order * 6).arg(hz);
    }
};

} // namespace

// Two keys per channel, even for the high-pass and odd for the low-pass: the low-pass of CH3
// (index 2) has key 5. options.crossoverChoice is looked up by this key.
int crossoverKey(int channel, bool highPass)
{
    return channel * 2 + (highPass ? 0 : 1);
}

// Reads from the current crossover to the one the file brings, with the channel shown 1-based.
QString CrossoverChange::text() const
{
    return QCoreApplication::translate("FilterImport", "CH%1 %2: %3 \u2192 %4")
        .arg(channel + 1)
        .arg(highPass ? QCoreApplication::translate("FilterImport", "high-pass")
                      : QCoreApplication::translate("FilterImport", "low-pass"),
             current, next);
}

namespace {

// Speaker type codes that stand for each of the names files use.
bool speakerTypesOf(const QString &name, QVector<int> *types)
{
    // Names match without case; SL and SR are known but list no type, so they end in "no channel's
    // speaker type is SL" instead of "names no channel".
    static const struct { const char *name; QVector<int> types; } kNames[] = {
        {"L", {1, 3, 5, 7}},     {"R", {2, 4, 6, 8}},     {"C", {9, 10}},        {"SUB", {17, 18}},
        {"RL", {11, 13, 15}},    {"RR", {12, 14, 16}},    {"SL", {}},            {"SR", {}},
    };
    for (const auto &entry : kNames) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            *types = entry.types;
            return true;
        }
    }
    return false;
}

// Where a "Channel:" name goes: the map, a number, else the one channel
// whose speaker type fits.
int resolveName(const QString &name, const FilterFile::Contents &file, const DataManager &model, const Options &options,
                QString *why, QVector<int> *candidates)
{
    // The tries go in this order: the caller's map, a channel number, a Copy: name, a speaker
    // name; the first that applies decides, even when it fails.
    const int outputs = DspSession::outputCount();
    const QString key = name.toUpper();
    // The name is looked up upper-cased, so a map entry must be keyed upper-case to match; a map
    // target outside the unit's outputs sends the name nowhere.
    if (options.map.contains(key)) {
        const int ch = options.map.value(key);
        if (ch < 0 || ch >= outputs)
            *why = file.copied.contains(name, Qt::CaseInsensitive)
                       ? tr("%1 is made by Copy:, and the unit has no such channel").arg(name)
                       : tr("it is set to go nowhere");
        return ch >= 0 && ch < outputs ? ch : -1;
    }
    bool isNumber = false;
    const int n = name.toInt(&isNumber);
    // Numbers are 1-based: "3" goes to channel index 2, while "0" or a number past the outputs is
    // refused.
    if (isNumber) {
        if (n >= 1 && n <= outputs)
            return n - 1;
        *why = tr("the unit has no channel %1").arg(name);
        return -1;
    }
    if (file.copied.contains(name, Qt::CaseInsensitive)) {
        *why = tr("%1 is made by Copy:, and the unit has no such channel").arg(name);
        return -1;
    }
    QVector<int> types;
    if (!speakerTypesOf(name, &types)) {
        *why = tr("%1 names no channel of the unit").arg(name);
        return -1;
    }
    QVector<int> found;
    for (int ch = 0; ch < outputs; ++ch)
        if (types.contains(model.speakerType(ch)))
            found.append(ch);
    // Exactly one channel of a fitting speaker type is needed; with several, they go back as
    // candidates, which plan() uses to suggest a map.
    if (found.size() == 1)
        return found.first();
    if (candidates)
        *candidates = found;
    *why = found.isEmpty() ? tr("no channel's speaker type is %1").arg(name)
                           : tr("several channels' speaker types are %1").arg(name);
    return -1;
}

// A block name of a speaker that the channel's speaker type is not.
QString contradiction(const QString &name, int line, int ch, const DataManager &model)
{
    QVector<int> types;
    const int type = model.speakerType(ch);
    // Nothing is said for a name that is not a speaker name, for a channel of type 0, or for a
    // type the name covers.
    if (!speakerTypesOf(name, &types) || type == 0 || types.contains(type))
        return QString();
    return tr("line %1: Channel %2 goes into CH%3, whose speaker type is %4")
        .arg(line)
        .arg(name)
        .arg(ch + 1)
        .arg(QCoreApplication::translate("CHSettingWidget", SpeakerTypes::name(type)));
}

// Example: {0, 6} gives "CH1, CH7".
QString channelList(const QVector<int> &channels)
{
    QStringList out;
    for (int ch : channels)
        out << QStringLiteral("CH%1").arg(ch + 1);
    return out.join(QStringLiteral(", "));
}

} // namespace

// Resolves a name as if from a file with no Copy: lines and with default-constructed Options, so
// the unit's channel numbers and speaker types decide.
int channelOfName(const QString &name, const DataManager &model, QString *why)
{
    return resolveName(name, FilterFile::Contents(), model, Options(), why, nullptr);
}

// Lists each distinct name of a block that has filters or a preamp once, with the line of its
// first such block and where it resolves; block 0 and "all" name no channel and are left out.
QVector<BlockName> blockNames(const FilterFile::Contents &file, const DataManager &model)
{
    // Filters whose block index is out of range are not counted.
    QVector<int> filterCount(file.blocks.size(), 0);
    for (const FilterFile::Filter &f : file.filters)
        if (f.block >= 0 && f.block < filterCount.size())
            ++filterCount[f.block];
    QVector<BlockName> out;
    QStringList seen;
    for (int b = 1; b < file.blocks.size(); ++b) {
        if (filterCount[b] == 0 && !file.blocks[b].hasPreamp)
            continue;
        for (const QString &name : file.blocks[b].channels) {
            if (name.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0 || seen.contains(name.toUpper()))
                continue;
            seen << name.toUpper();
            BlockName n;
            n.name = name;
            n.line = file.blocks[b].line;
            n.channel = resolveName(name, file, model, Options(), &n.why, &n.candidates);
            out << n;
        }
    }
    return out;
}

// Either fails with p.error set and ok false, or returns ok with one ChannelPlan per channel
// planned; channel is an output index or kAllChannels.
Plan plan(const FilterFile::Contents &file, const DataManager &model, int channel, const Options &options)
{
    Plan p;
    const int outputs = DspSession::outputCount();
    if (channel != kAllChannels && (channel < 0 || channel >= outputs)) {
        p.error = tr("The unit has no channel %1.").arg(channel + 1);
        return p;
    }
    // The file's own unused lines lead the report, in line order.
    for (const FilterFile::Unused &u : file.unused)
        p.report << FilterFile::describe(u);

    // Which blocks each channel takes. Block 0 (before any "Channel:") and
    // "Channel: all" are for every channel.
    QVector<QVector<int>> blocksOf(outputs);
    // named marks channels that some block names explicitly; a block that reaches a channel only
    // as block 0 or through "all" does not set it.
    QVector<bool> named(outputs, false);
    QVector<int> blocksWithFilters;
    QVector<int> filterCount(file.blocks.size(), 0);
    for (const FilterFile::Filter &f : file.filters)
        if (f.block >= 0 && f.block < filterCount.size())
            ++filterCount[f.block];
    QStringList names;          // every block name with filters, as written
    QStringList ambiguous;      // "Channel: L (line 3) fits CH1, CH7"
    QStringList example;        // "L=1"
    QVector<int> namedBlocks;
    for (int b = 0; b < file.blocks.size(); ++b) {
        const FilterFile::Block &block = file.blocks[b];
        // A block counts as used when it has filters or a preamp; blocks that only name channels
        // raise no error.
        if (filterCount[b] > 0 || block.hasPreamp)
            blocksWithFilters.append(b);
        if (b == 0) {
            for (int ch = 0; ch < outputs; ++ch)
                blocksOf[ch].append(b);
            continue;
        }
        const bool used = filterCount[b] > 0 || block.hasPreamp;
        for (const QString &name : block.channels) {
            if (name.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
                for (int ch = 0; ch < outputs; ++ch)
                    blocksOf[ch].append(b);
                continue;
            }
            if (used && !names.contains(name, Qt::CaseInsensitive))
                names << name;
            QString why;
            QVector<int> candidates;
            const int ch = resolveName(name, file, model, options, &why, &candidates);
            if (ch < 0) {
                // Names that go nowhere are reported, or collected as ambiguous, only when all
                // channels are imported and the block is used; for one channel they are passed
                // over.
                if (channel == kAllChannels && used) {
                    if (candidates.size() > 1) {
                        ambiguous << tr("Channel: %1 (line %2) fits %3").arg(name).arg(block.line).arg(channelList(candidates));
                        example << QStringLiteral("%1=%2").arg(name).arg(candidates.first() + 1);
                    } else {
                        p.report << tr("line %1: Channel %2: %3: not imported").arg(block.line).arg(name, why);
                    }
                }
                continue;
            }
            // Two names of one block can reach the same channel ("Channel: L 1" with L on CH1);
            // this keeps the block once in that channel's list.
            if (blocksOf[ch].isEmpty() || blocksOf[ch].last() != b)
                blocksOf[ch].append(b);
            named[ch] = true;
            if (!namedBlocks.contains(b))
                namedBlocks.append(b);
            const QString against = contradiction(name, block.line, ch, model);
            if (!against.isEmpty() && used && (channel == kAllChannels || channel == ch))
                p.report << against;
        }
    }
    // Every map key must be the name of a used block; an unmatched key ends the plan with an error
    // and an empty report.
    for (auto it = options.map.begin(); it != options.map.end(); ++it) {
        if (!names.contains(it.key(), Qt::CaseInsensitive)) {
            p.error = tr("The map names %1, but no Channel: line with filters does; the file's blocks: %2.")
                          .arg(it.key(), names.isEmpty() ? tr("none") : names.join(QStringLiteral(", ")));
            p.report.clear();
            return p;
        }
    }

    Planner planner(file, model, options, &p);
    if (!options.block.isEmpty()) {
        // Block 0 is always taken with the named blocks, so a list still of size one means the
        // name matched no block.
        QVector<int> blocks{0};
        QString name;
        for (int b = 1; b < file.blocks.size(); ++b) {
            for (const QString &n : file.blocks[b].channels) {
                if (n.compare(options.block, Qt::CaseInsensitive) != 0)
                    continue;
                if (!blocks.contains(b))
                    blocks.append(b);
                name = n;
                const QString against = contradiction(n, file.blocks[b].line, channel, model);
                if (!against.isEmpty())
                    p.report << against;
            }
        }
        if (blocks.size() == 1) {
            p.error = tr("The file has no Channel: %1 block; its blocks: %2.")
                          .arg(options.block, names.isEmpty() ? tr("none") : names.join(QStringLiteral(", ")));
            return p;
        }
        planner.channel(channel, blocks);
    } else if (channel == kAllChannels) {
        // Any ambiguous name stops the whole import, with a --map example that sends each name to
        // its first candidate.
        if (!ambiguous.isEmpty()) {
            p.error = tr("The speaker types do not tell where the file's blocks go: %1. Say where each goes, as in --map %2.")
                          .arg(ambiguous.join(QStringLiteral("; ")), example.join(QLatin1Char(',')));
            return p;
        }
        // A channel is planned only when its blocks hold filters; a preamp alone does not plan it.
        for (int ch = 0; ch < outputs; ++ch) {
            bool any = false;
            for (int b : blocksOf[ch])
                any = any || filterCount[b] > 0;
            if (any)
                planner.channel(ch, blocksOf[ch]);
        }
    } else if (named[channel] || blocksWithFilters.size() <= 1 || file.blocks.size() == 1) {
        // One channel named, or a file for one channel: into the channel asked for.
        QVector<int> blocks = blocksOf[channel];
        // The channel is not named, so the file is taken as one for any channel: every block goes
        // into it, and blocks with filters that name other speakers are reported.
        if (!named[channel]) {
            blocks.clear();
            for (int b = 0; b < file.blocks.size(); ++b) {
                blocks.append(b);
                if (b > 0 && filterCount[b] > 0)
                    for (const QString &n : file.blocks[b].channels) {
                        const QString against = contradiction(n, file.blocks[b].line, channel, model);
                        if (!against.isEmpty())
                            p.report << against;
                    }
            }
        }
        planner.channel(channel, blocks);
    } else {
        p.error = tr("The file holds filters for %1 and none named for CH%2: pick one with --block NAME, or import all "
                     "with --map NAME=CH,...")
                      .arg(names.join(QStringLiteral(", ")))
                      .arg(channel + 1);
        return p;
    }
    // A plan whose channels write no band at all is refused, and its channel plans are dropped.
    bool anything = false;
    for (const ChannelPlan &cp : qAsConst(p.channels))
        anything = anything || !cp.bands.isEmpty();
    if (!anything) {
        p.error = tr("The file holds no filter for the channels asked for.");
        p.channels.clear();
        return p;
    }
    // A linked channel's partners keep their filters: an import is for the
    // channel named, not an edit to spread.
    QList<int> linked;
    // Linked partners are only reported; they get no plan of their own.
    for (const OutputChannel *c : model.linkedSet())
        linked.append(c->index());
    if (linked.size() > 1) {
        for (const ChannelPlan &cp : qAsConst(p.channels)) {
            if (!linked.contains(cp.channel))
                continue;
            QStringList partners;
            for (int k : qAsConst(linked))
                if (k != cp.channel)
                    partners << QStringLiteral("CH%1").arg(k + 1);
            p.report << tr("CH%1 is linked with %2: the filters go to CH%1 only").arg(cp.channel + 1).arg(partners.join(QStringLiteral(", ")));
        }
    }
    p.ok = true;
    return p;
}

} // namespace FilterImport
