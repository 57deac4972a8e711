#include "app/startoptions.h"

#include <QCommandLineParser>

#include "appversion.h"

namespace {

const char *const kProgram = "corvinta-dsp-link";
const char *const kDefaultModelText = "8CEDAB01";

// Options QGuiApplication and QApplication take themselves; they must not
// count as unknown here.
const char *const kToolkitValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet", "name", "title",
};
const char *const kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

QString helpText()
{
    return QStringLiteral(
               "Usage: %1 [options]\n"
               "Configures Corvinta DSP amplifiers attached over USB.\n"
               "\n"
               "Options:\n"
               "%2"
               "  --trace FILE             append every packet to and from the unit to FILE\n"
               "  -h, --help               show this help and exit\n"
               "  -V, --version            show the version and exit (-v as well)\n"
               "\n"
               "The toolkit's own options (-platform NAME, -display NAME, -style NAME, ...)\n"
               "are accepted as well.\n")
        .arg(QLatin1String(kProgram), SimOptions::helpText(27));
}

StartOptions badUsage(const QString &problem)
{
    StartOptions options;
    options.outcome = StartOptions::BadUsage;
    // One line, whatever the arguments it quotes hold.
    QString line = problem;
    for (QChar &c : line)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    options.text = QStringLiteral("%1: %2 (try %1 --help)").arg(QLatin1String(kProgram), line);
    return options;
}

} // namespace

StartOptions StartOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // The toolkit's options are single-dash words ("-platform"), not bundles
    // of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")});
    // -V as dsplink has it; -v stays for those used to it.
    const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption trace(QStringLiteral("trace"), QString(), QStringLiteral("FILE"));
    parser.addOptions({help, version, trace});
    // The virtual unit's options all take a value here; their own reader
    // checks it, as dsplink's does.
    for (const QString &name : SimOptions::optionNames())
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("VALUE")));
    for (const char *name : kToolkitValueOptions)
        parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("VALUE")));
    for (const char *name : kToolkitFlags)
        parser.addOption(QCommandLineOption(QLatin1String(name)));

    // The model id after --simulate is optional, which the parser cannot
    // express: a bare --simulate stands for the default model.
    QStringList normalised = arguments;
    for (int i = 1; i < normalised.size(); ++i) {
        if (normalised[i] == QLatin1String("--"))
            break;
        if (normalised[i] == QLatin1String("--simulate") || normalised[i] == QLatin1String("-simulate"))
            normalised[i] = QStringLiteral("--simulate=") + QLatin1String(kDefaultModelText);
    }
    if (normalised.isEmpty())
        normalised << QLatin1String(kProgram);

    if (!parser.parse(normalised)) {
        QString problem = parser.errorText().simplified();
        if (problem.endsWith(QLatin1Char('.')))
            problem.chop(1);
        return badUsage(problem);
    }

    StartOptions options;
    if (parser.isSet(help)) {
        options.outcome = ShowHelp;
        options.text = helpText();
        return options;
    }
    if (parser.isSet(version)) {
        options.outcome = ShowVersion;
        options.text = QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram), QLatin1String(DSP_APP_VERSION));
        return options;
    }
    const QStringList stray = parser.positionalArguments();
    if (!stray.isEmpty())
        return badUsage(QStringLiteral("unexpected argument '%1'").arg(stray.first()));
    for (const QString &name : SimOptions::optionNames()) {
        // --simulate is read once (its last model id); the others as often
        // as given, so that repeatable ones add up.
        QStringList values = parser.values(name);
        if (name == QLatin1String("simulate") && !values.isEmpty())
            values = QStringList{values.constLast()};
        for (const QString &value : std::as_const(values)) {
            QString problem;
            if (!options.sim.read(name, true, value, &problem))
                return badUsage(problem);
        }
    }
    QString problem;
    if (!options.sim.check(&problem))
        return badUsage(problem);
    options.namesDisplay = parser.isSet(QStringLiteral("platform")) || parser.isSet(QStringLiteral("display"));
    if (parser.isSet(trace)) {
        options.traceFile = parser.values(trace).constLast();
        if (options.traceFile.isEmpty())
            return badUsage(QStringLiteral("--trace needs a file name"));
    }
    return options;
}
