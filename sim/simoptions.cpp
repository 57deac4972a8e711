/*
 * Parses the virtual unit's command-line options into SimOptions, checks them, writes their help
 * and applies them to a VirtualUnit. Callers pass each option through read(), which validates its
 * value and adds list options to earlier ones, then call check() once all are read.
 * setUpVirtualUnit then configures and attaches the unit and starts its PlugSchedule, and
 * saveVirtualUnitState writes the state back at the end. Numbers are read and printed in the C
 * locale, and every error is a single line left in *error.
 */
#include "sim/simoptions.h"

#include <QFileInfo>
#include <limits>
#include <QLocale>
#include <cmath>

#include "sim/microphone.h"
#include "sim/plugschedule.h"
#include "sim/virtualunit.h"

namespace {

// Placed between the limits in range messages, as in 0…60000 ms.
const QString kEllipsis = QStringLiteral("\u2026");

QString num(double v)
{
    // Ten significant digits in the C locale, so 0.5 prints as 0.5 and 600000 prints without an
    // exponent.
    return QLocale::c().toString(v, 'g', 10);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Numbers read as dsplink reads every other number: a dot as the decimal
// mark, whatever the locale.
bool number(const QString &text, const QString &what, double &out, QString *error)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // The text is trimmed first, so " 5 " reads 5; any value that converts but is not finite is
    // refused as well.
    if (!ok || !std::isfinite(v)) {
        *error = QStringLiteral("%1 %2 is not a number").arg(what, quoted(text));
        return false;
    }
    out = v;
    return true;
}

bool numberIn(const QString &text, const QString &what, double lo, double hi, const QString &unit, double &out,
              QString *error)
{
    double v = 0;
    if (!number(text, what, v, error))
        return false;
    // Both limits are inclusive; for example, --sim-mic-spread 25 fails with "--sim-mic-spread 25
    // is out of range 0…20 dB".
    if (v < lo || v > hi) {
        *error = QStringLiteral("%1 %2 is out of range %3%4%5%6").arg(what, text, num(lo), kEllipsis, num(hi), unit);
        return false;
    }
    out = v;
    return true;
}

bool wholeIn(const QString &text, const QString &what, int lo, int hi, const QString &unit, int &out, QString *error)
{
    double v = 0;
    if (!number(text, what, v, error))
        return false;
    // The text is parsed as a double first, so "1e3" reads 1000 and "2.5" is not whole; the 1e9
    // cap keeps the later int conversion in range whatever the limits.
    if (v != std::floor(v) || std::fabs(v) > 1e9) {
        *error = QStringLiteral("%1 %2 is not a whole number").arg(what, text);
        return false;
    }
    if (v < lo || v > hi) {
        *error = QStringLiteral("%1 %2 is out of range %3%4%5%6").arg(what, text, num(lo), kEllipsis, num(hi), unit);
        return false;
    }
    out = int(v);
    return true;
}

bool packetNumber(const QString &text, int &out)
{
    bool ok = false;
    out = text.trimmed().toInt(&ok);
    return ok && out >= 1;
}

bool packetList(const QString &text, const QString &option, QList<int> &out, QString *error)
{
    // Numbers add to those from earlier uses of the option, and duplicates are dropped, keeping
    // first-seen order; an empty part, as from a trailing comma, fails.
    for (const QString &part : text.split(QLatin1Char(','))) {
        int n = 0;
        if (!packetNumber(part, n)) {
            *error = QStringLiteral("--%1: %2 is not a packet number (counted from 1)").arg(option, quoted(part));
            return false;
        }
        if (!out.contains(n))
            out << n;
    }
    return true;
}

// "N:MS,N:MS": a later delay for the same packet replaces the earlier one.
bool lateList(const QString &text, QList<QPair<int, int>> &out, QString *error)
{
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QStringList fields = part.split(QLatin1Char(':'));
        int n = 0;
        bool msOk = false;
        // ms is -1 and msOk is false unless the part has exactly one colon, so every malformed
        // part falls into the single check below; "3" and "3:1:2" fail, while "3:250" gives packet
        // 3 at 250 ms.
        const int ms = fields.size() == 2 ? fields.at(1).trimmed().toInt(&msOk) : -1;
        if (fields.size() != 2 || !packetNumber(fields.at(0), n) || !msOk || ms < 0
            || ms > SimOptions::kMaxLatencyMs) {
            *error = QStringLiteral("--sim-late: %1 is not N:MS (a packet number counted from 1, "
                                    "a delay of 0%2%3 ms)")
                         .arg(quoted(part), kEllipsis)
                         .arg(SimOptions::kMaxLatencyMs);
            return false;
        }
        // Entries persist across repeated uses of the option, so "2:100" followed by "2:300"
        // leaves packet 2 at 300 ms in its first place.
        auto same = std::find_if(out.begin(), out.end(), [n](const QPair<int, int> &p) { return p.first == n; });
        if (same != out.end())
            same->second = ms;
        else
            out.append({ n, ms });
    }
    return true;
}

