#pragma once

#include <QStringList>

class VirtualUnit;

// The --simulate[=MODELID] option (model id in hexadecimal, default 8CEDAB01).
struct SimulateOption
{
    bool present = false; // the option was given
    bool valid = true;    // its model id parsed
    quint32 modelId = 0x8CEDAB01u;
};

SimulateOption parseSimulateOption(const QStringList &arguments);

// When the arguments ask for it, creates the process-wide virtual unit and
// attaches it in place of the hardware; it lives until the application
// object goes away. Returns it, or null when the option is absent or its
// model id is not hexadecimal (then a line says so on stderr and badOption,
// when given, is set).
VirtualUnit *attachVirtualUnitFromArguments(const QStringList &arguments, bool *badOption = nullptr);
// Creates the process-wide virtual unit of that model (once) and attaches it.
VirtualUnit *attachVirtualUnit(quint32 modelId);
// The unit attached by attachVirtualUnitFromArguments, or null.
VirtualUnit *processVirtualUnit();
