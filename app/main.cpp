#include <QByteArray>
#include <cstdio>

#include "app/delaycloser.h"
#include "app/qsingleapplication.h"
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
}

int main(int argc, char *argv[])
{
    if (!hasGraphicalSession()) {
        std::fprintf(stderr, "corvinta-dsp-link needs a graphical session: no display was found "
                             "(DISPLAY and WAYLAND_DISPLAY are unset).\n");
        return 1;
    }
    QSingleApplication app(argc, argv);
    if (app.isRunning()) {
        DelayCloser closer;
        return app.exec();
    }
    PacketTrace::startFromArguments(app.arguments());
    bool badSimulateOption = false;
    attachVirtualUnitFromArguments(app.arguments(), &badSimulateOption);
    if (badSimulateOption)
        return 2;
    SysManager manager(&app);
    return app.exec();
}
