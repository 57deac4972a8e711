/*
 * Records each edit made through the parameter model as an undoable step and plays steps back
 * through the device session. The model's editStarted signal snapshots the device block into
 * `before`. Its editFinished signal compares that snapshot with the current block and pushes an
 * EditStep holding both blocks and the records that differ. QUndoStack offers each new step to the
 * one below it, and EditStep::mergeWith decides from the gesture counter, the key, the held flag
 * and the clock whether to join them. Undo and redo go through restore, which raises `restoring`
 * so that its own writes are not recorded as new edits.
 */
#include "app/edithistory.h"

#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>

#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/devmanager.h"

namespace {
// Set by each constructor and cleared only by the destructor of that same object, so instance()
// returns null before any history exists and after the last one is gone.
EditHistory *g_history = nullptr;

// QUndoStack only calls mergeWith between adjacent commands that share a non-negative id. Every
// mergeable step therefore uses this one id and leaves the finer decision to mergeWith; the other
// steps return -1 and never merge.
constexpr int kMergeableId = 1;

// Continuous controls merge the calls of one gesture; switches, choices and
// resets are a step each.
bool continuousOperation(EditKey::Operation op)
{
    switch (op) {
    case EditKey::MainVolume:
    case EditKey::ChannelVolume:
    case EditKey::ChannelDelay:
    case EditKey::RoutingGain:
    case EditKey::RoutingMask:
    case EditKey::BandGain:
    case EditKey::BandFreq:
    case EditKey::BandQ:
    case EditKey::BandFromGraph:
        return true;
    default:
        return false;
    }
}

// A channel strip's routing click sets the mask and then each input's gain:
// all of them are one routing edit of that channel.
EditKey mergeIdentity(EditKey key)
{
    // The index is cleared to -1 as well, so the gain calls of different inputs and the mask call
    // all reduce to one identity in mergeWith.
    if (key.operation == EditKey::RoutingGain) {
        key.operation = EditKey::RoutingMask;
        key.index = -1;
    }
    return key;
}

// The two crossover bands get their own names; any other index is shown one-based, so band 0 reads
// "band 1".
QString bandName(int band)
{
    if (band == DspLayout::kBandHighPass)
        return EditHistory::tr("high-pass");
    if (band == DspLayout::kBandLowPass)
        return EditHistory::tr("low-pass");
    return EditHistory::tr("band %1").arg(band + 1);
}
}

// One step of the history: the live block before and after one edit.
class EditStep : public QUndoCommand
{
public:
    // The gesture number, the held flag and the clock are copied from the history when the step is
    // pushed. mergeWith compares these values as they stood at the end of each edit.
    EditStep(EditHistory *history, const EditKey &key, const DspConfig &before, const DspConfig &after,
             const QList<ConfigRecord> &records, bool mergeable)
        : history(history), key(key), before(before), after(after), records(records)
        , mergeable(mergeable), gesture(history->gesture), held(history->held), lastEdit(history->now())
    {
        setText(history->describe(key, before, after, records));
    }

    // Steps that must stand alone return -1, so QUndoStack never offers them a merge.
    int id() const override { return mergeable ? kMergeableId : -1; }

    // QUndoStack calls this on the top step with the newly pushed one. Both steps must be
    // mergeable, belong to the same gesture number and have the same merged identity. Unless both
    // were held, a gap longer than the window splits them: with 800 ms, a step last touched at
    // 1000 ms merges a call at 1700 but not one at 1900.
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const EditStep *>(other);
        if (!next->mergeable || next->gesture != gesture || mergeIdentity(next->key) != mergeIdentity(key))
            return false;
        if (!(held && next->held) && next->lastEdit - lastEdit > history->mergeWindowMs)
            return false;
        after = next->after;
        lastEdit = next->lastEdit;
        // The records are recomputed against this step's own `before`, so a setting that was moved
        // away and back drops out of the list.
        records = history->differing(before, after);
        // A drag that ends where it began leaves nothing to undo.
        setObsolete(records.isEmpty());
        setText(history->describe(key, before, after, records));
        return true;
    }

    // lockedReason reads these records to decide whether a lock holds the step back.
    const QList<ConfigRecord> &changedRecords() const { return records; }
    // The step's name in the language now in use.
    void retranslate() { setText(history->describe(key, before, after, records)); }

    // Only the recorded settings are written, so other settings changed since this step keep their
    // values.
    void undo() override { history->restore(before, records); }

    void redo() override
    {
        // Pushing runs redo once; the edit itself has already happened.
        if (!applied) {
            applied = true;
            return;
        }
        history->restore(after, records);
    }

private:
    EditHistory *history;
    EditKey key;
    DspConfig before;
    DspConfig after;
    QList<ConfigRecord> records;
    bool mergeable;
    int gesture;
    bool held;
    qint64 lastEdit;
    // Stays false until QUndoStack::push calls redo for the first time.
    bool applied = false;
};

