#pragma once

// Timing and range constants of the device session, shared by its source
// files (dspdevice*.cpp); not part of its interface.

#include "unitdata/dspconfig.h"

class SessionUi;

namespace DspSession {

constexpr int kLoadDelayMs = 1000;          // the unit settles before its block is read
constexpr int kUpgradeWatchdogMs = 10000;
constexpr int kMicIntervalMs = 50;
constexpr int kReadConfigTimeoutMs = 5000;
constexpr int kWriteTimeoutMs = 1000;
constexpr int kSceneTimeoutMs = 1000;
constexpr int kMicTimeoutMs = 1000;
constexpr int kMicReplyBytes = 40;
constexpr int kMicLevelOffset = 8;
constexpr int kMicLevelCount = 32;
constexpr int kSceneSettleMs = 1000;        // the unit needs this long between scene commands
constexpr int kSceneWriteSettleMs = 10;
constexpr int kLoadBoxCloseMs = 1000;
constexpr int kSceneWriteBoxCloseMs = 2000;
constexpr int kUpgradeBoxCloseMs = 2000;
constexpr int kResetNoticeMs = 2000;
constexpr int kResetSuccessMs = 1000;
constexpr int kSceneSlotMax = DspLayout::kSceneSlotCount - 1;
constexpr int kSourceMax = DspLayout::kSourceCount - 1;
constexpr int kFirstDigitalSource = 2;
constexpr int kStartInputCount = 8;

// The unit's channel counts as the session uses them. The family registry
// above the link sets them; its start values stand until it does (tools, tests).
int outputCount();
int inputCount();
void setChannelCounts(int outputs, int inputs);

inline float flag(bool on) { return on ? 1.0f : 0.0f; }
inline bool validSlot(int slot) { return slot >= 0 && slot <= kSceneSlotMax; }
inline bool validSource(int source) { return source >= 0 && source <= kSourceMax; }

SessionUi *ui();
// Waits (scaled, WaitScale) with events still processed. False when the
// wait was cut short because the application is exiting: give up then.
bool pause(int milliseconds);

} // namespace DspSession
