// The window program's start-up as a user meets it on a terminal: --help
// and --version answer and end, a bad option or an unusable display gives
// one line and a non-zero status, never the toolkit's abort. Each case runs
// the built program; none of them gets as far as opening a window. What a
// good command line gives the virtual unit is read without a run.

#include <QTemporaryDir>
#include <QTest>

#include "app/startoptions.h"
#include "appversion.h"
#include "support/programrun.h"

namespace {
// What the program must do: its exit status, and a text its output holds.
struct Expected
{
    // Exit status the run must end with: the rows use 0 for answered questions, 2 for a bad
    // command line and 1 where no window can open.
    int status;
    // Both texts are checked with contains(), not for equality, so a row names only the part that
    // matters.
    QString stdoutHolds; // empty: stdout must be empty
    QString stderrHolds; // empty: stderr must be empty; otherwise one line
};
}

// Declared as a meta-type so Expected can be a column in addColumn<Expected> and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Expected)

class TestStartOptions : public QObject
{
    Q_OBJECT

private slots:
    // QSKIP here skips every test function in the class, not just this one; the temporary folder
    // must exist because every run's environment points into it.
    void initTestCase();
    void answers_data();
    void answers();
    void simulationOptions_data();
    void simulationOptions();

private:
    // Builds the child's environment from the system one, and then applies a row's NAME=VALUE
    // changes on top.
    QProcessEnvironment environment(const QMap<QString, QString> &changes) const;

    // One folder shared by all cases for the whole run; a QTemporaryDir removes itself when the
    // test object is destroyed.
    QTemporaryDir home;
};

void TestStartOptions::initTestCase()
{
    if (ProgramRun::windowProgram().isEmpty())
        QSKIP("the window program is not built");
    QVERIFY(home.isValid());
}

