#pragma once

#include <QString>
#include <QStringList>

#include "sim/simoptions.h"

// The window program's command line, read before any window or display is
// touched, so that --help, --version and a mistyped option answer on the
// terminal even where no display can be opened.
//
//   --simulate[=MODELID]  a virtual unit instead of the hardware, and the
//                         virtual unit's --sim-* options, as dsplink takes them
//                         (sim/simoptions.h)
//   --trace FILE          every packet to and from the unit, appended to FILE
//   --help, --version
//
// The toolkit's own start-up options (-platform NAME, -display NAME, -style
// NAME, ...) are let through for QApplication to act on.
struct StartOptions
{
    enum Outcome {
        Run,         // start the window
        ShowHelp,    // print `text` on stdout, exit 0
        ShowVersion, // print `text` on stdout, exit 0
        BadUsage     // print `text` (one line) on stderr, exit kBadUsageStatus
    };
    static constexpr int kBadUsageStatus = 2;

    Outcome outcome = Run;
    QString text;
    SimOptions sim;
    QString traceFile;
    // -platform or -display was given: the toolkit is told where to show
    // the window, whatever the environment says.
    bool namesDisplay = false;

    // `arguments` as main() receives them, the program's path first.
    static StartOptions parse(const QStringList &arguments);
};
