// dsplink's command line: every bad argument is refused with one line on
// standard error and exit status 2 before anything reaches the unit.
#include "support/dsplinkrun.h"

#include "appversion.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Run = DsplinkRun::Result;

// Passes no standard input, unlike the run(args, input) form the upgrade tests use.
Run runDsplink(const QStringList &args)
{
    return DsplinkRun::run(args);
}
} // namespace

// Drives dsplink as a child process and checks its command-line contract: the exit status, the
// text on standard error and standard output, and that no packet reaches the unit when the command
// line is refused.
class TestDsplinkUsage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refused_data();
    void refused();
    void faultsNeedTheVirtualUnit();
    void helpAndVersion();
    void helpOfOneCommand_data();
    void helpOfOneCommand();
    void exitStatusRule_data();
    void exitStatusRule();

private:
    QTemporaryDir dir;
};

void TestDsplinkUsage::initTestCase()
{
    if (DsplinkRun::program().isEmpty())
        QSKIP("dsplink is not built");
}

// Each row is a refused command line with a fragment of the expected message. refused adds
// --simulate and a trace, so a line that got past parsing would leave packets in the trace.
void TestDsplinkUsage::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    // Command and options.
    QTest::newRow("no command") << QStringList {} << "no command given";
    QTest::newRow("unknown command") << QStringList {"frobnicate"} << "unknown command \"frobnicate\"";
    QTest::newRow("unknown option") << QStringList {"--bogus", "info"} << "unknown option --bogus";
    QTest::newRow("unknown short option") << QStringList {"-x", "info"} << "unknown option -x";
    QTest::newRow("option without its value") << QStringList {"info", "--trace"} << "option --trace needs a value";
    // A flag given with = and a value is refused rather than having the value ignored.
    QTest::newRow("flag with a value") << QStringList {"--yes=1", "info"} << "option --yes takes no value";
    QTest::newRow("option of another command") << QStringList {"dump", "x.bin", "--json"} << "option --json does not go with dump";
    // A surplus argument is answered with the command's usage line.
    QTest::newRow("extra argument") << QStringList {"info", "now"} << "usage: dsplink info";
    QTest::newRow("dump without file") << QStringList {"dump"} << "usage: dsplink dump FILE";
    // The = form of --simulate carries a model id, which must be hexadecimal.
    QTest::newRow("bad model id") << QStringList {"--simulate=xyz", "info"} << "model id \"xyz\" is not a hexadecimal";
    QTest::newRow("drop packet 0") << QStringList {"--sim-drop", "3,0", "info"} << "--sim-drop: \"0\" is not a packet number";
    // With the = form a negative number reaches the range check instead of being taken for an
    // option.
    QTest::newRow("negative latency") << QStringList {"--sim-latency=-5", "info"} << "--sim-latency -5 is out of range 0…60000 ms";
    QTest::newRow("wait not a number") << QStringList {"--wait", "soon", "info"} << "--wait \"soon\" is not a number";
    // The line break is printed escaped as \x0a, which keeps the error to the single line that
    // refused counts.
    QTest::newRow("line break in an argument") << QStringList {"set", "mute", "1", "a\nb"} << "expected on or off, not \"a\\x0ab\"";

    // Slots.
    QTest::newRow("slot 11") << QStringList {"scene", "save", "11"} << "slot 11 is out of range 1…10";
    QTest::newRow("slot 0") << QStringList {"scene", "recall", "0"} << "slot 0 is out of range 1…10";
    QTest::newRow("slot not a number") << QStringList {"scene", "delete", "two"} << "slot \"two\" is not a number";
    QTest::newRow("export slot 12") << QStringList {"scene", "export", "12", "x.dspcfg"} << "slot 12 is out of range 1…10";
    // Here the slot follows the file, and -1 is read as a slot, not as an option.
    QTest::newRow("import slot -1") << QStringList {"scene", "import", "x.dspcfg", "-1"} << "slot -1 is out of range 1…10";
    QTest::newRow("import without slot") << QStringList {"scene", "import", "x.dspcfg"} << "usage: dsplink scene import FILE SLOT|current";
    // An empty file or folder name is refused with its own message rather than being looked up.
    QTest::newRow("export to an empty file name") << QStringList {"scene", "export", "1", ""} << "the file name is empty";
    QTest::newRow("import all from an empty folder name") << QStringList {"scene", "import", "all", ""} << "the folder name is empty";
    QTest::newRow("dump to an empty file name") << QStringList {"dump", ""} << "the file name is empty";
    QTest::newRow("unknown scene action") << QStringList {"scene", "copy", "1"} << "unknown scene action \"copy\"";
    QTest::newRow("upgrade without file") << QStringList {"upgrade", "--yes"} << "usage: dsplink upgrade FILE [--remote] [--yes]";
    QTest::newRow("upgrade with two files") << QStringList {"upgrade", "a.bin", "b.bin"} << "usage: dsplink upgrade FILE";
    QTest::newRow("remote without upgrade") << QStringList {"info", "--remote"} << "option --remote does not go with info";
    // This row has no --yes, yet the missing file ends it with status 2, so the file is checked
    // before any confirmation.
    QTest::newRow("upgrade of a missing file") << QStringList {"upgrade", "/nonexistent/KESTRIN-M_APP_V1.2.bin"} << "does not exist";
    QTest::newRow("unknown loader fault") << QStringList {"--sim-loader-fault", "late", "info"} << "unknown loader fault \"late\"";
    QTest::newRow("negative loader delay") << QStringList {"--sim-loader-delay=-1", "info"} << "--sim-loader-delay -1 is out of range 0…600000 ms";
    // Each --sim-late entry must be N:MS with N from 1; the message names the first entry that is
    // not, as 4:x in a list.
    QTest::newRow("late reply without its delay") << QStringList {"--sim-late", "3", "info"} << "--sim-late: \"3\" is not N:MS";
    QTest::newRow("late reply to packet 0") << QStringList {"--sim-late=0:10", "info"} << "--sim-late: \"0:10\" is not N:MS";
    QTest::newRow("late reply, bad second entry") << QStringList {"--sim-late", "3:10,4:x", "info"} << "--sim-late: \"4:x\" is not N:MS";
    QTest::newRow("late without its value") << QStringList {"info", "--sim-late"} << "option --sim-late needs a value";
    QTest::newRow("plug at a word") << QStringList {"--sim-plug-at", "soon", "info"} << "--sim-plug-at \"soon\" is not a number";
    QTest::newRow("unplug before start") << QStringList {"--sim-unplug-at=-1", "info"} << "--sim-unplug-at -1 is out of range 0…86400 s";
    // Naming the same moment for both events is refused.
    QTest::newRow("plug and unplug at once") << QStringList {"--sim-plug-at", "1.5", "--sim-unplug-at", "1.5", "info"}
                                             << "--sim-plug-at and --sim-unplug-at both name 1.5 s";

    // Channels, bands, inputs.
    QTest::newRow("channel 13") << QStringList {"set", "volume", "13", "0"} << "channel 13 is out of range 1…12";
    // These ranges are checked on the command line alone; exitStatusRule shows channel 9 refused
    // against a unit whose range is 1…8.
    QTest::newRow("channel 0") << QStringList {"set", "mute", "0", "on"} << "channel 0 is out of range 1…12";
    QTest::newRow("band 32") << QStringList {"set", "band", "1", "32", "--gain", "1"} << "band 32 is out of range 1…31";
    QTest::newRow("band 0") << QStringList {"set", "band", "1", "0", "--on"} << "band 0 is out of range 1…31";
    QTest::newRow("input 9") << QStringList {"set", "route", "1", "1,9"} << "input 9 is out of range 1…8";
    // A lone comma names no input and is refused with this message.
    QTest::newRow("route without inputs") << QStringList {"set", "route", "1", ","} << "set route needs inputs, or none";

    // Values.
    QTest::newRow("main volume 7") << QStringList {"set", "main-volume", "7"} << "main volume 7 is out of range -40…6 dB";
    QTest::newRow("main volume -41") << QStringList {"set", "main-volume", "-41"} << "main volume -41 is out of range -40…6 dB";
    // Main volume must be a whole number while channel volume takes fractions, so 6.1 fails only
    // on its range.
    QTest::newRow("main volume 2.5") << QStringList {"set", "main-volume", "2.5"} << "main volume 2.5 is not a whole number";
    QTest::newRow("volume 6.1") << QStringList {"set", "volume", "1", "6.1"} << "volume 6.1 is out of range -40…6 dB";
    // A comma is not read as a decimal point, so -1,5 is not a number.
    QTest::newRow("decimal comma") << QStringList {"set", "volume", "1", "-1,5"} << "volume \"-1,5\" is not a number";
    QTest::newRow("delay 10.5") << QStringList {"set", "delay", "2", "10.5"} << "delay 10.5 is out of range 0…10 ms";
    QTest::newRow("negative delay") << QStringList {"set", "delay", "2", "-0.1"} << "delay -0.1 is out of range 0…10 ms";
    QTest::newRow("phase 90") << QStringList {"set", "phase", "1", "90"} << "phase 90 is neither 0 nor 180";
    QTest::newRow("mute maybe") << QStringList {"set", "mute", "1", "maybe"} << "expected on or off, not \"maybe\"";
    QTest::newRow("unknown source") << QStringList {"set", "source", "usb"} << "unknown source \"usb\"";
    QTest::newRow("unknown setting") << QStringList {"set", "loudness", "1", "3"} << "unknown setting \"loudness\"";
    // A band command with none of --gain, --freq, --q, --on or --off has nothing to set.
    QTest::newRow("band without change") << QStringList {"set", "band", "1", "3"} << "nothing to set";
    QTest::newRow("gain 13") << QStringList {"set", "band", "1", "3", "--gain", "13"} << "gain 13 is out of range -18…12 dB";
    QTest::newRow("q 0.5") << QStringList {"set", "band", "1", "3", "--q=0.5"} << "Q 0.5 is out of range 0.7…9";
    QTest::newRow("freq 19") << QStringList {"set", "band", "1", "3", "--freq", "19"} << "frequency 19 is out of range 20…20000 Hz";
    QTest::newRow("freq not whole") << QStringList {"set", "band", "1", "3", "--freq", "100.5"} << "frequency 100.5 is not a whole number";
    QTest::newRow("on and off") << QStringList {"set", "band", "1", "3", "--on", "--off"} << "--on and --off exclude each other";
    // The slope must be a multiple of 6 and at most 48: 10 fails the first rule, and 54 passes it
    // but exceeds the range.
    QTest::newRow("slope 10") << QStringList {"set", "highpass", "1", "--slope", "10"} << "slope 10 is not a multiple of 6";
    QTest::newRow("slope 54") << QStringList {"set", "lowpass", "1", "--slope", "54"} << "slope 54 is out of range 0…48";
    QTest::newRow("unknown filter type") << QStringList {"set", "lowpass", "1", "--type", "chebyshev"} << "unknown filter type \"chebyshev\"";
    // Options are checked per command: --gain, valid on set band, is refused on set highpass.
    QTest::newRow("gain on a crossover") << QStringList {"set", "highpass", "1", "--gain", "3"} << "option --gain does not go with set highpass";
 
    // The copy command.
    QTest::newRow("copy without a target") << QStringList {"copy", "1"} << "usage: dsplink copy CH CH...|mirror";
    // Channel 2 appears both as the source and among the targets 3 and 2.
    QTest::newRow("copy onto itself") << QStringList {"copy", "2", "3", "2"} << "channel 2 cannot be copied onto itself";
    QTest::newRow("copy to channel 13") << QStringList {"copy", "1", "13"} << "channel 13 is out of range 1…12";
    QTest::newRow("copy from channel 0") << QStringList {"copy", "0", "2"} << "channel 0 is out of range 1…12";
    QTest::newRow("copy to a word") << QStringList {"copy", "1", "left"} << "channel \"left\" is not a number";
    // "ch2" is read as channel 2, so it repeats the target 2.
    QTest::newRow("copy target twice") << QStringList {"copy", "1", "2", "ch2"} << "channel 2 is named twice";
    // mirror stands alone as the target; with a channel beside it, the usage line is printed.
    QTest::newRow("mirror and a channel") << QStringList {"copy", "1", "mirror", "3"} << "usage: dsplink copy CH CH...|mirror";
    QTest::newRow("gain on copy") << QStringList {"copy", "1", "2", "--gain", "3"} << "option --gain does not go with copy";
    QTest::newRow("eq on set") << QStringList {"set", "volume", "1", "0", "--eq"} << "option --eq does not go with set volume";
    // --delay is a flag on copy and takes no value.
    QTest::newRow("delay with a value") << QStringList {"copy", "1", "2", "--delay=3"} << "option --delay takes no value";

    // The response command.
    QTest::newRow("response without channel") << QStringList {"response"} << "usage: dsplink response CH";
    QTest::newRow("response channel 13") << QStringList {"response", "13"} << "channel 13 is out of range 1…12";
    QTest::newRow("response no points") << QStringList {"response", "1", "--points", "0"} << "--points 0 is out of range 1…10000";
    QTest::newRow("response points not whole") << QStringList {"response", "1", "--points=2.5"} << "--points 2.5 is not a whole number";
    // 30000 lies inside the --from range, so the order of --from and --to is what is refused.
    QTest::newRow("response upside down") << QStringList {"response", "1", "--from", "30000", "--to", "20"} << "--from 30000 Hz must lie below --to 20 Hz";
    QTest::newRow("response from not a number") << QStringList {"response", "1", "--from", "low"} << "--from \"low\" is not a number";
    QTest::newRow("response to 0 Hz") << QStringList {"response", "1", "--to", "0"} << "--to 0 is out of range 1…96000 Hz";
    QTest::newRow("gain on response") << QStringList {"response", "1", "--gain", "3"} << "option --gain does not go with response";
    QTest::newRow("points on show") << QStringList {"show", "--points", "3"} << "option --points does not go with show";
    QTest::newRow("slope on a band") << QStringList {"set", "band", "1", "2", "--slope", "12"} << "option --slope does not go with set band";
}