QProcessEnvironment TestStartOptions::environment(const QMap<QString, QString> &changes) const
{
    // A display of its own choosing for each case; settings and the
    // instance socket in a folder nobody else uses.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these three removed the child has no display at all, unless a row puts one back through
    // its changes; the "no display" rows depend on this.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    // All four variables name the same folder, so settings or sockets that one case leaves there
    // could be seen by the next case.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // The changes come last, so a row's value overrides both the removals and the inserts above;
    // for example, DISPLAY=:N restores a display.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

void TestStartOptions::answers_data()
{
    // Arguments passed after the program name.
    QTest::addColumn<QStringList>("args");
    // Each entry is split at its first '=' in answers(); an empty list leaves only the base
    // environment.
    QTest::addColumn<QStringList>("environment"); // NAME=VALUE
    QTest::addColumn<Expected>("expected");

    // One display number without a server, used in the environment and again in the expected
    // message, so both name the same display.
    const int display = ProgramRun::unusedDisplay();
    const QString deadDisplay = QStringLiteral("DISPLAY=:%1").arg(display);
    // The offscreen platform gives rows a usable display, so they test the option handling alone.
    const QStringList offscreen = {QStringLiteral("QT_QPA_PLATFORM=offscreen")};
    const QString usage = QStringLiteral("Usage: corvinta-dsp-link");
    // The version of the build, the one dsplink prints too.
    const QString version = QStringLiteral("corvinta-dsp-link " DSP_APP_VERSION "\n");

    // Questions answered on the terminal, with or without a display.
    QTest::newRow("--help") << QStringList{"--help"} << offscreen << Expected{0, usage, {}};
    // With no display at all, help still answers with status 0, before any display is sought.
    QTest::newRow("-h, no display") << QStringList{"-h"} << QStringList{} << Expected{0, usage, {}};
    // The leading newline and the two-space indent make the option start its own line in the usage
    // text, with its description at that column.
    QTest::newRow("--help names the virtual unit's options")
        << QStringList{"--help"} << offscreen
        << Expected{0, QStringLiteral("\n  --sim-late N:MS,...      the reply to packet N comes MS ms late"), {}};
    QTest::newRow("--help names the plug schedule")
        << QStringList{"--help"} << offscreen << Expected{0, QStringLiteral("\n  --sim-unplug-at SECONDS  pull the virtual unit out"), {}};
    // --help wins even when it comes last, after valid options that would otherwise start the
    // program.
    QTest::newRow("--help among other options")
        << QStringList{"--simulate", "--trace", "t.txt", "--help"} << offscreen << Expected{0, usage, {}};
    // A dead display must not matter: the version is printed before any connection is tried.
    QTest::newRow("--version") << QStringList{"--version"} << QStringList{deadDisplay} << Expected{0, version, {}};
    QTest::newRow("-V") << QStringList{"-V"} << QStringList{deadDisplay} << Expected{0, version, {}};
    // The lower-case -v is accepted as well as -V and --version.
    QTest::newRow("-v, as before") << QStringList{"-v"} << QStringList{deadDisplay} << Expected{0, version, {}};
    // The toolkit's own -platform and -style options are not reported as unknown, and -platform
    // offscreen also supplies the display.
    QTest::newRow("the toolkit's own options pass")
        << QStringList{"-platform", "offscreen", "-style", "fusion", "--version"} << QStringList{}
        << Expected{0, version, {}};

    // Bad command lines: one line, status 2, even where no window could open.
    QTest::newRow("misspelt option") << QStringList{"--simualte"} << offscreen
                                     << Expected{2, {}, QStringLiteral("Unknown option 'simualte'")};
    // No display, yet status 2 rather than 1: the command line is judged before any display is
    // looked for.
    QTest::newRow("misspelt option, no display")
        << QStringList{"--simualte"} << QStringList{} << Expected{2, {}, QStringLiteral("simualte")};
    QTest::newRow("misspelt option, dead display")
        << QStringList{"--simualte"} << QStringList{deadDisplay} << Expected{2, {}, QStringLiteral("simualte")};
    // 'X' is not a hexadecimal digit.
    QTest::newRow("model id not hexadecimal") << QStringList{"--simulate=8CEDXB01"} << offscreen
                                              << Expected{2, {}, QStringLiteral("hexadecimal")};
    // Nine digits, one more than the eight that the valid rows use; it gets the same message as a
    // non-hex id.
    QTest::newRow("model id too long") << QStringList{"--simulate=18CEDAB01"} << offscreen
                                       << Expected{2, {}, QStringLiteral("hexadecimal")};
    // --trace takes its file as the next argument, so with nothing after it the command line is
    // bad.
    QTest::newRow("--trace without its file") << QStringList{"--trace"} << offscreen
                                              << Expected{2, {}, QStringLiteral("trace")};
    // --simulate takes a model only in the --simulate=ID form, so an id given as a separate word
    // is a stray positional argument.
    QTest::newRow("a stray argument") << QStringList{"--simulate", "8CEDAB01"} << offscreen
                                      << Expected{2, {}, QStringLiteral("unexpected argument '8CEDAB01'")};
    // The virtual unit's options are read as dsplink reads them.
    QTest::newRow("late reply without its delay") << QStringList{"--simulate", "--sim-late", "3"} << offscreen
                                                  << Expected{2, {}, QStringLiteral("--sim-late: \"3\" is not N:MS")};
    // Packet numbers start at 1: the 4 is accepted, and the message quotes just the element that
    // failed, 0.
    QTest::newRow("packet 0 dropped") << QStringList{"--simulate", "--sim-drop=4,0"} << offscreen
                                      << Expected{2, {}, QStringLiteral("--sim-drop: \"0\" is not a packet number")};
    // Plug times must be numbers; the message quotes the word that was given.
    QTest::newRow("plug at a word") << QStringList{"--simulate", "--sim-plug-at", "soon"} << offscreen
                                    << Expected{2, {}, QStringLiteral("--sim-plug-at \"soon\" is not a number")};
    // No environment here, so the status 2 also shows that this check runs before any display
    // check.
    QTest::newRow("a fault without the virtual unit") << QStringList{"--sim-loader-fault", "pulled-out"} << QStringList{}
                                                      << Expected{2, {}, QStringLiteral("option --sim-loader-fault only goes with --simulate")};
    // A value option at the very end has nothing to take as its value.
    QTest::newRow("--sim-latency without its value") << QStringList{"--simulate", "--sim-latency"} << offscreen
                                                     << Expected{2, {}, QStringLiteral("sim-latency")};
    // The line break in the value comes back as a space in the message, so stderr stays the single
    // line that answers() checks for.
    QTest::newRow("a line break in a value") << QStringList{"--simulate", "--sim-loader-fault", "a\nb"} << offscreen
                                             << Expected{2, {}, QStringLiteral("unknown loader fault \"a b\"")};
    // A locale the system does not know must not add warning lines to stderr or change the
    // message.
    QTest::newRow("unusual locale") << QStringList{"--nosuch"}
                                    << QStringList{"LC_ALL=zz_ZZ.UTF-8", "LANG=zz_ZZ.UTF-8"}
                                    << Expected{2, {}, QStringLiteral("nosuch")};

    // No window can open: one line and status 1, not the toolkit's abort.
    QTest::newRow("no display at all") << QStringList{"--simulate"} << QStringList{}
                                       << Expected{1, {}, QStringLiteral("no display was found")};
    // The message names the display number, so the row fills in the same number used in DISPLAY.
    QTest::newRow("no X server behind DISPLAY")
        << QStringList{"--simulate"} << QStringList{deadDisplay}
        << Expected{1, {}, QStringLiteral("could not connect to display :%1").arg(display)};
    // The toolkit's -display option names the dead server directly, with no DISPLAY in the
    // environment.
    QTest::newRow("-display naming a dead server")
        << QStringList{"-display", QStringLiteral(":%1").arg(display)} << QStringList{}
        << Expected{1, {}, QStringLiteral("cannot open a window")};
    // No arguments at all: the only fault is the platform named in the environment, and the
    // message names it.
    QTest::newRow("unknown platform plugin")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=nosuchplatform"}
        << Expected{1, {}, QStringLiteral("nosuchplatform")};
}

void TestStartOptions::answers()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, environment);
    QFETCH(Expected, expected);
    // Environment changes keyed by variable name; a name given twice keeps its last value.
    QMap<QString, QString> changes;
    // section(0,0) is the text before the first '=' and section(1) is everything after it, so a
    // value can itself hold '='; "LC_ALL=zz_ZZ.UTF-8" gives key LC_ALL and value zz_ZZ.UTF-8.
    for (const QString &pair : std::as_const(environment))
        changes.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));

    // this-> picks the member function, because the local QStringList fetched above is also named
    // environment.
    const ProgramRun::Result result =
        ProgramRun::run(ProgramRun::windowProgram(), args, this->environment(changes));
    // The whole run is formatted once and shown with whichever check fails.
    const QString seen = QStringLiteral("status %1\nstdout: %2\nstderr: %3").arg(result.status).arg(result.out, result.err);
    QVERIFY2(result.status == expected.status, qPrintable(seen));
    // An empty expectation means the stream must be empty, not that it goes unchecked.
    if (expected.stdoutHolds.isEmpty())
        QVERIFY2(result.out.isEmpty(), qPrintable(seen));
    else
        QVERIFY2(result.out.contains(expected.stdoutHolds), qPrintable(seen));
    if (expected.stderrHolds.isEmpty()) {
        QVERIFY2(result.err.isEmpty(), qPrintable(seen));
    } else {
        QVERIFY2(result.err.contains(expected.stderrHolds), qPrintable(seen));
        // Ends with a newline and holds exactly one: a single, terminated line. "a\nb" left raw
        // would fail this.
        QVERIFY2(result.err.endsWith(QLatin1Char('\n')) && result.err.count(QLatin1Char('\n')) == 1,
                 qPrintable(seen));
    }
}

