/*
 * Turns one dotted setting name and its JSON value into a Change, then writes that Change into the
 * parameter model. checkChange parses the name with readPath and fills the path fields. It then
 * picks a check by path depth and leaf and stores the accepted value in one of number, flag, code,
 * text or bits, or writes a one-line problem instead. applyChange reads the same field back under
 * the same leaf names, so a Change should reach it only after checkChange returned true. Both
 * functions must spell each leaf alike: at channel and EQ level, a leaf applyChange does not know
 * has no effect.
 */
#include "model/settingchange.h"

#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/outputchannel.h"
#include "model/settingnames.h"
#include "model/speakertypes.h"
#include "unitdata/dspconfig.h"

#include <QJsonArray>

#include <cmath>

namespace {

// Placed between the ends of a range in messages, as "1…8".
const QString kChangeEllipsis = QStringLiteral("\u2026");

// Six significant digits keep messages short: a value held as 5.80000019 prints as "5.8".
QString changeNumber(double v)
{
    return QString::number(v, 'g', 6);
}

// Brings a speaker name to the spelling of the type table, so "fl-tw", " Fl_Tw " and "FL  TW" all
// become "FL TW" and the lookup ignores case, dashes, underscores and extra spaces.
QString changeSpeakerKey(const QString &name)
{
    QString n = name.trimmed().toUpper();
    n.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    return n.simplified();
}

} // namespace

