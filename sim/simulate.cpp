#include "sim/simulate.h"

#include <QCoreApplication>
#include <cstdio>

#include "sim/virtualunit.h"

namespace {
VirtualUnit *theUnit = nullptr;

void dropProcessUnit()
{
    delete theUnit;
    theUnit = nullptr;
}
}

SimulateOption parseSimulateOption(const QStringList &arguments)
{
    SimulateOption option;
    static const QString flag = QStringLiteral("--simulate");
    for (const QString &argument : arguments) {
        if (argument == flag) {
            option.present = true;
        } else if (argument.startsWith(flag + QLatin1Char('='))) {
            option.present = true;
            QString text = argument.mid(flag.size() + 1);
            if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
                text = text.mid(2);
            bool ok = false;
            const quint32 id = text.toUInt(&ok, 16);
            option.valid = ok && !text.isEmpty();
            if (option.valid)
                option.modelId = id;
        }
    }
    return option;
}

VirtualUnit *attachVirtualUnitFromArguments(const QStringList &arguments, bool *badOption)
{
    const SimulateOption option = parseSimulateOption(arguments);
    if (badOption)
        *badOption = option.present && !option.valid;
    if (!option.present)
        return nullptr;
    if (!option.valid) {
        std::fprintf(stderr, "--simulate: the model id must be hexadecimal, for example --simulate=8CEDAB01\n");
        return nullptr;
    }
    return attachVirtualUnit(option.modelId);
}

VirtualUnit *attachVirtualUnit(quint32 modelId)
{
    if (!theUnit) {
        theUnit = new VirtualUnit(modelId);
        qAddPostRoutine(dropProcessUnit);
    }
    theUnit->attach();
    return theUnit;
}

VirtualUnit *processVirtualUnit()
{
    return theUnit;
}
