#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include "unitdata/configrecord.h"
#include "model/editkey.h"

class DataManager;
class DSPDevice;
class QUndoStack;

// Undo and redo of every edit made through the parameter model. Each edit
// operation becomes one step holding the live block before and after it;
// undoing writes the records that step changed back to their old values
// through the session (one command per record, like any edit), redoing
// writes the new ones. The many calls of one gesture on one control (a
// drag, a wheel burst) merge into one step as long as they follow each other
// closely; an edit spread over linked channels and a reset are one step by
// themselves. Loading the unit's block starts a new history, and so does a
// scene recall (also of an import) or a factory reset as soon as the unit
// has taken it: the steps before it would write old values over the new
// settings, even when the block showing those never arrives. A part of the
// window the user locked is not changed by undo or redo either: a step that
// would write one of its records is held back until the lock is released.
class EditHistory : public QObject
{
    Q_OBJECT
public:
    // Calls of the same control this close together are one gesture.
    static constexpr int kMergeWindowMs = 800;
    static constexpr int kUndoLimit = 200;

    // The window's locks, each covering the records its controls edit:
    // "Lock Output" every record, the strips' lock the main output, the
    // output stage, the speaker types and the routing.
    enum Lock { OutputLock = 0x1, StripLock = 0x2 };

    EditHistory(DataManager *model, DSPDevice *device, QObject *parent = nullptr);
    ~EditHistory() override;

    static EditHistory *instance();

    QUndoStack *stack() const { return undoStack; }
    bool canUndo() const;
    bool canRedo() const;
    // What the next undo or redo would do ("CH3 volume"); empty for nothing.
    QString undoText() const;
    QString redoText() const;
    int count() const;
    // Names every step anew after a language switch.
    void retranslate();

    void setLocked(Lock lock, bool on);
    bool isLocked(Lock lock) const { return (locks & lock) != 0; }
    // Why the next undo or redo is held back ("Locked: ..."); empty when it may run.
    QString undoLockedReason() const;
    QString redoLockedReason() const;

    void setMergeWindow(int milliseconds) { mergeWindowMs = milliseconds; }
    // The next edit starts a new step even on the same control.
    void closeGesture() { ++gesture; }
    // A press-drag-release on one control: every call between the two merges
    // into one step however slowly the pointer moves; the next edit after
    // it starts a new step.
    void beginHeldGesture()
    {
        ++gesture;
        held = true;
    }
    void endHeldGesture()
    {
        held = false;
        ++gesture;
    }

signals:
    // What undo or redo would do, or whether they may, has changed.
    void stateChanged();

public slots:
    void undo();
    void redo();
    void clear();
    // The next load announced by the session is the program's own values
    // going to the unit (offline edits sent), not the unit's: keep the history.
    void keepOverNextLoad() { keepNextLoad = true; }

private slots:
    void doEditStarted(const EditKey &key);
    void doEditFinished();
    void doUnitLoaded();
    void doSettingsReplaced();

private:
    friend class EditStep;

    // Writes the values `target` holds for the records and lets the panels redraw.
    void restore(const DspConfig &target, const QList<ConfigRecord> &records);
    QList<ConfigRecord> differing(const DspConfig &a, const DspConfig &b) const;
    QString lockedReason(int stepIndex) const;
    QString describe(const EditKey &key, const DspConfig &before, const DspConfig &after,
                     const QList<ConfigRecord> &records) const;
    bool mergeable(const EditKey &key, const DspConfig &before, const DspConfig &after) const;
    qint64 now() const { return clock.elapsed(); }

    QPointer<DataManager> model;
    QPointer<DSPDevice> device;
    QUndoStack *undoStack = nullptr;
    QElapsedTimer clock;
    DspConfig before;
    EditKey pendingKey;
    bool tracking = false;
    bool restoring = false;
    bool keepNextLoad = false;
    int gesture = 0;
    int locks = 0;
    bool held = false;
    int mergeWindowMs = kMergeWindowMs;
};
