#pragma once

#include <QString>

class VirtualUnit;
struct SimOptions;

// The window program's virtual unit: created once for the whole process
// with the model the options name, given their state, faults and plug
// schedule, and attached in place of the hardware. It lives until the
// application object goes away. Null (and the problem) when its state file
// cannot be loaded.
VirtualUnit *attachVirtualUnit(const SimOptions &options, QString *problem);
// The unit attached by attachVirtualUnit, or null.
VirtualUnit *processVirtualUnit();