// Each refusal is one line (a single newline) that begins with "dsplink: ", prints nothing on
// standard output and exits with 2.
void TestDsplinkUsage::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);

    // Each data tag gets its own trace, so a packet from one row cannot show up in another row's
    // file.
    const QString trace = dir.filePath(QStringLiteral("trace-%1.txt").arg(QTest::currentDataTag()));
    const Run run = runDsplink(QStringList {"--simulate", "--trace", trace} + args);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.startsWith(QStringLiteral("dsplink: ")), qPrintable(run.err));
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    QVERIFY(run.out.isEmpty());
    // Nothing reached the unit: no packet is traced.
    QFile traced(trace);
    // The trace file may not be created at all when nothing is sent; either way it must hold
    // nothing.
    QVERIFY(!traced.exists() || traced.size() == 0);
}

// Without --simulate, each --sim- option is refused with status 2 and exactly one line naming it.
void TestDsplinkUsage::faultsNeedTheVirtualUnit()
{
    const Run run = runDsplink({"--sim-drop", "3", "info"});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QStringLiteral("dsplink: option --sim-drop only goes with --simulate\n"));
    const Run loader = runDsplink({"--sim-loader-fault", "pulled-out", "upgrade", "x.bin"});
    QCOMPARE(loader.status, 2);
    QCOMPARE(loader.err, QStringLiteral("dsplink: option --sim-loader-fault only goes with --simulate\n"));
    const Run late = runDsplink({"--sim-late", "2:10", "info"});
    QCOMPARE(late.status, 2);
    QCOMPARE(late.err, QStringLiteral("dsplink: option --sim-late only goes with --simulate\n"));
    const Run plug = runDsplink({"--sim-unplug-at", "2", "info"});
    QCOMPARE(plug.status, 2);
    QCOMPARE(plug.err, QStringLiteral("dsplink: option --sim-unplug-at only goes with --simulate\n"));
}

