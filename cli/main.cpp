// dsplink: the command-line face of the program. It runs the same device
// session and parameter model as the window, without any widget.
#include "cli/commandline.h"
#include "cli/linktool.h"

#include "appversion.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dsplink"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DSP_APP_VERSION));
    // The link's diagnostic lines are for developers (QT_LOGGING_RULES brings
    // them back); standard error carries notices and one-line errors only.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));

    const Cli::ParseResult parsed = Cli::parseCommandLine(app.arguments().mid(1));
    if (!parsed.ok) {
        std::fprintf(stderr, "dsplink: %s\n", qPrintable(parsed.error));
        return Cli::kExitUsage;
    }
    if (parsed.request.options.help) {
        const QString &topic = parsed.request.options.helpTopic;
        std::fputs(qPrintable(topic.isEmpty() ? Cli::usageText() : Cli::commandUsageText(topic)), stdout);
        return Cli::kExitOk;
    }
    if (parsed.request.options.version) {
        std::printf("dsplink %s\n", DSP_APP_VERSION);
        return Cli::kExitOk;
    }
    LinkTool tool(parsed.request);
    return tool.run();
}