// Five stack signals are forwarded as stateChanged. The clock starts here, so now() counts
// milliseconds since construction. Without a model no edits are tracked, and without a device
// loads are not watched and restore writes nothing.
EditHistory::EditHistory(DataManager *dataModel, DSPDevice *session, QObject *parent)
    : QObject(parent), model(dataModel), device(session), undoStack(new QUndoStack(this))
{
    // QUndoStack deletes the oldest steps once 200 are held.
    undoStack->setUndoLimit(kUndoLimit);
    connect(undoStack, &QUndoStack::indexChanged, this, &EditHistory::stateChanged);
    connect(undoStack, &QUndoStack::canUndoChanged, this, &EditHistory::stateChanged);
    connect(undoStack, &QUndoStack::canRedoChanged, this, &EditHistory::stateChanged);
    connect(undoStack, &QUndoStack::undoTextChanged, this, &EditHistory::stateChanged);
    connect(undoStack, &QUndoStack::redoTextChanged, this, &EditHistory::stateChanged);
    clock.start();
    if (model) {
        connect(model, &DataManager::editStarted, this, &EditHistory::doEditStarted);
        connect(model, &DataManager::editFinished, this, &EditHistory::doEditFinished);
    }
    if (device) {
        connect(device, &DSPDevice::dspParaLoaded, this, &EditHistory::doUnitLoaded);
        connect(device, &DSPDevice::settingsReplaced, this, &EditHistory::doSettingsReplaced);
    }
    g_history = this;
}

EditHistory::~EditHistory()
{
    if (g_history == this)
        g_history = nullptr;
}

EditHistory *EditHistory::instance()
{
    return g_history;
}

bool EditHistory::canUndo() const { return undoStack->canUndo(); }
bool EditHistory::canRedo() const { return undoStack->canRedo(); }
QString EditHistory::undoText() const { return undoStack->undoText(); }
QString EditHistory::redoText() const { return undoStack->redoText(); }
int EditHistory::count() const { return undoStack->count(); }

void EditHistory::retranslate()
{
    // Every command on this stack is cast to EditStep, because only EditSteps are pushed in this
    // file.
    for (int i = 0; i < undoStack->count(); ++i)
        static_cast<EditStep *>(const_cast<QUndoCommand *>(undoStack->command(i)))->retranslate();
    emit stateChanged();
}

void EditHistory::undo()
{
    // Raising the gesture number keeps the next edit from merging into the step that is now on
    // top. The number is raised even when a lock stops the undo.
    ++gesture;
    if (undoLockedReason().isEmpty())
        undoStack->undo();
}

void EditHistory::redo()
{
    ++gesture;
    if (redoLockedReason().isEmpty())
        undoStack->redo();
}

void EditHistory::setLocked(Lock lock, bool on)
{
    const int was = locks;
    locks = on ? (locks | lock) : (locks & ~lock);
    if (locks != was)
        emit stateChanged();
}

QString EditHistory::undoLockedReason() const
{
    // Undo acts on the step just below the stack index, and redo on the step at the index.
    return lockedReason(undoStack->index() - 1);
}

QString EditHistory::redoLockedReason() const
{
    return lockedReason(undoStack->index());
}

QString EditHistory::lockedReason(int stepIndex) const
{
    // With no locks, or with an index outside the stack (an undo at index 0 asks about -1),
    // nothing is held back. OutputLock blocks a step as soon as it has a record. Otherwise only
    // StripLock can be set, and it blocks a step with any record other than Band or Source, so a
    // pure EQ step still undoes.
    if (locks == 0 || stepIndex < 0 || stepIndex >= undoStack->count())
        return QString();
    const auto *step = static_cast<const EditStep *>(undoStack->command(stepIndex));
    for (const ConfigRecord &record : step->changedRecords()) {
        if (locks & OutputLock)
            return tr("Locked: \"Lock Output\" is on");
        if (record.kind != ConfigRecord::Band && record.kind != ConfigRecord::Source)
            return tr("Locked: the channel strips are locked");
    }
    return QString();
}

void EditHistory::clear()
{
    ++gesture;
    undoStack->clear();
}

QList<ConfigRecord> EditHistory::differing(const DspConfig &a, const DspConfig &b) const
{
    const DevManager *registry = DevManager::instance();
    const int outputs = registry ? registry->outputCount() : DspLayout::kChannelCount;
    // The counts bound the comparison; without a registry the layout's channel count and 8 inputs
    // are used.
    const int inputs = registry ? registry->inputCount() : 8;
    return ConfigRecords::differing(a, b, outputs, inputs);
}

void EditHistory::doEditStarted(const EditKey &key)
{
    // Edits announced while restore is writing are ignored, so undo and redo never record steps of
    // their own.
    if (restoring || !device)
        return;
    before = device->config();
    pendingKey = key;
    tracking = true;
}

void EditHistory::doEditFinished()
{
    // A finish without a recorded start does nothing, and an edit that changed no record pushes
    // nothing.
    if (!tracking)
        return;
    tracking = false;
    const DspConfig after = device->config();
    const QList<ConfigRecord> records = differing(before, after);
    if (records.isEmpty())
        return;
    // The push runs redo, which is skipped the first time, and may merge the step into the one
    // below it.
    undoStack->push(new EditStep(this, pendingKey, before, after, records, mergeable(pendingKey, before, after)));
}