// --help, -h and help print the same overview on standard output with status 0 and nothing on
// standard error; the exit-status text is checked word for word.
void TestDsplinkUsage::helpAndVersion()
{
    const Run help = runDsplink({"--help"});
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.startsWith(QStringLiteral("Usage: dsplink [OPTIONS] COMMAND [ARGS]")));
    QVERIFY(help.out.contains(QStringLiteral("response CH [--from HZ] [--to HZ] [--points N] [--json]")));
    QVERIFY(help.out.contains(QStringLiteral("\n  upgrade FILE [--remote] [--yes] ")));
    QVERIFY(help.out.contains(QStringLiteral("\n  --sim-loader-fault F ")));
    QVERIFY(help.out.contains(QStringLiteral("\n  --sim-late N:MS,...    the reply to packet N comes MS ms late")));
    QVERIFY(help.out.contains(QStringLiteral("\n  --sim-plug-at SECONDS  plug the virtual unit in this long after start\n")));
    QVERIFY(help.out.contains(QStringLiteral("\n  --sim-unplug-at SECONDS\n")));
    QVERIFY(help.err.isEmpty());

    QVERIFY(help.out.contains(QStringLiteral("Exit status: 0 done; 1 the unit was missing, refused or failed; 2 a bad command\n"
                                             "line or a missing or unreadable input file (nothing was sent).\n")));
    QCOMPARE(runDsplink({"-h"}).out, help.out);
    QCOMPARE(runDsplink({"help"}).out, help.out);

    // One version for both programs, the build's.
    for (const QString &option : {QStringLiteral("--version"), QStringLiteral("-V")}) {
        // Both --version and -V must print dsplink and the build's DSP_APP_VERSION from
        // appversion.h, joined at compile time into one literal.
        const Run version = runDsplink({option});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out, QStringLiteral("dsplink " DSP_APP_VERSION "\n"));
    }
}