bool plugTime(const QString &text, const QString &option, QList<int> &out, QString *error)
{
    double seconds = 0;
    if (!numberIn(text, QStringLiteral("--") + option, 0, SimOptions::kMaxPlugSeconds, QStringLiteral(" s"), seconds,
                  error))
        return false;
    // Seconds are rounded to the nearest millisecond: 1.5 gives 1500 and 0.0004 gives 0; a time
    // given twice is kept once.
    const int ms = int(std::lround(seconds * 1000.0));
    if (!out.contains(ms))
        out << ms;
    return true;
}

// Kept in the order of loaderFaultNames(): setUpVirtualUnit indexes this array by a name's
// position there, so both must change together.
const VirtualUnit::LoaderFault kLoaderFaults[] = {
    VirtualUnit::LoaderFault::NeverReturns, VirtualUnit::LoaderFault::StopsAnswering,
    VirtualUnit::LoaderFault::WrongChecksum, VirtualUnit::LoaderFault::PulledOut,
};

} // namespace

QStringList SimOptions::optionNames()
{
    // Names without dashes; isOption() and read() accept only these.
    return { QStringLiteral("simulate"),      QStringLiteral("sim-state"),        QStringLiteral("sim-latency"),
             QStringLiteral("sim-drop"),      QStringLiteral("sim-corrupt"),      QStringLiteral("sim-late"),
             QStringLiteral("sim-loader-delay"), QStringLiteral("sim-loader-fault"), QStringLiteral("sim-plug-at"),
             QStringLiteral("sim-unplug-at"), QStringLiteral("sim-access"), QStringLiteral("sim-silent-from"),
             QStringLiteral("sim-cabin"), QStringLiteral("sim-mic-spread") };
}

bool SimOptions::isOption(const QString &name)
{
    return optionNames().contains(name);
}

bool SimOptions::needsValue(const QString &name)
{
    // Only --simulate may come without a value.
    return isOption(name) && name != QLatin1String("simulate");
}

QStringList SimOptions::loaderFaultNames()
{
    return { QStringLiteral("never-returns"), QStringLiteral("stops-answering"), QStringLiteral("wrong-checksum"),
             QStringLiteral("pulled-out") };
}

