#pragma once

#include <QCoreApplication>
#include <QString>

#include "link/stepguard.h"

class DSPDevice;

// The one rule for every step that replaces the live settings (a memory
// recalled, a preset file loaded into a memory that then plays, the current
// scene deleted and another recalled in its place), in the window and in
// dsplink alike: when no memory holds the live settings as they are, the
// person is asked first, naming the step, and the live block is kept as a
// backup through the session's guard before anything is sent.
class LiveSettings
{
    Q_DECLARE_TR_FUNCTIONS(LiveSettings)
public:
    // The memory (0 … 9) that holds the live settings as they are now; -1
    // when none does. Memories whose contents the session has seen are
    // compared; the unit's current scene is read from the unit first when
    // the session has not seen it yet (the one memory the live settings
    // most likely came from). -1 without a unit.
    static int memoryHolding(DSPDevice *device);

    // Before a step that replaces the live settings. `action` is the step as
    // a question ("Recall memory 3?"). When a memory holds the live settings
    // only what `what` names besides them is kept; otherwise the person is
    // asked "The current settings are not stored in any memory. <action> A
    // backup is kept." and, on yes, the live block is kept along with the
    // rest. False: declined, or the backup could not be kept; nothing was
    // sent. True at once without a unit.
    static bool beforeReplacing(DSPDevice *device, ReplacedData what, const QString &action);

    // The question asked for `action`.
    static QString question(const QString &action);
};