// `help COMMAND`, `COMMAND --help` and `COMMAND -h` print the same usage of
// that command alone, whatever else the command line holds.
void TestDsplinkUsage::helpOfOneCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("rest");   // more arguments after COMMAND --help
    QTest::addColumn<QString>("synopsis");

    QTest::newRow("restore") << "restore" << QStringList {} << "  dsplink restore FILE [--yes]\n";
    QTest::newRow("get") << "get" << QStringList {"ch3.volume"} << "  dsplink get NAME\n";
    QTest::newRow("show") << "show" << QStringList {} << "  dsplink show [CH] [--json]\n";
    QTest::newRow("info") << "info" << QStringList {} << "  dsplink info [--json]\n";
    // volume 99 is out of range, yet with --help after the command the help is printed and the
    // status stays 0.
    QTest::newRow("set, with a bad value after it") << "set" << QStringList {"volume", "1", "99"} << "  dsplink set volume CH DB [--link CH,...]\n";
    // help scene must include the usage of scene import all, and scene --help import must print
    // the same text.
    QTest::newRow("scene") << "scene" << QStringList {"import"} << "  dsplink scene import all DIR [--force]\n";
    QTest::newRow("upgrade") << "upgrade" << QStringList {} << "  dsplink upgrade FILE [--remote] [--yes]\n";
}