// Only the parser is called here; no program is run.
void TestStartOptions::simulationOptions_data()
{
    // What a good command line hands to the virtual unit, read without
    // starting the program.
    QTest::addColumn<QStringList>("args");
    // A one-line summary that simulationOptions() builds from the parsed SimOptions, part by part
    // in a fixed order.
    QTest::addColumn<QString>("seen");
    // No --simulate gives "off", and none of the other parts are printed.
    QTest::newRow("no virtual unit") << QStringList{} << "off";
    // The model prints as lower-case hex through QString::number(…, 16), which would drop leading
    // zeros.
    QTest::newRow("default model") << QStringList{"--simulate"} << "8cedab01";
    // The id is given in upper case and read back in lower case, so the case of the input does not
    // matter.
    QTest::newRow("model and latency") << QStringList{"--simulate=6800AB01", "--sim-latency", "20"}
                                       << "6800ab01 latency 20";
    // Both option forms, a separate value and =value, are read; late entries stay in the order
    // given.
    QTest::newRow("faults by packet") << QStringList{"--simulate", "--sim-drop", "3,4", "--sim-corrupt=9",
                                                     "--sim-late", "5:1500,7:20"}
                                      << "8cedab01 drop 3,4 corrupt 9 late 5:1500,7:20";
    // Seconds become milliseconds (7.25 gives 7250), and the two separate --sim-unplug-at options
    // accumulate as 5000,9000; the toolkit's -platform pair in the list must not upset the parse.
    QTest::newRow("repeated plug times add up")
        << QStringList{"--simulate", "--sim-unplug-at", "5", "--sim-plug-at", "7.25", "--sim-unplug-at=9",
                       "-platform", "offscreen"}
        << "8cedab01 plug 7250 unplug 5000,9000 plugged at start";
    // 0.5 s gives 500 ms; no "plugged at start" is expected here.
    QTest::newRow("comes later") << QStringList{"--simulate", "--sim-plug-at", "0.5"}
                                 << "8cedab01 plug 500";
    QTest::newRow("loader") << QStringList{"--simulate", "--sim-loader-delay", "200", "--sim-loader-fault",
                                           "wrong-checksum", "--sim-state", "unit.state"}
                            << "8cedab01 loader 200 wrong-checksum state unit.state";
}

