#pragma once

// A seeded soak of the real link thread, request engine and session (with
// the parameter model on top, as the window and dsplink use them) against a
// virtual unit that misbehaves at random: reply latency and jitter, dropped,
// unanswered, corrupted, short and late replies, spells in which it does not
// answer at all, and pull-outs and re-plugs at any moment, announced or not.
// Meanwhile it makes random edits of every record kind, scene-slot commands
// and reloads of the block, some from timers that fire inside the waits of
// others. One run is one seed; the same seed draws the same schedule (the
// threads' timing still varies from run to run).
//
// What every run must hold:
// 1. No hang: every waited call (scene save, recall and delete, the final
//    exchange) returns within kWaitedBoundMs, and once the faults are
//    cleared and the unit is back the session settles (connected, no load
//    due, write queue and engine empty) within kSettleBoundMs. A watchdog
//    that fires pulls the unit out, so the run goes on and ends.
// 2. No block accepted that differs from the unit's: nothing else reaches
//    the unit while its block is read, so the block it holds when the first
//    chunk of a read reaches it is the block that read must deliver. A block
//    the session takes (every dspParaLoaded) must equal it, except for
//    records the session kept from its own edits; those hold the session's
//    values from just before, and every edit made after the read began is
//    among them (a load never undoes an edit on screen).
// 3. No edit silently lost. Every byte an edit changed is followed until a
//    load shows the unit's value there instead, or a scene recall replaces
//    the scene on the unit. Once faults are cleared and the session has
//    settled, each followed byte is on the unit (unit and session agree) or
//    lies in a record the session marks as not on the unit, or the session
//    owes a load of the unit's block (its last one failed, so edits made
//    while the unit was away are still on screen). After one more exchange
//    the unit answers, the marked records have been sent again and the owed
//    load has been made: no marks are left, no load is owed, and the unit
//    agrees with the session everywhere that is followed.
// Crashes and memory errors are left to the sanitizer builds.
//
// Modes: Mixed draws every kind of fault. LateAcrossDeadline aims at one
// situation: replies so late that the link has resent the packet after its
// deadline, arriving while the resent or the next packet is out, with some
// packets lost on the way in; now and then stalls instead, replies held
// back for several deadlines. Its edits come in bursts of the same command
// for different channels, so that several single-packet writes that share
// a command follow one another while late replies are still owed.

#include <QList>
#include <QString>
#include <QStringList>

class FaultSoak
{
public:
    static constexpr int kDefaultSteps = 40;
    static constexpr int kWaitedBoundMs = 15000;
    static constexpr int kSettleBoundMs = 20000;
    // The session's waits of seconds and the reply deadlines, shortened.
    static constexpr double kWaitScale = 0.01;
    static constexpr double kReplyScale = 0.03;

    struct Tally
    {
        int runs = 0;
        int failedRuns = 0;
        // Faults the unit carried out.
        int dropped = 0;
        int unanswered = 0;
        int corrupted = 0;
        int shortened = 0;
        int late = 0;
        int ignored = 0; // packets that came while it did not answer
        int silences = 0;
        int pullOuts = 0;
        int unannouncedPullOuts = 0;
        // What the session was asked to do.
        int edits = 0;
        int sceneCommands = 0;
        int reloads = 0;
        int waitedCalls = 0;
        int loadsChecked = 0;
        int packets = 0;

        void add(const Tally &other);
        int faults() const;
        QString summary() const;
    };

    struct Result
    {
        quint32 seed = 0;
        QStringList failures; // empty when the run held every invariant
        Tally tally;
    };

    enum class Mode { Mixed, LateAcrossDeadline };
    // "mixed", "late"; false for an unknown name.
    static bool modeFromName(const QString &name, Mode *mode);

    explicit FaultSoak(int steps = kDefaultSteps, Mode mode = Mode::Mixed);

    Result run(quint32 seed);

private:
    int steps;
    Mode mode;
};