// The output of help COMMAND is the reference: COMMAND --help and COMMAND -h, with rest after the
// flag, must reproduce it exactly and exit with 0.
void TestDsplinkUsage::helpOfOneCommand()
{
    QFETCH(QString, command);
    QFETCH(QStringList, rest);
    QFETCH(QString, synopsis);

    const Run help = runDsplink({"help", command});
    QCOMPARE(help.status, 0);
    QVERIFY2(help.out.startsWith(QStringLiteral("Usage:\n")), qPrintable(help.out));
    QVERIFY2(help.out.contains(synopsis), qPrintable(help.out));
    // Not the overview: no other command's usage.
    QVERIFY2(!help.out.contains(QStringLiteral("factory-reset")) || command == QLatin1String("factory-reset"), qPrintable(help.out));
    QVERIFY(help.err.isEmpty());
    for (const QString &flag : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const Run asked = runDsplink(QStringList {command, flag} + rest);
        QCOMPARE(asked.status, 0);
        QCOMPARE(asked.out, help.out);
    }
}

// 0 done; 1 the unit was missing, refused or failed; 2 a bad command line or
// an input file that is missing or cannot be read, for every command that
// reads one. Nothing reaches the unit in any of these.
void TestDsplinkUsage::exitStatusRule_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    // The file rows use three paths: missing is never created, folder is the temporary directory
    // itself, and file is an empty plain file that exitStatusRule creates before each row.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString folder = dir.path();
    const QString file = dir.filePath(QStringLiteral("plain.file"));

    QTest::newRow("help of an unknown command") << QStringList {"help", "frobnicate"} << 2 << "unknown command \"frobnicate\"";
    QTest::newRow("help with two topics") << QStringList {"help", "set", "get"} << 2 << "usage: dsplink help [COMMAND]";
    QTest::newRow("get of an unknown name") << QStringList {"get", "ch3.loudness"} << 2 << "unknown name \"ch3.loudness\"";
    QTest::newRow("get of channel 13") << QStringList {"get", "ch13.volume"} << 2 << "channel 13 is out of range 1…12";
    // Bands have no slope, so ch1.band3.slope is an unknown name, just as --slope is refused on
    // set band.
    QTest::newRow("get of a band's slope") << QStringList {"get", "ch1.band3.slope"} << 2 << "unknown name";
    QTest::newRow("show of channel 0") << QStringList {"show", "0"} << 2 << "channel 0 is out of range 1…12";
    QTest::newRow("restore without file") << QStringList {"restore"} << 2 << "usage: dsplink restore FILE [--yes]";

    // Input files.
    QTest::newRow("scene import of a missing file") << QStringList {"scene", "import", missing, "1"} << 2 << "does not exist";
    QTest::newRow("scene import of a folder") << QStringList {"scene", "import", folder, "1"} << 2 << "is not a file";
    QTest::newRow("scene import all of a missing folder") << QStringList {"scene", "import", "all", missing} << 2 << "does not exist";
    QTest::newRow("scene import all of a file") << QStringList {"scene", "import", "all", file} << 2 << "is not a folder";
    QTest::newRow("restore of a missing file") << QStringList {"restore", missing} << 2 << "does not exist";
    QTest::newRow("restore of a folder") << QStringList {"restore", folder} << 2 << "is not a file";
    QTest::newRow("upgrade of a missing file") << QStringList {"upgrade", missing} << 2 << "does not exist";
    QTest::newRow("upgrade of a folder") << QStringList {"upgrade", folder} << 2 << "is not a file";
    // plain.file is empty, and an empty upgrade file is refused with status 2 before anything is
    // sent.
    QTest::newRow("upgrade of an empty file") << QStringList {"upgrade", file} << 2 << "is empty";

    // The unit.
    QTest::newRow("no unit: info") << QStringList {"--wait", "0.2", "info"} << 1 << "no unit found";
    // With valid inputs, restore and scene import all get as far as looking for the unit, so the
    // missing unit gives status 1.
    QTest::newRow("no unit: restore") << QStringList {"--wait", "0.2", "restore", file} << 1 << "no unit found";
    QTest::newRow("no unit: scene import all") << QStringList {"--wait", "0.2", "scene", "import", "all", folder} << 1 << "no unit found";
    // The empty file passes the input checks, so it is measured as a parameter block of 12004
    // bytes and refused with status 1, still with nothing sent.
    QTest::newRow("refused: a block of the wrong size") << QStringList {"--simulate", "restore", file} << 1
                                                          << "is refused: it holds 0 bytes, a parameter block 12004";
    // This model answers with the range 1…8, so channel 9, valid on the command line, is refused
    // against the unit with status 2.
    QTest::newRow("channel the unit lacks: show") << QStringList {"--simulate=6800AB01", "show", "9"} << 2
                                                   << "channel 9 is out of range 1…8 on this unit";
    QTest::newRow("channel the unit lacks: get") << QStringList {"--simulate=6800AB01", "get", "ch9.mute"} << 2
                                                  << "channel 9 is out of range 1…8 on this unit";
}

// Only the last line of standard error must be the "dsplink: " message, and earlier lines may come
// before it. Nothing may reach standard output, and a trace, if written, must list no command.
void TestDsplinkUsage::exitStatusRule()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, error);

    // Opening for writing creates plain.file, or empties it, before every row, so the file rows
    // always see an empty file.
    QFile plain(dir.filePath(QStringLiteral("plain.file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString trace = dir.filePath(QStringLiteral("status-trace.txt"));
    // All rows share this trace name, so a trace left by an earlier row is removed first.
    QFile::remove(trace);
    const Run run = runDsplink(QStringList {"--trace", trace} + args);
    QCOMPARE(run.status, status);
    // SkipEmptyParts drops the empty piece after the final newline, so last() is the last message
    // line.
    const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty() && lines.last().startsWith(QStringLiteral("dsplink: ")) && lines.last().contains(error),
             qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    if (QFile::exists(trace))
        QCOMPARE(DsplinkRun::sentCommands(trace), QStringList {});
}

QTEST_GUILESS_MAIN(TestDsplinkUsage)
#include "tst_dsplink_usage.moc"
