/*
 * Maps an upgrade target to its command set and marker, and builds the 28-byte image announcement
 * (marker, byte size and word sum), laid out by upgradeInfoPayload.
 */
#include "link/upgradeinfo.h"

#include "link/commandpacket.h"
#include "link/payloads.h"

UpgradeCommands UpgradeCommands::of(UpgradeTarget target)
{
    // Only Remote selects the remote commands; every other target gets the main ones.
    if (target == UpgradeTarget::Remote)
        return { CMD_REMOTE_RESET, CMD_REMOTE_READY, CMD_REMOTE_SEND_APP, CMD_REMOTE_QUERY_CHECKSUM,
                 CMD_REMOTE_FINISH, UPGRADE_MARKER_REMOTE };
    return { CMD_UPGRADE_RESET, CMD_UPGRADE_READY, CMD_UPGRADE_SEND_APP, CMD_UPGRADE_QUERY_CHECKSUM,
             CMD_UPGRADE_FINISH, UPGRADE_MARKER_MAIN };
}

quint32 imageWordSum(const QByteArray &image)
{
    return wordSum(reinterpret_cast<const unsigned char *>(image.constData()), int(image.size()));
}

UpgradeInfo UpgradeInfo::forImage(UpgradeTarget target, const QByteArray &image)
{
    UpgradeInfo info;
    info.marker = UpgradeCommands::of(target).marker;
    // The full byte count, including trailing bytes left out of the word sum.
    info.imageSize = quint32(image.size());
    info.imageChecksum = imageWordSum(image);
    return info;
}

UCharBuffer UpgradeInfo::bytes() const
{
    return upgradeInfoPayload(marker, imageSize, imageChecksum);
}
