#pragma once

#include <QByteArray>

#include "link/cmdcode.h"
#include "unitdata/uchar_buffer.h"

// Which firmware an upgrade replaces: the unit's own, or that of the remote
// module attached to it. The two use their own commands and marker.
enum class UpgradeTarget : int { Main, Remote };

// How an upgrade ended. Only Succeeded means that the unit confirmed the
// image; the first five end before anything is sent to the unit.
enum class UpgradeOutcome : int {
    Succeeded,
    Refused,          // another upgrade or a parameter load is running
    NoFile,           // nothing chosen
    BadName,          // the package name does not fit the unit
    EmptyFile,        // nothing could be read from the package
    Declined,         // the user did not confirm
    ResetFailed,      // the unit did not take the reset
    TimedOut,         // the loader stopped answering (watchdog)
    Failed,           // a command of the sequence failed
    ChecksumMismatch, // the unit's checksum of the image differs
};

// The commands and marker of one upgrade target.
struct UpgradeCommands
{
    CmdCode reset;
    CmdCode ready;
    CmdCode sendApp;
    CmdCode queryChecksum;
    CmdCode finish;
    quint32 marker;

    static UpgradeCommands of(UpgradeTarget target);
};

// What the finish and checksum commands announce about the image (28 bytes
// on the wire): the target's marker, 0, the image size in bytes, the word sum
// of the image and 12 zero bytes.
struct UpgradeInfo
{
    static constexpr int kSize = 28;

    quint32 marker = 0;
    quint32 imageSize = 0;
    quint32 imageChecksum = 0;

    static UpgradeInfo forImage(UpgradeTarget target, const QByteArray &image);
    UCharBuffer bytes() const;
};

// The wrapping sum of the whole little-endian words at the start of image;
// the last size mod 4 bytes are not part of it.
quint32 imageWordSum(const QByteArray &image);
