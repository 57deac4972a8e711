/*
 * Keeps one VirtualUnit for the whole process: the first attachVirtualUnit call creates and sets
 * it up, later calls return that same unit, and Qt's post routine deletes it at shutdown.
 */
#include "sim/simulate.h"

#include <QCoreApplication>

#include "sim/simoptions.h"
#include "sim/virtualunit.h"

namespace {
VirtualUnit *theUnit = nullptr;

void dropProcessUnit()
{
    delete theUnit;
    theUnit = nullptr;
}
}

VirtualUnit *attachVirtualUnit(const SimOptions &options, QString *problem)
{
    if (theUnit)
        return theUnit;
    theUnit = new VirtualUnit(options.model());
    qAddPostRoutine(dropProcessUnit);
    if (!setUpVirtualUnit(*theUnit, options, problem)) {
        dropProcessUnit();
        return nullptr;
    }
    return theUnit;
}

VirtualUnit *processVirtualUnit()
{
    return theUnit;
}
