#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "app/delaycloser.h"
#include "app/displayguard.h"
#include "app/qsingleapplication.h"
#include "app/startoptions.h"
#include "app/sysmanager.h"
#include "link/packettrace.h"
#include "sim/simulate.h"

namespace {
// Without a display Qt only prints a dump of its platform plugins; say
// plainly what is missing instead.
bool hasGraphicalSession()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QStringList rawArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
}

int main(int argc, char *argv[])
{
    // The command line is answered before any display is needed.
    const StartOptions options = StartOptions::parse(rawArguments(argc, argv));
    switch (options.outcome) {
    case StartOptions::ShowHelp:
    case StartOptions::ShowVersion:
        std::fputs(options.text.toLocal8Bit().constData(), stdout);
        return 0;
    case StartOptions::BadUsage:
        std::fprintf(stderr, "%s\n", options.text.toLocal8Bit().constData());
        return StartOptions::kBadUsageStatus;
    case StartOptions::Run:
        break;
    }
    if (!options.namesDisplay && !hasGraphicalSession()) {
        std::fprintf(stderr, "corvinta-dsp-link needs a graphical session: no display was found "
                             "(DISPLAY and WAYLAND_DISPLAY are unset).\n");
        return DisplayGuard::kFailureStatus;
    }
    auto guard = std::make_unique<DisplayGuard>();
    QSingleApplication app(argc, argv);
    guard.reset();
    if (app.isRunning()) {
        DelayCloser closer;
        return app.exec();
    }
    if (!options.traceFile.isEmpty() && !PacketTrace::start(options.traceFile))
        std::fprintf(stderr, "--trace: cannot write %s\n", QFile::encodeName(options.traceFile).constData());
    if (options.simulate)
        attachVirtualUnit(options.simulatedModelId);
    SysManager manager(&app);
    return app.exec();
}
