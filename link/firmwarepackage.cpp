/*
 * Judges upgrade package files by their names alone and words the reasons for refusing them.
 * acceptsName and nameRule both build the local rule from packagePrefix and bits 15 to 8 of the
 * version word, so the rule shown matches the check.
 */
#include "link/firmwarepackage.h"

#include <QCoreApplication>

QString FirmwarePackage::packagePrefix(quint32 modelId)
{
    switch (modelId) {
    case 0x6800AB01u:
        return QStringLiteral("KESTRIN-H_APP_V1.");
    case 0x6800AB02u:
    case 0x68EDAB01u:
        return QStringLiteral("KESTRIN-J_APP_V1.");
    case 0x8CEDAB01u:
        return QStringLiteral("KESTRIN-M_APP_V1.");
    default:
        // Unknown models get an empty prefix, which acceptsName treats as no check at all.
        return QString();
    }
}

QString FirmwarePackage::fileNameOf(const QString &path)
{
    // With no '/' lastIndexOf gives -1, so the whole path comes back; a path ending in '/' gives
    // an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool FirmwarePackage::acceptsName(UpgradeTarget target, const QString &fileName, quint32 modelId, quint32 version)
{
    if (target == UpgradeTarget::Remote)
        return fileName.left(6).contains(QLatin1String("Remote")) && fileName.contains(QLatin1String(".bin"));
    const QString prefix = packagePrefix(modelId);
    if (prefix.isEmpty() || version == kUnreadVersion)
        return true;
    // Version word 0x0203 gives (0x0203 >> 8) & 0xFF = 2, so the name must contain the prefix
    // followed by 2.
    return fileName.contains(prefix + QString::number((version >> 8) & 0xFFu));
}

QString FirmwarePackage::nameRule(UpgradeTarget target, quint32 modelId, quint32 version)
{
    if (target == UpgradeTarget::Remote)
        return QCoreApplication::translate("FirmwarePackage", "its name must start with Remote and hold .bin");
    return QCoreApplication::translate("FirmwarePackage", "its name must hold %1%2")
        .arg(packagePrefix(modelId))
        .arg((version >> 8) & 0xFFu);
}

QString FirmwarePackage::emptyReason(qint64 bytes)
{
    return QCoreApplication::translate("FirmwarePackage", "the file holds %1 bytes").arg(bytes);
}
