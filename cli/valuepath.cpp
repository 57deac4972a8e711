/*
 * Thin wrappers that pass `dsplink get` path reading and channel lookup to the shared setting-name
 * parser.
 */
#include "cli/valuepath.h"

#include "model/settingnames.h"

namespace Cli {

bool readValuePath(const QString &text, QStringList *steps, QString *problem)
{
    return SettingNames::readPath(text, steps, problem, QStringLiteral("dsplink help get lists them"));
}

int valuePathChannel(const QStringList &steps)
{
    return SettingNames::pathChannel(steps);
}

} // namespace Cli