bool SimOptions::read(const QString &name, bool hasValue, const QString &value, QString *error)
{
    // --simulate is turned on even when its model id is then refused.
    if (name == QLatin1String("simulate")) {
        simulate = true;
        if (!hasValue)
            return true;
        QString hex = value;
        // An optional 0x or 0X prefix is stripped, so "0x8cedab01" and "8CEDAB01" give the same
        // id; a bare "0x" leaves nothing and is refused, and at most 8 hex digits always fit a
        // quint32.
        if (hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            hex = hex.mid(2);
        bool ok = false;
        const quint32 id = hex.toUInt(&ok, 16);
        if (!ok || hex.isEmpty() || hex.size() > 8) {
            *error = QStringLiteral("model id %1 is not a hexadecimal number of up to 8 digits").arg(quoted(value));
            return false;
        }
        modelId = id;
        return true;
    }
    if (!isOption(name)) {
        *error = QStringLiteral("unknown option --%1").arg(name);
        return false;
    }
    // An empty value counts as missing.
    if (!hasValue || value.isEmpty()) {
        *error = QStringLiteral("option --%1 needs a value").arg(name);
        return false;
    }
    const QString ms = QStringLiteral(" ms");
    if (name == QLatin1String("sim-state")) {
        // Not checked here: setUpVirtualUnit loads the file only if it exists, and saving creates
        // it.
        stateFile = value;
        return true;
    }
    if (name == QLatin1String("sim-latency"))
        return wholeIn(value, QStringLiteral("--sim-latency"), 0, kMaxLatencyMs, ms, latencyMs, error);
    if (name == QLatin1String("sim-drop"))
        return packetList(value, name, drop, error);
    if (name == QLatin1String("sim-corrupt"))
        return packetList(value, name, corrupt, error);
    if (name == QLatin1String("sim-late"))
        return lateList(value, late, error);
    // Starts from 1, since 0 is kept for never silent.
    if (name == QLatin1String("sim-silent-from"))
        return wholeIn(value, QStringLiteral("--sim-silent-from"), 1, std::numeric_limits<int>::max(), QString(),
                       silentFrom, error);
    if (name == QLatin1String("sim-loader-delay"))
        return wholeIn(value, QStringLiteral("--sim-loader-delay"), 0, kMaxLoaderDelayMs, ms, loaderDelayMs, error);
    if (name == QLatin1String("sim-loader-fault")) {
        // Exact, case-sensitive match against the listed names.
        if (!loaderFaultNames().contains(value)) {
            *error = QStringLiteral("unknown loader fault %1 (one of %2)")
                         .arg(quoted(value), loaderFaultNames().join(QStringLiteral(", ")));
            return false;
        }
        loaderFault = value;
        return true;
    }
    if (name == QLatin1String("sim-access")) {
        if (value != QLatin1String("granted") && value != QLatin1String("denied")) {
            *error = QStringLiteral("--sim-access: %1 is neither granted nor denied").arg(quoted(value));
            return false;
        }
        accessDenied = value == QLatin1String("denied");
        return true;
    }
    if (name == QLatin1String("sim-cabin")) {
        // The folder is only stored; nothing here reads it.
        cabinFolder = value;
        return true;
    }
    if (name == QLatin1String("sim-mic-spread"))
        return numberIn(value, QStringLiteral("--sim-mic-spread"), 0, SimMicrophone::kMaxSpreadDb,
                        QStringLiteral(" dB"), micSpreadDb, error);
    if (name == QLatin1String("sim-plug-at"))
        return plugTime(value, name, plugAtMs, error);
    // Every other name was handled above and isOption passed, so only sim-unplug-at reaches here.
    return plugTime(value, name, unplugAtMs, error);
}

bool SimOptions::check(QString *error) const
{
    // Without --simulate, an option counts as given when its field differs from its default, and
    // any such option is refused.
    if (!simulate) {
        const std::pair<bool, const char *> given[] = {
            { !stateFile.isEmpty(), "sim-state" },   { latencyMs > 0, "sim-latency" },
            { !drop.isEmpty(), "sim-drop" },         { !corrupt.isEmpty(), "sim-corrupt" },
            { !late.isEmpty(), "sim-late" },         { loaderDelayMs >= 0, "sim-loader-delay" },
            { !loaderFault.isEmpty(), "sim-loader-fault" }, { !plugAtMs.isEmpty(), "sim-plug-at" },
            { !unplugAtMs.isEmpty(), "sim-unplug-at" }, { accessDenied, "sim-access" },
            { silentFrom > 0, "sim-silent-from" },
            { !cabinFolder.isEmpty(), "sim-cabin" },  { micSpreadDb > 0.0, "sim-mic-spread" },
        };
        for (const auto &option : given) {
            if (option.first) {
                *error = QStringLiteral("option --%1 only goes with --simulate").arg(QLatin1String(option.second));
                return false;
            }
        }
        return true;
    }
    // A time in both lists is refused whether it was written as 2 or 2.0, since both become 2000
    // ms before this check.
    for (int ms : plugAtMs) {
        if (unplugAtMs.contains(ms)) {
            *error = QStringLiteral("--sim-plug-at and --sim-unplug-at both name %1 s").arg(num(ms / 1000.0));
            return false;
        }
    }
    return true;
}

bool SimOptions::pluggedAtStart() const
{
    // The unit starts unplugged only when the earliest event plugs it in; with no schedule, or
    // with an unplug first, it starts plugged in.
    const QList<PlugSchedule::Event> events = PlugSchedule::events(plugAtMs, unplugAtMs);
    return events.isEmpty() || !events.first().plugIn;
}

QString SimOptions::helpText(int column)
{
    // Descriptions of at most 50 characters a line, so that both programs'
    // help fits 80 columns.
    const QList<QPair<QString, QString>> lines = {
        { QStringLiteral("--simulate[=MODELID]"),
          QStringLiteral("use the virtual unit (model id in hexadecimal,\ndefault 8CEDAB01)") },
        { QStringLiteral("--sim-state FILE"),
          QStringLiteral("load the virtual unit's state from FILE,\nsave it on exit") },
        { QStringLiteral("--sim-latency MS"), QStringLiteral("reply delay of the virtual unit") },
        { QStringLiteral("--sim-drop N,M,..."),
          QStringLiteral("the virtual unit does not answer these packets\n(counted from 1)") },
        { QStringLiteral("--sim-corrupt N,M,..."), QStringLiteral("the virtual unit answers these packets corrupted") },
        { QStringLiteral("--sim-late N:MS,..."),
          QStringLiteral("the reply to packet N comes MS ms late; the\nreplies after it wait for it") },
        { QStringLiteral("--sim-silent-from N"),
          QStringLiteral("the virtual unit answers no packet from the Nth\non (counted from 1)") },
        { QStringLiteral("--sim-loader-delay MS"),
          QStringLiteral("how long the virtual unit stays off the bus\nwhen it restarts") },
        { QStringLiteral("--sim-loader-fault F"),
          QStringLiteral("the virtual unit's upgrade loader fails:\nnever-returns, stops-answering, wrong-checksum\n"
                         "or pulled-out") },
        { QStringLiteral("--sim-plug-at SECONDS"),
          QStringLiteral("plug the virtual unit in this long after start\n(repeatable; when this comes first, the unit\n"
                         "is not there at start)") },
        { QStringLiteral("--sim-unplug-at SECONDS"),
          QStringLiteral("pull the virtual unit out this long after start\n(repeatable)") },
        { QStringLiteral("--sim-access granted|denied"),
          QStringLiteral("denied: the virtual unit is plugged in, but this\nuser may not open it (as without the udev rule)") },
        { QStringLiteral("--sim-cabin DIR"),
          QStringLiteral("the car the virtual unit's microphone sits in\n(default: the car shipped with the program)") },
        { QStringLiteral("--sim-mic-spread DB"),
          QStringLiteral("the virtual microphone moves about: up to DB\nmore or less per band and reading") },
    };
    QString text;
    const QString indent(column, QLatin1Char(' '));
    for (const auto &line : lines) {
        QString head = QStringLiteral("  ") + line.first;
        // Heads that leave two spaces before column are padded to it; longer ones get their own
        // line, and the description starts on the next line at column. With column 30, "
        // --sim-latency MS" (18 characters) is padded, while "  --sim-access granted|denied" (29)
        // breaks.
        head = head.size() + 2 <= column ? head.leftJustified(column) : head + QLatin1Char('\n') + indent;
        QString description = line.second;
        // Continuation lines of a description also line up at column.
        description.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
        text += head + description + QLatin1Char('\n');
    }
    return text;
}

bool setUpVirtualUnit(VirtualUnit &unit, const SimOptions &options, QString *problem)
{
    // A missing state file is not an error: the unit keeps its own state, and the file is written
    // on save. Loading comes before the settings below so that they apply on top of it.
    if (!options.stateFile.isEmpty() && QFileInfo::exists(options.stateFile)) {
        QString why;
        if (!unit.loadState(options.stateFile, &why)) {
            *problem =
                QStringLiteral("cannot load the virtual unit's state from %1: %2").arg(options.stateFile, why);
            return false;
        }
    }
    unit.setReplyLatencyMs(options.latencyMs);
    unit.dropReplies(options.drop);
    unit.corruptReplies(options.corrupt);
    QHash<int, int> late;
    for (const auto &entry : options.late)
        late.insert(entry.first, entry.second);
    unit.delayReplies(late);
    unit.setSilentFrom(options.silentFrom);
    // -1 leaves the unit's own loader delay.
    if (options.loaderDelayMs >= 0)
        unit.setLoaderDelayMs(options.loaderDelayMs);
    // indexOf gives -1 for an empty name, which sets no fault.
    const int fault = SimOptions::loaderFaultNames().indexOf(options.loaderFault);
    if (fault >= 0)
        unit.setLoaderFault(kLoaderFaults[fault]);
    unit.setAccessDenied(options.accessDenied);
    unit.setMicSpread(options.micSpreadDb);
    // Attached in the state the schedule starts from, before the schedule begins counting.
    unit.attach(options.pluggedAtStart());
    const QList<PlugSchedule::Event> events = PlugSchedule::events(options.plugAtMs, options.unplugAtMs);
    // The schedule's constructor parents it to the unit, which owns it from then on, and its
    // timing starts at construction.
    if (!events.isEmpty())
        new PlugSchedule(unit, events);
    return true;
}

bool saveVirtualUnitState(const VirtualUnit &unit, const SimOptions &options, QString *problem)
{
    // Nothing to save without --sim-state.
    if (options.stateFile.isEmpty())
        return true;
    QString why;
    if (unit.saveState(options.stateFile, &why))
        return true;
    *problem = QStringLiteral("cannot save the virtual unit's state to %1: %2").arg(options.stateFile, why);
    return false;
}