void TestStartOptions::simulationOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, seen);
    // parse() takes a full argv, with the program name first, as QCoreApplication::arguments()
    // would give it.
    const StartOptions options = StartOptions::parse(QStringList{QStringLiteral("corvinta-dsp-link")} + args);
    // On failure the parser's own message is shown.
    QVERIFY2(options.outcome == StartOptions::Run, qPrintable(options.text));
    const SimOptions &sim = options.sim;
    // Joins numbers with bare commas, matching the summary format, e.g. 3,4.
    auto numbers = [](const QList<int> &list) {
        QStringList texts;
        for (int n : list)
            texts << QString::number(n);
        return texts.join(QLatin1Char(','));
    };
    QStringList parts;
    if (!sim.simulate) {
        parts << QStringLiteral("off");
    } else {
        // Base 16, so a model read from "6800AB01" prints as 6800ab01.
        parts << QString::number(sim.model(), 16);
        // A latency of 0 is left out, so it reads the same as no latency option.
        if (sim.latencyMs)
            parts << QStringLiteral("latency %1").arg(sim.latencyMs);
        if (!sim.drop.isEmpty())
            parts << QStringLiteral("drop ") + numbers(sim.drop);
        if (!sim.corrupt.isEmpty())
            parts << QStringLiteral("corrupt ") + numbers(sim.corrupt);
        QStringList late;
        for (const auto &entry : sim.late)
            late << QStringLiteral("%1:%2").arg(entry.first).arg(entry.second);
        if (!late.isEmpty())
            parts << QStringLiteral("late ") + late.join(QLatin1Char(','));
        if (!sim.plugAtMs.isEmpty())
            parts << QStringLiteral("plug ") + numbers(sim.plugAtMs);
        if (!sim.unplugAtMs.isEmpty())
            parts << QStringLiteral("unplug ") + numbers(sim.unplugAtMs);
        // Only printed when plug times exist, so rows without plug options never show it.
        if (!sim.plugAtMs.isEmpty() && sim.pluggedAtStart())
            parts << QStringLiteral("plugged at start");
        // A loader delay below zero is not printed; 0 and above are.
        if (sim.loaderDelayMs >= 0)
            parts << QStringLiteral("loader %1").arg(sim.loaderDelayMs);
        if (!sim.loaderFault.isEmpty())
            parts << sim.loaderFault;
        if (!sim.stateFile.isEmpty())
            parts << QStringLiteral("state ") + sim.stateFile;
    }
    // Parts joined with single spaces, in the order added above.
    QCOMPARE(parts.join(QLatin1Char(' ')), seen);
}

// No GUI application is needed: parsing is done in-process, and the real program runs as a
// separate process.
QTEST_GUILESS_MAIN(TestStartOptions)
#include "tst_startoptions.moc"