namespace SettingNames {

// Checks one named value of a `set` as dsplink and the window limit it.
bool checkChange(const DataManager &model, const DevManager &devices, const QString &name, const QJsonValue &v,
                 Change *c, QString *problem, const QString &listHint)
{
    // readPath fills the steps with their canonical spelling, and every comparison below relies on
    // it, so "CH3.VOLUME" reaches the same branch as "ch3.volume".
    if (!readPath(name, &c->steps, problem, listHint))
        return false;
    c->name = pathName(c->steps);
    c->channel = pathChannel(c->steps);
    c->leaf = c->steps.last();
    const auto fail = [&](const QString &why) {
        *problem = why;
        return false;
    };
    // Accepts only JSON numbers within min…max inclusive, and only whole ones when asked; a main
    // volume of 3.5 fails as not whole before its range is looked at.
    const auto number = [&](const QString &what, double min, double max, const QString &unit, bool whole) {
        if (!v.isDouble())
            return fail(QStringLiteral("%1 needs a number").arg(c->name));
        const double x = v.toDouble();
        if (whole && x != std::floor(x))
            return fail(QStringLiteral("%1 %2 is not a whole number").arg(what, changeNumber(x)));
        if (!(x >= min && x <= max))
            return fail(QStringLiteral("%1 %2%3 is out of range %4%5%6%3 (as the window limits it); nothing was changed")
                            .arg(what, changeNumber(x), unit, changeNumber(min), kChangeEllipsis, changeNumber(max)));
        c->number = x;
        return true;
    };
    const auto boolean = [&] {
        if (!v.isBool())
            return fail(QStringLiteral("%1 needs true or false").arg(c->name));
        c->flag = v.toBool();
        return true;
    };
    // The index is taken before the type test, so a value that is not a string gives an empty text
    // and fails like an unknown word; matching is on lower case, so "BT" picks code 2.
    const auto oneOf = [&](const QStringList &names, const QString &given) {
        c->code = names.indexOf(given.toLower());
        if (!v.isString() || c->code < 0)
            return fail(QStringLiteral("%1 takes one of %2").arg(c->name, names.join(QStringLiteral(", "))));
        return true;
    };
    // A path without a channel is one of the three unit keys, so whatever is not mainVolume or
    // mainMute is source.
    if (c->channel < 0) {
        if (c->leaf == QLatin1String("mainVolume"))
            return number(QStringLiteral("main volume"), DataManager::kMainVolumeMin, DataManager::kMainVolumeMax, QStringLiteral(" dB"), true);
        if (c->leaf == QLatin1String("mainMute"))
            return boolean();
        return oneOf(sourceNames(), v.toString());
    }
    // readPath bounds channels only by kMaxChannels; here they are bounded by the connected unit's
    // outputs, so ch9 fails on a unit with 8.
    if (c->channel >= devices.outputCount())
        return fail(QStringLiteral("channel %1 is out of range 1%2%3 on this unit").arg(c->channel + 1).arg(kChangeEllipsis).arg(devices.outputCount()));
    // A bare channel, a band or a crossover filter is a group, and the message offers a leaf to
    // set: volume for "ch3", gain for "ch3.band5", frequency for "ch3.highPass".
    if (c->steps.size() == 1 || (c->steps.size() == 2 && (c->leaf.startsWith(QLatin1String("band")) || c->leaf == QLatin1String("highPass")
                                                          || c->leaf == QLatin1String("lowPass"))))
        return fail(QStringLiteral("%1 names a group; set its values one by one (as %1.%2)")
                        .arg(c->name, c->leaf == QLatin1String("highPass") || c->leaf == QLatin1String("lowPass") ? QStringLiteral("frequency")
                                      : c->steps.size() == 2 ? QStringLiteral("gain") : QStringLiteral("volume")));
    // readPath accepts these keys because the JSON documents carry them, but they only number the
    // item.
    if (c->leaf == QLatin1String("channel") || c->leaf == QLatin1String("band"))
        return fail(QStringLiteral("%1 is the number of the item and cannot be set").arg(c->name));
    // Two steps name a channel-level value; three steps name a band or crossover value, handled
    // after this block.
    if (c->steps.size() == 2) {
        if (c->leaf == QLatin1String("volume"))
            return number(QStringLiteral("volume"), DataManager::kChannelVolumeMin, DataManager::kChannelVolumeMax, QStringLiteral(" dB"), false);
        if (c->leaf == QLatin1String("mute") || c->leaf == QLatin1String("eqBypass"))
            return boolean();
        if (c->leaf == QLatin1String("delay"))
            return number(QStringLiteral("delay"), 0.0, 10.0, QStringLiteral(" ms"), false);
        // Only the two values 0 and 180 pass; 90 fails.
        if (c->leaf == QLatin1String("phase")) {
            if (!v.isDouble() || (v.toDouble() != 0.0 && v.toDouble() != 180.0))
                return fail(QStringLiteral("%1 is 0 or 180").arg(c->name));
            c->number = v.toDouble();
            return true;
        }
        if (c->leaf == QLatin1String("speaker")) {
            QStringList names;
            for (int code = 0; code < SpeakerTypes::kCount; ++code)
                names << QString::fromLatin1(SpeakerTypes::name(code));
            // Matched after normalising, so the stored code is the row's index in the speaker
            // table.
            c->code = names.indexOf(changeSpeakerKey(v.toString()));
            if (!v.isString() || c->code < 0)
                return fail(QStringLiteral("%1 takes one of %2").arg(c->name, names.join(QStringLiteral(", "))));
            return true;
        }
        if (c->leaf == QLatin1String("name")) {
            if (!v.isString() || v.toString().size() > 32)
                return fail(QStringLiteral("%1 needs a text of at most 32 characters").arg(c->name));
            c->text = v.toString();
            return true;
        }
        if (c->leaf == QLatin1String("inputs")) {
            // Sources 0 and 1 (high and low) offer all of the unit's inputs; every other source
            // offers two.
            const int count = model.source() <= 1 ? devices.inputCount() : 2;
            if (!v.isArray())
                return fail(QStringLiteral("%1 needs a list of inputs 1%2%3, as [1, 2]").arg(c->name, kChangeEllipsis).arg(count));
            // Each input sets one bit, so [1, 3] gives 0b101. A repeat sets the same bit again,
            // and an empty list leaves 0, which routes nothing. Since bits is only ORed, the
            // Change must start with bits 0.
            for (const QJsonValue &item : v.toArray()) {
                const double x = item.toDouble(-1);
                if (!item.isDouble() || x != std::floor(x) || x < 1 || x > count)
                    return fail(QStringLiteral("%1: input %2 is out of range 1%3%4 for source %5")
                                    .arg(c->name, item.isDouble() ? changeNumber(x) : QStringLiteral("?"), kChangeEllipsis)
                                    .arg(count).arg(sourceNames().value(model.source())));
                c->bits |= 1u << (int(x) - 1);
            }
            return true;
        }
        return fail(QStringLiteral("%1 cannot be set").arg(c->name));
    }
    // Band or crossover values.
    const QString &group = c->steps.at(1);
    // enabled and slope switch or shape the filter; the other leaves (frequency, gain, q, type)
    // are EQ values, which an EQ bypass holds fixed.
    const bool eqValue = c->leaf != QLatin1String("enabled") && c->leaf != QLatin1String("slope");
    if (eqValue && model.eqBypass(c->channel))
        return fail(QStringLiteral("channel %1 has its EQ bypassed, so its frequencies, gains and Q stay as they are "
                                   "(set ch%1.eqBypass false first)").arg(c->channel + 1));
    if (group.startsWith(QLatin1String("band"))) {
        // The group was read as "band1"…"band31", so this gives 0…30.
        c->band = group.mid(4).toInt() - 1;
        // In graphic mode gain is the only EQ value that may move; enabled still passes.
        if (eqValue && model.eqType() == DataManager::Graphic && c->leaf != QLatin1String("gain"))
            return fail(QStringLiteral("in graphic EQ mode the bands keep their frequencies and Q"));
        if (c->leaf == QLatin1String("enabled"))
            return boolean();
        if (c->leaf == QLatin1String("frequency"))
            return number(QStringLiteral("frequency"), model.freqMinimum(), model.freqMaximum(), QStringLiteral(" Hz"), true);
        if (c->leaf == QLatin1String("gain"))
            return number(QStringLiteral("gain"), model.gainMinimum(), model.gainMaximum(), QStringLiteral(" dB"), false);
        // The one band leaf left from readPath's list is q.
        return number(QStringLiteral("Q"), model.qMinimum(), model.qMaximum(), QString(), false);
    }
    // Only highPass or lowPass can remain as the group here.
    c->band = group == QLatin1String("highPass") ? DataManager::kHighPassBand : DataManager::kLowPassBand;
    if (c->leaf == QLatin1String("frequency"))
        return number(QStringLiteral("frequency"), model.freqMinimum(), model.freqMaximum(), QStringLiteral(" Hz"), true);
    if (c->leaf == QLatin1String("type"))
        return oneOf(filterTypeNames(), v.toString());
    // The remaining crossover leaf is slope: whole, within 0…48 (6 × 8), then a multiple of 6, so
    // 30 passes and 20 fails.
    if (!number(QStringLiteral("slope"), 0, kSlopeStep * kSlopeIndexMax, QStringLiteral(" dB per octave"), true))
        return false;
    if (int(c->number) % kSlopeStep != 0)
        return fail(QStringLiteral("slope %1 is not a multiple of %2 dB per octave (0 turns the filter off)")
                        .arg(changeNumber(c->number)).arg(kSlopeStep));
    return true;
}

// Each branch reads only the field that checkChange filled for that leaf.
void applyChange(DataManager &model, const Change &c)
{
    const int ch = c.channel;
    if (ch < 0) {
        // Truncated to whole dB and kept within the main volume limits, so a mute change writes
        // the volume back as a valid value.
        const int mainVolume = int(model.mainVolume());
        if (c.leaf == QLatin1String("mainVolume"))
            model.setMainVolume(int(c.number), model.mainOn());
        else if (c.leaf == QLatin1String("mainMute"))
            model.setMainVolume(qBound(DataManager::kMainVolumeMin, mainVolume, DataManager::kMainVolumeMax), !c.flag);
        else
            model.setSource(c.code);
        return;
    }
    // Mute and volume share one setter, so each change passes the other's current state along;
    // mute is the negation of the model's on flag.
    if (c.steps.size() == 2) {
        if (c.leaf == QLatin1String("volume"))
            model.setChannelVolume(ch, c.number, model.channelOn(ch));
        else if (c.leaf == QLatin1String("mute"))
            model.setChannelVolume(ch, model.channelVolume(ch), !c.flag);
        else if (c.leaf == QLatin1String("delay"))
            model.setChannelDelay(ch, c.number);
        else if (c.leaf == QLatin1String("phase"))
            model.setChannelPhase(ch, c.number);
        else if (c.leaf == QLatin1String("eqBypass"))
            model.setEqBypass(ch, c.flag);
        else if (c.leaf == QLatin1String("speaker"))
            model.setSpeakerType(ch, c.code, 0);
        else if (c.leaf == QLatin1String("name"))
            model.setChannelName(ch, c.text);
        else if (c.leaf == QLatin1String("inputs"))
            model.setRoutedInputs(ch, c.bits);
        return;
    }
    // EQ edits act on the selected channel and its linked set: for the
    // moment of the edit that is this channel alone, then the window's
    // selection comes back.
    OutputChannel *before = model.selectedChannel();
    const QList<OutputChannel *> linkedBefore = model.linkedSet();
    model.selectChannel(model.channel(ch));
    model.setLinkedSet({model.channel(ch)});
    // enabled writes 1 or 0 into the band's enable word; slope writes its index into the same
    // word, so 24 dB per octave gives 4.
    if (c.leaf == QLatin1String("enabled"))
        model.setBandEnable(c.band, c.flag ? 1.0 : 0.0);
    else if (c.leaf == QLatin1String("frequency"))
        model.setBandFreq(c.band, c.number);
    else if (c.leaf == QLatin1String("gain"))
        model.setBandGain(c.band, c.number);
    else if (c.leaf == QLatin1String("q"))
        model.setBandQ(c.band, c.number);
    else if (c.leaf == QLatin1String("type"))
        model.setBandQ(c.band, crossoverQ(c.code));
    else if (c.leaf == QLatin1String("slope"))
        model.setBandEnable(c.band, c.number / kSlopeStep);
    // With no selection before, the edited channel stays selected; the linked set is put back
    // either way.
    if (before)
        model.selectChannel(before);
    model.setLinkedSet(linkedBefore);
}

} // namespace SettingNames