void EditHistory::doUnitLoaded()
{
    // An edit bundled across events started on the old block.
    if (tracking)
        before = device->config();
    // The flag covers a single load and is consumed by it.
    if (keepNextLoad) {
        keepNextLoad = false;
        return;
    }
    clear();
}

void EditHistory::doSettingsReplaced()
{
    if (tracking)
        before = device->config();
    // A replacement always clears the history; keepNextLoad plays no part here.
    clear();
}

bool EditHistory::mergeable(const EditKey &key, const DspConfig &before, const DspConfig &after) const
{
    // A continuous volume edit merges only when its on/off state is unchanged. Dragging the main
    // volume leaves mainOn equal and merges, while a mute click flips mainOn and becomes a step of
    // its own.
    if (!continuousOperation(key.operation))
        return false;
    // The volume calls also carry the mute switch; a mute click is a step of its own.
    if (key.operation == EditKey::MainVolume)
        return before.mainOn() == after.mainOn();
    if (key.operation == EditKey::ChannelVolume)
        return before.outputOn(key.channel) == after.outputOn(key.channel);
    return true;
}

void EditHistory::restore(const DspConfig &target, const QList<ConfigRecord> &records)
{
    if (!device)
        return;
    // The flag brackets all writes and the panel notice, so that doEditStarted ignores them.
    restoring = true;
    for (const ConfigRecord &record : records)
        device->writeRecord(record, target);
    if (model)
        model->announceRestored();
    restoring = false;
    // An edit bundled across events goes on from the restored values.
    if (tracking)
        before = device->config();
}

QString EditHistory::describe(const EditKey &key, const DspConfig &before, const DspConfig &after,
                              const QList<ConfigRecord> &records) const
{
    // Channels come from the records, without duplicates and sorted, and fall back to the key's
    // channel when no record has one. Labels are one-based: records on channels 2, 0 and 2 give
    // "CH1, CH3".
    QList<int> channels;
    for (const ConfigRecord &record : records) {
        if (record.channel >= 0 && !channels.contains(record.channel))
            channels.append(record.channel);
    }
    if (channels.isEmpty() && key.channel >= 0)
        channels.append(key.channel);
    std::sort(channels.begin(), channels.end());
    QStringList names;
    for (int ch : channels)
        names << tr("CH%1").arg(ch + 1);
    const QString who = names.join(QStringLiteral(", "));
    const QString band = bandName(key.index);
    const bool crossover = DspLayout::isCrossoverBand(key.index);

    switch (key.operation) {
    case EditKey::MainVolume:
        // A step is called a mute when the level is unchanged but the on state flipped; otherwise
        // it is called a volume step.
        return before.mainVolume() == after.mainVolume() && before.mainOn() != after.mainOn() ? tr("main mute")
                                                                                              : tr("main volume");
    case EditKey::ChannelVolume: {
        const int ch = key.channel;
        const bool muteOnly = before.volume(ch) == after.volume(ch) && before.outputOn(ch) != after.outputOn(ch);
        return muteOnly ? tr("%1 mute").arg(who) : tr("%1 volume").arg(who);
    }
    case EditKey::ChannelDelay:
        return tr("%1 delay").arg(who);
    case EditKey::ChannelPhase:
        return tr("%1 phase").arg(who);
    case EditKey::EqBypass:
        return tr("%1 EQ bypass").arg(who);
    case EditKey::RoutingGain:
    case EditKey::RoutingMask:
        return tr("%1 routing").arg(who);
    case EditKey::Source:
        return tr("input source");
    case EditKey::SpeakerType:
        return tr("%1 speaker type").arg(who);
    case EditKey::BandGain:
        return tr("%1 %2 gain").arg(who, band);
    case EditKey::BandFreq:
        return tr("%1 %2 frequency").arg(who, band);
    case EditKey::BandQ:
        // On a crossover band the Q control names the filter type and the enable control names the
        // slope.
        return crossover ? tr("%1 %2 type").arg(who, band) : tr("%1 %2 Q").arg(who, band);
    case EditKey::BandEnable:
        return crossover ? tr("%1 %2 slope").arg(who, band) : tr("%1 %2 on/off").arg(who, band);
    case EditKey::BandKind:
        return tr("%1 %2 kind").arg(who, band);
    case EditKey::BandFromGraph:
        return tr("%1 %2").arg(who, band);
    case EditKey::CrossoversOff:
        return tr("crossovers off");
    case EditKey::ResetEq:
        return tr("reset EQ %1").arg(who);
    case EditKey::ResetAllEq:
        return tr("reset all EQ");
    case EditKey::ResetAll:
        return tr("reset all");
    case EditKey::AutoDelay:
        return tr("auto delay %1").arg(who);
    case EditKey::ClearDelays:
        return tr("reset delays");
    case EditKey::CopyChannel:
        // key.index holds the source channel here, shown one-based.
        return tr("copy CH%1 to %2").arg(key.index + 1).arg(who);
    case EditKey::Group:
        return key.text;
    }
    // Any operation not handled above gets an empty name.
    return QString();
}
