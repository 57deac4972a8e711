#pragma once

#include <QString>
#include <QtGlobal>

// Names the user gives the output channels ("Door left", "Sub box"). The
// unit's parameter block and the scene files have no room for them, so they
// live in the program's settings, one set per unit model: a name given on a
// 12-channel unit does not appear on a 6-channel one. The window and dsplink
// read the same store ("ChannelNames/8CEDAB01/3" for CH3 of model 8CEDAB01).
namespace ChannelNames {
// Longest name kept; a longer one is cut (the strip has room for a few words).
constexpr int kMaxLength = 24;

// The name kept for channel ch (0-based) of the model, empty when none.
QString stored(quint32 modelId, int ch);
// Keeps the name, trimmed and cut to kMaxLength; a blank one removes it, so
// the channel goes back to its speaker type's name.
void store(quint32 modelId, int ch, const QString &name);
// The speaker type's name in the current language: every channel's name
// until the user gives it one.
QString defaultName(int speakerType);
}
