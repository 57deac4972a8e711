/*
 * Turns the dsplink argument list into a Request, or into the first error found. Parser::run works
 * in stages. readOptions splits the words into positional ones, command options kept in a
 * name-to-value map, simulation options and global options. The simulation options are then
 * checked as a whole. Then, unless a version was asked for, the words are read as a help request
 * or dispatched by the command word to a per-command parser. Each per-command parser first limits
 * the allowed command options with onlyWith, then checks the word count and the values. fail keeps
 * only the first message, so later checks cannot hide the cause.
 */
#include "cli/commandline.h"

#include "model/autotune.h"

#include "cli/helptexts.h"
#include "cli/valuepath.h"
#include "model/settingnames.h"

#include <QLocale>
#include <QMap>
#include <cmath>

namespace Cli {

namespace {

// The upper bound of --wait, one hour; in milliseconds (3600000) it still fits an int.
constexpr int kMaxWaitSeconds = 3600;

// Used between the bounds of a range, so range(1, 10) reads 1…10.
const QString kEllipsis = QStringLiteral("\u2026");

QString num(double v)
{
    // Uses the C locale so messages always show a point as the decimal separator. 'g' with 10
    // digits prints 20000 as 20000 and 0.5 as 0.5, with no trailing zeros.
    return QLocale::c().toString(v, 'g', 10);
}

QString range(double lo, double hi)
{
    return num(lo) + kEllipsis + num(hi);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Options that only some commands use; they take a value unless listed in
// kLocalFlags.
const QStringList kLocalOptions = {"json", "freq", "gain", "q", "on", "off", "slope", "type", "from", "to", "points", "remote", "force",
                                   "eq", "crossover", "delay", "all", "geq", "preamp", "dry-run", "format", "seconds", "sum",
                                   "port", "lan", "crossovers", "map", "block", "solo", "out",
                                   "target", "steps", "boost-max", "link"};
// Flags are stored in the option map with an empty value, so only their presence counts. Every
// name here must also be in kLocalOptions to be recognised at all.
const QStringList kLocalFlags = {"json", "on", "off", "remote", "force", "eq", "crossover", "delay", "all",
                                 "geq", "preamp", "dry-run", "sum", "lan", "crossovers"};

// Reads the command line step by step; the first problem found ends it.
class Parser
{
public:
    // The argument list is held by reference, so it must outlive the parser; parseCommandLine
    // builds and runs the parser within one expression.
    explicit Parser(const QStringList &args) : args(args) {}
    ParseResult run();

private:
    bool fail(const QString &text)
    {
        // Only the first message is kept and a later failure does not replace it. The function
        // always returns false, which lets callers write return fail(...) or ok || fail(problem).
        if (error.isEmpty())
            error = printable(text);
        return false;
    }
    // The message is one line whatever the arguments it quotes hold.
    static QString printable(const QString &text);

    bool readOptions();
    bool checkSimulation();
    bool takeValue(const QString &name, bool hasInline, const QString &inlineValue, int &i, QString &value);
    bool globalOption(const QString &name, bool hasValue, const QString &value);
    bool parseCommand();
    bool parseSet();
    bool parseBandOptions(bool crossover);
    bool parseScene();
    bool parseResponse();
    bool parseCopy();
    bool parseHelp();
    bool parseFilters();
    bool parseRta();
    bool parseServe();
    bool parseBackups();
    bool parsePredict();
    bool parseAutotune();
    // The CH=FILE arguments after the command, each channel once.
    bool channelFiles(const QString &usage, QList<int> &channels, QStringList &files);
    bool parseGrid(double &from, double &to, int &points);
    bool onlyWith(const QStringList &allowed, const QString &where);
    bool argCount(int count, const QString &usage);
    // A file or folder named on the command line; an empty name is refused.
    bool pathArg(const QString &text, const QString &what, QString &out);

    bool number(const QString &text, const QString &what, double &out);
    bool wholeNumber(const QString &text, const QString &what, int &out);
    bool numberIn(const QString &text, const QString &what, double lo, double hi, const QString &unit, double &out);
    bool wholeIn(const QString &text, const QString &what, int lo, int hi, const QString &unit, int &out);
    bool channel(const QString &text, int &out);
    bool slot(const QString &text, int &out);
    bool onOff(const QString &text, bool &out);

    const QStringList &args;
    // The words that are not options, in order; the command word comes first.
    QStringList positional;
    Request request;
    QString error;
    // Command option name to value, each name at most once; flags map to an empty string.
    QMap<QString, QString> local;
};

QString Parser::printable(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Control characters and Unicode line and paragraph separators become \x escapes of at
        // least two hex digits. A newline becomes \x0a and U+2028 becomes \x2028.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

ParseResult Parser::run()
{
    ParseResult result;
    // A version request skips both help and command parsing, so `-V set` succeeds without reading
    // set. Help comes before the command, so `--help set` never parses set's arguments.
    if (readOptions() && checkSimulation() && (request.options.version || parseHelp() || parseCommand()))
        result.ok = true;
    // Copied even on success, when it is empty.
    result.error = error;
    result.request = request;
    return result;
}

// Makes one pass over the words. After -- every word is positional, even one that starts with a
// dash. Each option is routed in turn to the command options, the simulation options or the global
// options.
bool Parser::readOptions()
{
    bool onlyPositional = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (onlyPositional) {
            positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            onlyPositional = true;
            continue;
        }
        if (arg == QLatin1String("-h")) {
            request.options.help = true;
            continue;
        }
        if (arg == QLatin1String("-V")) {
            request.options.version = true;
            continue;
        }
        if (arg.startsWith(QLatin1String("--"))) {
            const int eq = arg.indexOf(QLatin1Char('='));
            // For --freq=100, eq is 6, so the name is mid(2, 4), which gives freq, and the inline
            // value is 100. For --json, eq is -1 and the rest of the word is the name.
            const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
            const bool hasInline = eq >= 0;
            const QString inlineValue = hasInline ? arg.mid(eq + 1) : QString();
            if (kLocalOptions.contains(name)) {
                QString value;
                if (kLocalFlags.contains(name)) {
                    if (hasInline)
                        return fail(QStringLiteral("option --%1 takes no value").arg(name));
                } else if (!takeValue(name, hasInline, inlineValue, i, value)) {
                    return false;
                }
                // Repeats are refused even for flags, so --json --json is an error.
                if (local.contains(name))
                    return fail(QStringLiteral("option --%1 is given twice").arg(name));
                local.insert(name, value);
                continue;
            }
            if (SimOptions::isOption(name)) {
                QString value = inlineValue;
                // A simulation option takes the next word only if it needs a value. Otherwise only
                // an inline value is passed on, and hasValue tells read whether one was given.
                if (SimOptions::needsValue(name) && !takeValue(name, hasInline, inlineValue, i, value))
                    return false;
                QString problem;
                if (!request.options.sim.read(name, hasInline || SimOptions::needsValue(name), value, &problem))
                    return fail(problem);
                continue;
            }
            // Only trace and wait are global options that take a value; help, version, yes and
            // no-backup are flags, checked in globalOption.
            static const QStringList valued = {"trace", "wait"};
            QString value;
            if (valued.contains(name) && !takeValue(name, hasInline, inlineValue, i, value))
                return false;
            if (!globalOption(name, hasInline || valued.contains(name), hasInline ? inlineValue : value))
                return false;
            continue;
        }
        // "-3" is a value (a level in dB), "-x" an option nobody knows.
        if (arg.size() > 1 && arg.at(0) == QLatin1Char('-') && !arg.at(1).isDigit() && arg.at(1) != QLatin1Char('.'))
            return fail(QStringLiteral("unknown option %1").arg(arg));
        positional << arg;
    }
    return true;
}

bool Parser::checkSimulation()
{
    QString problem;
    // Runs after all options are read, so the check sees every simulation option together.
    return request.options.sim.check(&problem) || fail(problem);
}

bool Parser::takeValue(const QString &name, bool hasInline, const QString &inlineValue, int &i, QString &value)
{
    if (hasInline) {
        value = inlineValue;
    } else {
        if (i + 1 >= args.size())
            return fail(QStringLiteral("option --%1 needs a value").arg(name));
        // The next word is taken as the value whatever it looks like, and i moves past it. So
        // --gain -3 gives -3, and readOptions does not see that word again.
        value = args.at(++i);
    }
    // An empty value is refused both inline (--target=) and as a separate empty word.
    if (value.isEmpty())
        return fail(QStringLiteral("option --%1 needs a value").arg(name));
    return true;
}

bool Parser::globalOption(const QString &name, bool hasValue, const QString &value)
{
    Options &o = request.options;
    static const QStringList flags = {"help", "version", "yes", "no-backup"};
    // For flags, hasValue is true only when an inline value was given, as in --yes=1.
    if (flags.contains(name) && hasValue)
        return fail(QStringLiteral("option --%1 takes no value").arg(name));
    if (name == QLatin1String("help")) {
        o.help = true;
    } else if (name == QLatin1String("version")) {
        o.version = true;
    } else if (name == QLatin1String("yes")) {
        o.yes = true;
    } else if (name == QLatin1String("no-backup")) {
        o.noBackup = true;
    } else if (name == QLatin1String("trace")) {
        o.traceFile = value;
    } else if (name == QLatin1String("wait")) {
        double seconds = 0;
        if (!numberIn(value, QStringLiteral("--wait"), 0, kMaxWaitSeconds, QStringLiteral(" s"), seconds))
            return false;
        // Seconds become rounded milliseconds: 1.2345 gives 1234.5 and lround, which rounds halves
        // away from zero, gives 1235.
        o.waitMs = int(std::lround(seconds * 1000.0));
    } else {
        return fail(QStringLiteral("unknown option --%1").arg(name));
    }
    return true;
}

bool Parser::number(const QString &text, const QString &what, double &out)
{
    bool ok = false;
    // Parsed in the C locale after trimming, so 1.5 is accepted and 1,5 is refused whatever the
    // user's locale; non-finite results are refused as well.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return fail(QStringLiteral("%1 %2 is not a number").arg(what, quoted(text)));
    out = v;
    return true;
}

bool Parser::wholeNumber(const QString &text, const QString &what, int &out)
{
    double v = 0;
    if (!number(text, what, v))
        return false;
    // 2.0 is accepted as 2, 2.5 is refused, and values beyond 1e9 in size are refused so the int
    // conversion stays in range.
    if (v != std::floor(v) || std::fabs(v) > 1e9)
        return fail(QStringLiteral("%1 %2 is not a whole number").arg(what, text));
    out = int(v);
    return true;
}

bool Parser::numberIn(const QString &text, const QString &what, double lo, double hi, const QString &unit, double &out)
{
    double v = 0;
    if (!number(text, what, v))
        return false;
    if (v < lo || v > hi)
        return fail(QStringLiteral("%1 %2 is out of range %3%4").arg(what, text, range(lo, hi), unit));
    out = v;
    return true;
}

bool Parser::wholeIn(const QString &text, const QString &what, int lo, int hi, const QString &unit, int &out)
{
    int v = 0;
    if (!wholeNumber(text, what, v))
        return false;
    if (v < lo || v > hi)
        return fail(QStringLiteral("%1 %2 is out of range %3%4").arg(what, text, range(lo, hi), unit));
    out = v;
    return true;
}

bool Parser::channel(const QString &text, int &out)
{
    QString t = text;
    // Accepts ch3, CH3 or 3, all giving the index 2; the range check is on the 1-based number.
    if (t.startsWith(QLatin1String("ch"), Qt::CaseInsensitive))
        t = t.mid(2);
    int n = 0;
    if (!wholeIn(t, QStringLiteral("channel"), 1, kMaxChannels, QString(), n))
        return false;
    out = n - 1;
    return true;
}

bool Parser::slot(const QString &text, int &out)
{
    int n = 0;
    // Slots are numbered from 1 on the command line and from 0 in the request.
    if (!wholeIn(text, QStringLiteral("slot"), 1, kSlotCount, QString(), n))
        return false;
    out = n - 1;
    return true;
}

bool Parser::onOff(const QString &text, bool &out)
{
    // The match is case-sensitive, so ON is refused.
    if (text == QLatin1String("on")) {
        out = true;
    } else if (text == QLatin1String("off")) {
        out = false;
    } else {
        return fail(QStringLiteral("expected on or off, not %1").arg(quoted(text)));
    }
    return true;
}

bool Parser::argCount(int count, const QString &usage)
{
    // The count includes the command word itself, so `info` alone is 1 and `dump FILE` is 2.
    if (positional.size() != count)
        return fail(QStringLiteral("usage: dsplink %1").arg(usage));
    return true;
}

bool Parser::pathArg(const QString &text, const QString &what, QString &out)
{
    if (text.isEmpty())
        return fail(QStringLiteral("the %1 name is empty").arg(what));
    out = text;
    return true;
}

bool Parser::onlyWith(const QStringList &allowed, const QString &where)
{
    // Every command option given must be in the allowed list. The map iterates in key order, so
    // the alphabetically first stray option is the one reported.
    for (auto it = local.cbegin(); it != local.cend(); ++it) {
        if (!allowed.contains(it.key()))
            return fail(QStringLiteral("option --%1 does not go with %2").arg(it.key(), where));
    }
    return true;
}

// True when help was asked for: --help or -h anywhere, or the command
// `help`; the command named then is the topic.
bool Parser::parseHelp()
{
    Options &o = request.options;
    // Both `help set` and `--help set` give the topic set. With the flag, the topic is the first
    // positional word.
    const bool helpCommand = !positional.isEmpty() && positional.first() == QLatin1String("help");
    if (!o.help && !helpCommand)
        return false;
    if (helpCommand && positional.size() > 2) {
        // Set directly rather than through fail; no earlier error can exist here, because
        // readOptions and checkSimulation have succeeded.
        error = QStringLiteral("usage: dsplink help [COMMAND]");
        return false;
    }
    o.help = true;
    // value() returns an empty topic when the word is missing, which means the general help.
    o.helpTopic = positional.value(helpCommand ? 1 : 0);
    if (!o.helpTopic.isEmpty() && !Help::find(o.helpTopic)) {
        error = printable(QStringLiteral("unknown command %1 (try dsplink --help)").arg(quoted(o.helpTopic)));
        return false;
    }
    return true;
}

bool Parser::parseCommand()
{
    // A failed help request must not be read as a command.
    if (!error.isEmpty())
        return false;
    if (positional.isEmpty())
        return fail(QStringLiteral("no command given (try dsplink --help)"));
    const QString cmd = positional.first();
    if (cmd == QLatin1String("info")) {
        request.command = Command::Info;
        // The JSON flag is set before the option check; on failure the request is discarded
        // anyway.
        request.options.json = local.contains(QStringLiteral("json"));
        return onlyWith({QStringLiteral("json")}, cmd) && argCount(1, QStringLiteral("info [--json]"));
    }
    if (cmd == QLatin1String("dump")) {
        request.command = Command::Dump;
        if (!onlyWith({}, cmd) || !argCount(2, QStringLiteral("dump FILE")))
            return false;
        return pathArg(positional.at(1), QStringLiteral("file"), request.dumpFile);
    }
    if (cmd == QLatin1String("restore")) {
        request.command = Command::Restore;
        if (!onlyWith({}, cmd) || !argCount(2, QStringLiteral("restore FILE [--yes]")))
            return false;
        return pathArg(positional.at(1), QStringLiteral("file"), request.restoreFile);
    }
    if (cmd == QLatin1String("show")) {
        request.command = Command::Show;
        request.options.json = local.contains(QStringLiteral("json"));
        if (!onlyWith({QStringLiteral("json")}, cmd))
            return false;
        // An optional channel: `show 3` shows one channel and `show` shows all.
        if (positional.size() == 2)
            return channel(positional.at(1), request.showChannel);
        return argCount(1, QStringLiteral("show [CH] [--json]"));
    }
    if (cmd == QLatin1String("get")) {
        request.command = Command::Get;
        if (!onlyWith({}, cmd) || !argCount(2, QStringLiteral("get NAME")))
            return false;
        QString problem;
        // The value-path reader reports its own problem, which becomes the error.
        return readValuePath(positional.at(1), &request.getPath, &problem) || fail(problem);
    }
    if (cmd == QLatin1String("response")) {
        request.command = Command::Response;
        return parseResponse();
    }
    if (cmd == QLatin1String("set")) {
        request.command = Command::Set;
        return parseSet();
    }
    if (cmd == QLatin1String("copy")) {
        request.command = Command::Copy;
        return parseCopy();
    }
    if (cmd == QLatin1String("scene")) {
        request.command = Command::Scene;
        const bool import = positional.size() >= 2 && positional.at(1) == QLatin1String("import");
        request.scene.force = local.contains(QStringLiteral("force"));
        // Only `scene import` accepts --force; every other scene action accepts no command
        // options.
        return onlyWith(import ? QStringList{QStringLiteral("force")} : QStringList{}, import ? QStringLiteral("scene import") : cmd)
            && parseScene();
    }
    if (cmd == QLatin1String("factory-reset")) {
        request.command = Command::FactoryReset;
        return onlyWith({}, cmd) && argCount(1, QStringLiteral("factory-reset [--yes]"));
    }
    if (cmd == QLatin1String("upgrade")) {
        request.command = Command::Upgrade;
        if (!onlyWith({QStringLiteral("remote")}, cmd) || !argCount(2, QStringLiteral("upgrade FILE [--remote] [--yes]")))
            return false;
        request.upgradeRemote = local.contains(QStringLiteral("remote"));
        return pathArg(positional.at(1), QStringLiteral("file"), request.upgradeFile);
    }
    if (cmd == QLatin1String("filters")) {
        request.command = Command::Filters;
        return parseFilters();
    }
    if (cmd == QLatin1String("rta")) {
        request.command = Command::Rta;
        return parseRta();
    }
    if (cmd == QLatin1String("serve")) {
        request.command = Command::Serve;
        return parseServe();
    }
    if (cmd == QLatin1String("diff")) {
        request.command = Command::Diff;
        request.options.json = local.contains(QStringLiteral("json"));
        return onlyWith({QStringLiteral("json")}, cmd) && argCount(3, QStringLiteral("diff A B [--json]"))
            && pathArg(positional.at(1), QStringLiteral("tune"), request.diffFrom)
            && pathArg(positional.at(2), QStringLiteral("tune"), request.diffTo);
    }
    if (cmd == QLatin1String("backups")) {
        request.command = Command::Backups;
        return parseBackups();
    }
    if (cmd == QLatin1String("predict")) {
        request.command = Command::Predict;
        return parsePredict();
    }
    if (cmd == QLatin1String("autotune")) {
        request.command = Command::Autotune;
        return parseAutotune();
    }
    return fail(QStringLiteral("unknown command %1 (try dsplink --help)").arg(quoted(cmd)));
}

bool Parser::parseSet()
{
    SetRequest &s = request.set;
    if (positional.size() < 2)
        return fail(QStringLiteral("usage: dsplink set WHAT ... (try dsplink --help)"));
    const QString what = positional.at(1);
    const QString where = QStringLiteral("set ") + what;
    const bool filter = what == QLatin1String("highpass") || what == QLatin1String("lowpass");
    // Settings a link spreads over linked channels.
    const bool linkable = what == QLatin1String("volume") || what == QLatin1String("mute")
                          || what == QLatin1String("delay") || what == QLatin1String("phase");
    // band, highpass and lowpass check their options later against their own lists. The four
    // linkable settings accept only --link, and the rest accept nothing.
    if (what != QLatin1String("band") && !filter
        && !onlyWith(linkable ? QStringList{QStringLiteral("link")} : QStringList{}, where))
        return false;

    if (what == QLatin1String("main-volume")) {
        s.target = SetTarget::MainVolume;
        int db = 0;
        if (!argCount(3, QStringLiteral("set main-volume DB"))
            || !wholeIn(positional.at(2), QStringLiteral("main volume"), kMainVolumeMin, kMainVolumeMax, QStringLiteral(" dB"), db))
            return false;
        s.value = db;
        return true;
    }
    if (what == QLatin1String("main-mute")) {
        s.target = SetTarget::MainMute;
        return argCount(3, QStringLiteral("set main-mute on|off")) && onOff(positional.at(2), s.flag);
    }
    if (what == QLatin1String("source")) {
        s.target = SetTarget::Source;
        if (!argCount(3, QStringLiteral("set source high|low|bt|spdif|coax")))
            return false;
        // Compared in lowercase, so BT matches bt; the index is the source's position in
        // sourceNames().
        s.source = sourceNames().indexOf(positional.at(2).toLower());
        if (s.source < 0)
            return fail(QStringLiteral("unknown source %1 (one of %2)").arg(quoted(positional.at(2)), sourceNames().join(QStringLiteral(", "))));
        return true;
    }

    static const QMap<QString, SetTarget> perChannel = {
        {"volume", SetTarget::Volume}, {"mute", SetTarget::Mute}, {"delay", SetTarget::Delay},
        {"phase", SetTarget::Phase}, {"bypass", SetTarget::Bypass}, {"speaker", SetTarget::Speaker},
        {"route", SetTarget::Route}, {"band", SetTarget::Band}, {"highpass", SetTarget::HighPass},
        {"lowpass", SetTarget::LowPass}};
    if (!perChannel.contains(what))
        return fail(QStringLiteral("unknown setting %1 (one of main-volume, main-mute, volume, mute, delay, phase, "
                                   "bypass, source, speaker, route, band, highpass, lowpass)").arg(quoted(what)));
    s.target = perChannel.value(what);
    if (positional.size() < 3)
        return fail(QStringLiteral("set %1 needs a channel 1%2%3").arg(what, kEllipsis).arg(kMaxChannels));
    if (!channel(positional.at(2), s.channel))
        return false;
    if (local.contains(QStringLiteral("link"))) {
        // The list starts with the named channel, and repeats are dropped. On CH1, --link 2,3
        // gives indices 0, 1, 2, while --link 1 leaves one entry and is refused.
        s.linked = {s.channel};
        for (const QString &part : local.value(QStringLiteral("link")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            int k = 0;
            if (!channel(part, k))
                return false;
            if (!s.linked.contains(k))
                s.linked << k;
        }
        if (s.linked.size() < 2)
            return fail(QStringLiteral("--link needs channels other than CH%1").arg(s.channel + 1));
    }

    switch (s.target) {
    case SetTarget::Volume:
        return argCount(4, QStringLiteral("set volume CH DB"))
            && numberIn(positional.at(3), QStringLiteral("volume"), kVolumeMin, kVolumeMax, QStringLiteral(" dB"), s.value);
    case SetTarget::Mute:
        return argCount(4, QStringLiteral("set mute CH on|off")) && onOff(positional.at(3), s.flag);
    case SetTarget::Delay:
        return argCount(4, QStringLiteral("set delay CH MS"))
            && numberIn(positional.at(3), QStringLiteral("delay"), 0.0, kDelayMaxMs, QStringLiteral(" ms"), s.value);
    case SetTarget::Phase: {
        if (!argCount(4, QStringLiteral("set phase CH 0|180")))
            return false;
        int degrees = 0;
        if (!wholeNumber(positional.at(3), QStringLiteral("phase"), degrees))
            return false;
        if (degrees != 0 && degrees != 180)
            return fail(QStringLiteral("phase %1 is neither 0 nor 180").arg(positional.at(3)));
        s.value = degrees;
        return true;
    }
    case SetTarget::Bypass:
        return argCount(4, QStringLiteral("set bypass CH on|off")) && onOff(positional.at(3), s.flag);
    case SetTarget::Speaker:
        // A name with spaces may come quoted or as several words.
        if (positional.size() < 4)
            return fail(QStringLiteral("usage: dsplink set speaker CH NAME"));
        // Words after the channel are joined with spaces, so `set speaker 1 Front Left` gives
        // Front Left.
        s.speakerName = positional.mid(3).join(QLatin1Char(' '));
        return true;
    case SetTarget::Route: {
        if (positional.size() < 4)
            return fail(QStringLiteral("usage: dsplink set route CH INPUT,INPUT,... (or none)"));
        // Words are joined with commas, so `1 2` and `1,2` read alike. The input list is
        // deduplicated and sorted, so 3,1,3 gives indices 0 and 2. The word none leaves the list
        // empty.
        const QString list = positional.mid(3).join(QLatin1Char(','));
        if (list == QLatin1String("none"))
            return true;
        for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            int input = 0;
            if (!wholeIn(part, QStringLiteral("input"), 1, kMaxInputs, QString(), input))
                return false;
            if (!s.inputs.contains(input - 1))
                s.inputs << input - 1;
        }
        if (s.inputs.isEmpty())
            return fail(QStringLiteral("set route needs inputs, or none"));
        std::sort(s.inputs.begin(), s.inputs.end());
        return true;
    }
    case SetTarget::Band: {
        if (!argCount(4, QStringLiteral("set band CH BAND [--freq HZ] [--gain DB] [--q Q] [--on|--off]")))
            return false;
        int band = 0;
        if (!wholeIn(positional.at(3), QStringLiteral("band"), 1, kBandCount, QString(), band))
            return false;
        s.band = band - 1;
        return onlyWith({"freq", "gain", "q", "on", "off", "link"}, where) && parseBandOptions(false);
    }
    case SetTarget::HighPass:
    case SetTarget::LowPass:
        // The crossover filters are addressed through the band field, 31 for high-pass and 32 for
        // low-pass.
        s.band = s.target == SetTarget::HighPass ? 31 : 32;
        // The only word after the command is the channel; every setting comes from the options.
        return argCount(3, QStringLiteral("set %1 CH [--freq HZ] [--slope DB_PER_OCTAVE] [--type %2]")
                               .arg(what, filterTypeNames().join(QLatin1Char('|'))))
            && onlyWith({"freq", "slope", "type", "link"}, where) && parseBandOptions(true);
    default:
        return false;
    }
}

bool Parser::parseBandOptions(bool crossover)
{
    SetRequest &s = request.set;
    // At least one command option must be present; the allowed list was checked just before.
    if (local.isEmpty()) {
        return fail(crossover ? QStringLiteral("nothing to set: give --freq, --slope or --type")
                              : QStringLiteral("nothing to set: give --freq, --gain, --q, --on or --off"));
    }
    if (local.contains(QStringLiteral("freq"))) {
        int f = 0;
        if (!wholeIn(local.value(QStringLiteral("freq")), QStringLiteral("frequency"), kFreqMin, kFreqMax, QStringLiteral(" Hz"), f))
            return false;
        s.freq = f;
    }
    if (local.contains(QStringLiteral("gain"))) {
        double g = 0;
        if (!numberIn(local.value(QStringLiteral("gain")), QStringLiteral("gain"), kGainMin, kGainMax, QStringLiteral(" dB"), g))
            return false;
        s.gain = g;
    }
    if (local.contains(QStringLiteral("q"))) {
        double q = 0;
        if (!numberIn(local.value(QStringLiteral("q")), QStringLiteral("Q"), kQMin, kQMax, QString(), q))
            return false;
        s.q = q;
    }
    if (local.contains(QStringLiteral("on")) && local.contains(QStringLiteral("off")))
        return fail(QStringLiteral("--on and --off exclude each other"));
    if (local.contains(QStringLiteral("on")))
        s.enable = true;
    if (local.contains(QStringLiteral("off")))
        s.enable = false;
    if (local.contains(QStringLiteral("slope"))) {
        const QString text = local.value(QStringLiteral("slope"));
        int slope = 0;
        if (text == QLatin1String("off")) {
            slope = 0;
        } else if (!wholeIn(text, QStringLiteral("slope"), 0, kSlopeStep * kSlopeIndexMax, QStringLiteral(" dB per octave"), slope)) {
            return false;
        } else if (slope % kSlopeStep != 0) {
            return fail(QStringLiteral("slope %1 is not a multiple of %2 dB per octave (0 turns the filter off)").arg(text).arg(kSlopeStep));
        }
        s.slopeIndex = slope / kSlopeStep;
    }
    if (local.contains(QStringLiteral("type"))) {
        const QString text = local.value(QStringLiteral("type"));
        // Matched in lowercase; the index is the type's position in filterTypeNames().
        const int type = filterTypeNames().indexOf(text.toLower());
        if (type < 0)
            return fail(QStringLiteral("unknown filter type %1 (one of %2)").arg(quoted(text), filterTypeNames().join(QStringLiteral(", "))));
        s.filterType = type;
    }
    return true;
}

bool Parser::parseResponse()
{
    ResponseRequest &r = request.response;
    request.options.json = local.contains(QStringLiteral("json"));
    if (!onlyWith({"json", "from", "to", "points"}, QStringLiteral("response"))
        || !argCount(2, QStringLiteral("response CH [--from HZ] [--to HZ] [--points N] [--json]"))
        || !channel(positional.at(1), r.channel))
        return false;
    return parseGrid(r.from, r.to, r.points);
}

// --from, --to and --points, shared by response and predict.
bool Parser::parseGrid(double &from, double &to, int &points)
{
    const QString hz = QStringLiteral(" Hz");
    if (local.contains(QStringLiteral("from"))
        && !numberIn(local.value(QStringLiteral("from")), QStringLiteral("--from"), kResponseMinHz, kResponseMaxHz, hz, from))
        return false;
    if (local.contains(QStringLiteral("to"))
        && !numberIn(local.value(QStringLiteral("to")), QStringLiteral("--to"), kResponseMinHz, kResponseMaxHz, hz, to))
        return false;
    if (local.contains(QStringLiteral("points"))
        && !wholeIn(local.value(QStringLiteral("points")), QStringLiteral("--points"), 1, kResponseMaxPoints, QString(), points))
        return false;
    if (points > 1 && !(from < to))
        return fail(QStringLiteral("--from %1 Hz must lie below --to %2 Hz").arg(num(from), num(to)));
    return true;
}

bool Parser::parsePredict()
{
    PredictRequest &p = request.predict;
    const QString usage = QStringLiteral("predict CH=FILE [CH=FILE ...] [--sum] [--from HZ] [--to HZ] [--points N] [--json]");
    request.options.json = local.contains(QStringLiteral("json"));
    p.sum = local.contains(QStringLiteral("sum"));
    if (!onlyWith({"json", "from", "to", "points", "sum"}, QStringLiteral("predict")))
        return false;
    if (positional.size() < 2)
        return fail(QStringLiteral("usage: dsplink ") + usage);
    if (!channelFiles(usage, p.channels, p.files))
        return false;
    return parseGrid(p.from, p.to, p.points);
}

// Each argument is split at its first '=', so a file name may itself contain '='. Channels and
// files are appended in step, so index k of one matches index k of the other.
bool Parser::channelFiles(const QString &usage, QList<int> &channels, QStringList &files)
{
    for (int i = 1; i < positional.size(); ++i) {
        const QString &arg = positional.at(i);
        const int eq = arg.indexOf(QLatin1Char('='));
        // Refuses both a word with no '=' and one that starts with it (=file).
        if (eq <= 0)
            return fail(QStringLiteral("%1 is not CH=FILE (usage: dsplink %2)").arg(quoted(arg), usage));
        int ch = 0;
        QString path;
        if (!channel(arg.left(eq), ch) || !pathArg(arg.mid(eq + 1), QStringLiteral("file"), path))
            return false;
        if (channels.contains(ch))
            return fail(QStringLiteral("CH%1 is named twice").arg(ch + 1));
        channels.append(ch);
        files.append(path);
    }
    return true;
}

bool Parser::parseAutotune()
{
    AutotuneRequest &a = request.autotune;
    const QString usage = QStringLiteral(
        "autotune CH=FILE [CH=FILE ...] [--target car|flat|FILE] [--steps align,junctions,eq] [--boost-max DB] "
        "[--dry-run] [--json]");
    request.options.json = local.contains(QStringLiteral("json"));
    a.dryRun = local.contains(QStringLiteral("dry-run"));
    if (!onlyWith({"json", "dry-run", "target", "steps", "boost-max"}, QStringLiteral("autotune")))
        return false;
    if (positional.size() < 2)
        return fail(QStringLiteral("usage: dsplink ") + usage);
    if (!channelFiles(usage, a.channels, a.files))
        return false;
    if (local.contains(QStringLiteral("target"))
        && !pathArg(local.value(QStringLiteral("target")), QStringLiteral("target"), a.target))
        return false;
    if (local.contains(QStringLiteral("steps"))) {
        QString problem;
        a.steps = AutoTune::stepsFromText(local.value(QStringLiteral("steps")), &problem);
        // Zero means the steps text did not parse; the reader supplies the reason.
        if (a.steps == 0)
            return fail(QStringLiteral("--steps: %1").arg(problem));
    }
    if (local.contains(QStringLiteral("boost-max"))
        && !numberIn(local.value(QStringLiteral("boost-max")), QStringLiteral("--boost-max"), 0.0, 12.0,
                     QStringLiteral(" dB"), a.boostMaxDb))
        return false;
    return true;
}

bool Parser::parseCopy()
{
    CopyRequest &c = request.copy;
    const QString usage = QStringLiteral("copy CH CH...|mirror [--eq] [--crossover] [--delay] [--all]");
    if (!onlyWith({"eq", "crossover", "delay", "all"}, QStringLiteral("copy")))
        return false;
    if (positional.size() < 3)
        return fail(QStringLiteral("usage: dsplink %1").arg(usage));
    if (!channel(positional.at(1), c.from))
        return false;
    // The mirror form must be exactly `copy CH mirror`; otherwise every later word is a target
    // channel.
    if (positional.at(2) == QLatin1String("mirror")) {
        c.mirror = true;
        if (!argCount(3, usage))
            return false;
    } else {
        for (int i = 2; i < positional.size(); ++i) {
            int target = 0;
            if (!channel(positional.at(i), target))
                return false;
            if (target == c.from)
                return fail(QStringLiteral("channel %1 cannot be copied onto itself").arg(target + 1));
            if (c.to.contains(target))
                return fail(QStringLiteral("channel %1 is named twice").arg(target + 1));
            c.to << target;
        }
    }
    // No part named, or --all: everything.
    int parts = 0;
    if (local.contains(QStringLiteral("eq")))
        parts |= kCopyEq;
    if (local.contains(QStringLiteral("crossover")))
        parts |= kCopyCrossover;
    if (local.contains(QStringLiteral("delay")))
        parts |= kCopyDelay;
    // A mask of zero means no part was named, so --all and no option both copy everything.
    if (local.contains(QStringLiteral("all")) || parts == 0)
        parts = kCopyAll;
    c.parts = parts;
    return true;
}

bool Parser::parseFilters()
{
    FiltersRequest &f = request.filters;
    const QString importUsage = QStringLiteral("filters import CH|all FILE [--geq] [--preamp] [--crossovers] [--map NAME=CH,...] [--block NAME] [--dry-run]");
    const QString exportUsage = QStringLiteral("filters export CH|all FILE [--format apo|rew]");
    const QString action = positional.value(1);
    if (action == QLatin1String("import")) {
        // Import needs exactly `filters import CH|all FILE`; export uses the same word positions.
        if (!onlyWith({"geq", "preamp", "dry-run", "crossovers", "map", "block"}, QStringLiteral("filters import"))
            || !argCount(4, importUsage))
            return false;
        f.crossovers = local.contains(QStringLiteral("crossovers"));
        f.block = local.value(QStringLiteral("block"));
        if (local.contains(QStringLiteral("block")) && f.block.trimmed().isEmpty())
            return fail(QStringLiteral("--block needs the name of a Channel: block"));
        if (local.contains(QStringLiteral("map"))) {
            // "L=1,R=2,C=7": names as the file writes them; "none" goes nowhere.
            for (const QString &pair : local.value(QStringLiteral("map")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString name = pair.section(QLatin1Char('='), 0, 0).trimmed();
                const QString target = pair.section(QLatin1Char('='), 1).trimmed();
                if (!pair.contains(QLatin1Char('=')) || name.isEmpty())
                    return fail(QStringLiteral("--map takes NAME=CH pairs separated by commas, as in --map L=1,R=2"));
                int ch = -1;
                if (target.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0 && !channel(target, ch))
                    return false;
                f.map.insert(name.toUpper(), ch);
            }
            if (f.map.isEmpty())
                return fail(QStringLiteral("--map takes NAME=CH pairs separated by commas, as in --map L=1,R=2"));
        }
        f.geq = local.contains(QStringLiteral("geq"));
        f.preamp = local.contains(QStringLiteral("preamp"));
        f.dryRun = local.contains(QStringLiteral("dry-run"));
    } else if (action == QLatin1String("export")) {
        f.import = false;
        if (!onlyWith({"format"}, QStringLiteral("filters export")) || !argCount(4, exportUsage))
            return false;
        // The format defaults to apo when the option is absent.
        const QString format = local.value(QStringLiteral("format"), QStringLiteral("apo"));
        if (format != QLatin1String("apo") && format != QLatin1String("rew"))
            return fail(QStringLiteral("unknown format %1 (apo or rew)").arg(quoted(format)));
        f.rew = format == QLatin1String("rew");
    } else {
        return fail(QStringLiteral("usage: dsplink filters import|export ..."));
    }
    // all becomes kAllChannels; the checks below then decide which options may go with one channel
    // or with all.
    if (positional.at(2) == QLatin1String("all"))
        f.channel = kAllChannels;
    else if (!channel(positional.at(2), f.channel))
        return false;
    if (f.rew && f.channel == kAllChannels)
        return fail(QStringLiteral("--format rew takes one channel"));
    if (!f.block.isEmpty() && f.channel == kAllChannels)
        return fail(QStringLiteral("--block takes one channel; for all of them, use --map"));
    if (!f.map.isEmpty() && f.channel != kAllChannels)
        return fail(QStringLiteral("--map goes with filters import all; for one channel, use --block"));
    return pathArg(positional.at(3), QStringLiteral("file"), f.path);
}

bool Parser::parseRta()
{
    if (!onlyWith({"seconds", "json", "solo", "out"}, QStringLiteral("rta"))
        || !argCount(1, QStringLiteral("rta [--seconds N] [--json] [--solo CH[,CH...] [--out FILE]]")))
        return false;
    request.options.json = local.contains(QStringLiteral("json"));
    if (local.contains(QStringLiteral("solo"))) {
        // --solo writes a measurement file, so it cannot be combined with --json.
        if (request.options.json)
            return fail(QStringLiteral("--solo prints a measurement file, not JSON"));
        // Split without skipping empty parts, so 1,,2 yields an empty item, which the channel
        // check refuses.
        for (const QString &item : local.value(QStringLiteral("solo")).split(QLatin1Char(','))) {
            int ch = 0;
            if (!channel(item.trimmed(), ch))
                return false;
            if (!request.rta.solo.contains(ch))
                request.rta.solo << ch;
        }
    }
    if (local.contains(QStringLiteral("out"))) {
        if (request.rta.solo.isEmpty())
            return fail(QStringLiteral("--out goes with --solo"));
        if (!pathArg(local.value(QStringLiteral("out")), QStringLiteral("--out"), request.rta.out))
            return false;
    }
    // An absent --seconds keeps the request's default; 0 is within range.
    return !local.contains(QStringLiteral("seconds"))
        || numberIn(local.value(QStringLiteral("seconds")), QStringLiteral("--seconds"), 0, kRtaMaxSeconds,
                    QStringLiteral(" s"), request.rta.seconds);
}

bool Parser::parseServe()
{
    if (!onlyWith({"port", "lan"}, QStringLiteral("serve")) || !argCount(1, QStringLiteral("serve [--port N] [--lan]")))
        return false;
    request.serve.lan = local.contains(QStringLiteral("lan"));
    return !local.contains(QStringLiteral("port"))
        || wholeIn(local.value(QStringLiteral("port")), QStringLiteral("port"), 1, 65535, QString(), request.serve.port);
}

bool Parser::parseBackups()
{
    BackupsRequest &b = request.backups;
    const QString action = positional.value(1);
    // `backups` and `backups list` both list, hence the word count of 1 or 2.
    if (action.isEmpty() || action == QLatin1String("list")) {
        request.options.json = local.contains(QStringLiteral("json"));
        return onlyWith({QStringLiteral("json")}, QStringLiteral("backups"))
               && argCount(action.isEmpty() ? 1 : 2, QStringLiteral("backups [list] [--json]"));
    }
    if (action == QLatin1String("restore")) {
        b.action = BackupsAction::Restore;
        if (!onlyWith({}, QStringLiteral("backups restore")) || !argCount(3, QStringLiteral("backups restore ID [--yes]")))
            return false;
        // The id is taken as given; whether it exists is checked when the command runs.
        b.id = positional.at(2);
        return true;
    }
    if (action == QLatin1String("export")) {
        b.action = BackupsAction::Export;
        if (!onlyWith({}, QStringLiteral("backups export")) || !argCount(4, QStringLiteral("backups export ID DIR")))
            return false;
        b.id = positional.at(2);
        return pathArg(positional.at(3), QStringLiteral("folder"), b.folder);
    }
    return fail(QStringLiteral("usage: dsplink backups [list|restore|export] ..."));
}

bool Parser::parseScene()
{
    SceneRequest &s = request.scene;
    if (positional.size() < 2)
        return fail(QStringLiteral("usage: dsplink scene save|recall|delete|select|export|import ..."));
    const QString action = positional.at(1);
    static const QMap<QString, SceneAction> slotActions = {
        {"save", SceneAction::Save}, {"recall", SceneAction::Recall},
        {"delete", SceneAction::Delete}, {"select", SceneAction::Select}};
    if (slotActions.contains(action)) {
        s.action = slotActions.value(action);
        // save, recall, delete and select each take exactly one slot number.
        return argCount(3, QStringLiteral("scene %1 SLOT").arg(action)) && slot(positional.at(2), s.slot);
    }
    if (action == QLatin1String("export")) {
        s.action = SceneAction::Export;
        if (positional.size() >= 3 && positional.at(2) == QLatin1String("all")) {
            s.slot = kSlotAll;
            return argCount(4, QStringLiteral("scene export all DIR"))
                && pathArg(positional.at(3), QStringLiteral("folder"), s.path);
        }
        // Export takes the slot before the file, while import takes the file before the slot.
        // current and all are words in the slot position.
        if (!argCount(4, QStringLiteral("scene export SLOT|current FILE"))
            || !pathArg(positional.at(3), QStringLiteral("file"), s.path))
            return false;
        if (positional.at(2) == QLatin1String("current")) {
            s.slot = kSlotCurrent;
            return true;
        }
        return slot(positional.at(2), s.slot);
    }
    if (action == QLatin1String("import")) {
        s.action = SceneAction::Import;
        if (positional.size() >= 3 && positional.at(2) == QLatin1String("all")) {
            s.slot = kSlotAll;
            return argCount(4, QStringLiteral("scene import all DIR [--force]"))
                && pathArg(positional.at(3), QStringLiteral("folder"), s.path);
        }
        if (!argCount(4, QStringLiteral("scene import FILE SLOT|current [--force]"))
            || !pathArg(positional.at(2), QStringLiteral("file"), s.path))
            return false;
        if (positional.at(3) == QLatin1String("current")) {
            s.slot = kSlotCurrent;
            return true;
        }
        return slot(positional.at(3), s.slot);
    }
    return fail(QStringLiteral("unknown scene action %1 (one of save, recall, delete, select, export, import)").arg(quoted(action)));
}

} // namespace

ParseResult parseCommandLine(const QStringList &arguments)
{
    // The temporary parser lives until run returns, so its reference to the arguments stays valid.
    return Parser(arguments).run();
}

QStringList sourceNames()
{
    return SettingNames::sourceNames();
}

QStringList filterTypeNames()
{
    return SettingNames::filterTypeNames();
}

QString usageText()
{
    return Help::overview(SimOptions::helpText(25));
}

QString commandUsageText(const QString &command)
{
    const Help::CommandText *entry = Help::find(command);
    // An unknown command name falls back to the general usage text.
    return entry ? Help::commandHelp(*entry) : usageText();
}

} // namespace Cli
