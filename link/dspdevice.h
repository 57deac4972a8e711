#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QVector>

#include "link/cmdcode.h"
#include "link/datatransfer.h"
#include "link/stepguard.h"
#include "unitdata/uchar_buffer.h"
#include "link/writerecord.h"
#include "unitdata/dspconfig.h"
#include "unitdata/micbands.h"


class ConfigLoadInterceptor;
struct ConfigRecord;
class DataTransfer;
class FirmwareUpgrade;
class HidDevice;
class HidWatcher;
class QTimer;
struct WriteJob;
class WriteQueue;
enum class UpgradeOutcome : int;
enum class UpgradeTarget : int;

// The program's one connection to a unit: it watches for the unit, opens it,
// reads the whole parameter block into a live copy and performs every
// parameter write, scene-slot command, scene data transfer and the factory
// reset. Each parameter write sends one command and stores the same value in
// the live copy, so the copy mirrors the unit. Notices and questions go
// through SessionUi. Everything runs on the GUI thread. The session is the
// face of three parts: the connection and parameter loads (here), the write
// queue (WriteQueue) and the firmware upgrade (FirmwareUpgrade).
class DSPDevice : public QObject
{
    Q_OBJECT
public:
    static constexpr int kVendorId = 0x2018;
    static constexpr int kProductId = 0x0101;
    static constexpr int kMicPoints = MicBands::kPointCount;
    static constexpr int kSweepPoints = 400;

    // Scene-slot operations of sceneCommand().
    enum SceneOperation { SceneSave = 0, SceneRecall = 1, SceneDelete = 2 };

    // One entry per output channel; nothing in the program fills them yet.
    struct SweepTrace
    {
        QVector<double> points = QVector<double>(kSweepPoints, 50.0);
        int first = 0;
        int second = 0;
    };

    // Builds both blocks with the registry's counts and tries once to open a
    // unit that is already plugged in.
    explicit DSPDevice(QObject *parent = nullptr);
    ~DSPDevice() override;

    static DSPDevice *instance();

    // Connection and identity.
    bool isConnected() const;
    quint32 modelId() const;

    // The live block and the defaults kept for the flat view of bypassed channels.
    const DspConfig &config() const { return m_config; }
    const DspConfig &defaultConfig() const { return m_defaultConfig; }

    // Parameter writes. Each checks its arguments (a refused write sends and
    // stores nothing and returns false), sends one command unless the value
    // is unchanged where that is skipped, and stores the values in the live
    // block also without a unit. True when the values are in the live block.
    bool writeMain(double word0, double volume, bool word2, bool on);
    bool writeChannelVolume(int channel, double volume, bool on);
    bool writeChannelDelay(int channel, double delay);
    bool writeChannelPhase(int channel, double phase);
    bool writeEqBypass(int channel, bool on);
    bool writeMixGain(int channel, int input, double gain);
    bool writeMixRouting(int channel, int bits);
    bool writeBandFreq(int channel, int band, int frequency);
    bool writeBandEnable(int channel, int band, double value);
    bool writeBandKind(int channel, int band, int value);
    bool writeBand(int channel, int band, int frequency, double gain, double q, bool send);
    bool writeBandFull(int channel, int band, int frequency, double gain, double q, double enable);
    bool writeSpeakerType(int channel, int type, int aux);
    bool writeSource(int source);
    // Writes one record as `values` holds it, without the value rules above
    // (undo and sending offline edits put back exactly what a block held):
    // one command, and the record's bytes into the live block. False for a
    // record outside the unit's channels or sources.
    bool writeRecord(const ConfigRecord &record, const DspConfig &values);

    // Consulted with every complete parameter block before it is stored;
    // not owned, null for none.
    void setLoadInterceptor(ConfigLoadInterceptor *interceptor) { loadInterceptor = interceptor; }

    // Asked before every step that replaces settings (StepGuard); not
    // owned, null for none. guardStep() is true when the step may go on.
    void setStepGuard(StepGuard *guard) { m_stepGuard = guard; }
    StepGuard *stepGuard() const { return m_stepGuard; }
    bool guardStep(const ReplacedData &what);

    // Scene slots 0 … 9.
    bool sceneCommand(int operation, int slot);
    bool setCurrentScene(int slot);
    // Fills `buffer` with 11908 bytes of scene data: the live scene for slot -1
    // (or, returning false, without a unit), else the unit's slot.
    bool readSceneData(UCharBuffer &buffer, int slot);
    // Exactly 11908 bytes of scene data into the live block (slot -1) or a slot.
    bool writeSceneData(const UCharBuffer &data, int slot);
    // Ten flags, flag i = bit i of the block's sceneMask.
    QVector<bool> usedSceneSlots() const;
    // The 11908 bytes a slot is known to hold since the unit was connected:
    // read from it, written into it, saved from the live settings, or
    // recalled and then loaded. Empty when the session does not know.
    QByteArray knownSceneData(int slot) const { return m_knownScenes.value(slot); }
    // The slot last saved, recalled or chosen, when it holds a scene; else -1.
    int selectedSlot() const;
    void setSelectedSlot(int slot);

    // Asks first; resets the unit, recalls slot 0 and reloads the parameters.
    bool factoryReset();

    // The write queue (WriteQueue): the unit receives queued commands one at
    // a time, in order, each acknowledged or failed before the next; a scene
    // transfer or the factory reset is one job, with nothing between its
    // exchanges. All refuse (false) without a unit. A write that names its
    // record replaces a write of the same record that still waits in the
    // queue (never one on its way, never across a command that goes out as
    // it is). queueWriteAndWait returns whether the unit acknowledged,
    // running a local event loop meanwhile; it may be called from any depth
    // of nested loops. When the unit goes away, jobs still queued fail and
    // waiting callers return false.
    bool queueRecordWrite(const WriteRecord &record, const UCharBuffer &payload);
    // A command that goes out as it is: count bytes of data (may be null).
    bool queueWrite(CmdCode cmd, const void *data, int count);
    bool queueWriteAndWait(CmdCode cmd, const void *data, int count);
    // Before the final flush of the queue when the program exits: only
    // plain parameter writes stay queued (and are taken from then on);
    // every other job, loads and microphone reads end unsent.
    void prepareForExit();
    // Jobs queued or on their way.
    int queuedWrites() const;

    // Records whose last write failed after its tries: the live block holds
    // values the unit does not have. Their latest values go out again as soon
    // as the unit acknowledges anything; a load of the unit's block clears them.
    int notOnUnitCount() const;
    // The records counted there.
    QList<WriteRecord> notOnUnitRecords() const;

    // Microphone spectrum, 64 points 0 … 100 (their frequencies: MicBands).
    const QVector<double> &micLevels() const { return m_micLevels; }
    // The live analyser. While it runs the microphone is read every 50 ms
    // through the request engine, one read at a time and only while nothing
    // else wants the link: no write queued or on its way (scene transfers and
    // the factory reset are such jobs), no parameter load due or running, no
    // upgrade. It pauses for those and goes on after them, so an edit waits
    // at most for the one read already on its way. A disconnection stops it.
    // startAnalyser() is false without a unit.
    bool startAnalyser();
    void stopAnalyser();
    bool isAnalyserRunning() const;
    const QVector<SweepTrace> &sweepTraces() const { return m_sweepTraces; }

    // Firmware upgrade of the unit (local) or of its remote module: choose a
    // package, check its name, restart the unit into its loader, send the
    // image, compare checksums. Block, with events still processed, until
    // the sequence has ended; true only when the unit confirmed the image.
    bool upgradeFirmware();
    bool upgradeRemoteFirmware();
    // The same, telling how it ended.
    UpgradeOutcome upgrade(UpgradeTarget target);
    // A parameter load is due after a connection, or running.
    bool isLoadingParameters() const;
    // The last parameter load failed with the unit still connected: the
    // live block may not be the unit's. It is made again as soon as the
    // unit answers an exchange.
    bool parameterLoadOwed() const { return loadOwed; }
    // A load failed twice in a row (it is tried again once at once) on this
    // connection and none has succeeded since: nothing is known of the
    // unit's model or settings, so no step that needs them runs.
    bool parametersUnread() const { return unread; }
    // Why such a step stops.
    static QString unreadReason();

    // Set by a running firmware upgrade: connection changes then show no
    // notices and load no parameters.
    bool isUpgrading() const;
    void setUpgrading(bool on);
    bool upgradeTimedOut() const;
    void setUpgradeTimedOut(bool on);
    QTimer *upgradeWatchdog() const;
    DataTransfer *dataTransfer() const { return transfer; }

signals:
    void connectStateChanged();
    void dspParaLoaded();
    // A parameter load failed again after its second try (parametersUnread).
    void parametersUnreadable();
    void micSpectrumChanged();
    void freqSweepChanged();
    // Declared for the parameter model to relay; never emitted.
    void speakerStateChanged();
    void notOnUnitCountChanged(int count);
    // The unit acknowledged a command that replaces its settings as a whole
    // (a scene recall, a factory reset). The block that shows them is read
    // afterwards and may never arrive: what the live block held before is
    // no longer what the unit plays.
    void settingsReplaced();
    // The write queue has nothing queued and nothing on its way (it may be
    // said more than once).
    void writeQueueDrained();
    void analyserRunningChanged(bool running);

public slots:
    void loadDspConfigs();

private slots:
    void doDataRecieved(CmdCode cmd, UCharBuffer dat);
    void doProgressChanged(CmdCode cmd, int cur, int total);
    void doCmdSendError(CmdCode cmd);
    void closeDevice();
    void connectDevice();
    void readMicAmps();
    void notifyFreqSweepResult();
    void doRequestFinished(RequestId id, LinkOutcome outcome, CmdCode cmd, UCharBuffer dat);

private:
    friend class FirmwareUpgrade;

    bool validChannel(int channel) const;
    bool validInput(int input) const;
    bool sendOutputRecord(int channel);
    bool sendBand(int channel, int band, const EqBand &values);
    void replaceDeletedCurrentScene(int deleted);
    void watchParameterLoads();
    void unitWentSilent();
    bool runAndWait(const QSharedPointer<WriteJob> &job);
    // The unit answered: what it missed goes out again, a failed load is made again.
    void unitAnswered();
    void acceptBlock(const DspConfig &incoming);
    // The upgrade takes the link over: every request ends, no load runs.
    void abandonRequestsForUpgrade();
    // Nothing else waits for the link: a microphone read may go out.
    bool linkFreeForMicrophone() const;

    DspConfig m_config;
    DspConfig m_defaultConfig;
    QVector<double> m_micLevels;
    QVector<SweepTrace> m_sweepTraces;
    RequestId loadRequest = 0;
    RequestId micRequest = 0;
    // Records written since the running load began: the block it reads may
    // predate them, so their values are kept over the block read.
    QSet<WriteRecord> loadEdits;
    QSharedPointer<HidDevice> device;
    HidWatcher *watcher = nullptr;
    DataTransfer *transfer = nullptr;
    WriteQueue *writes = nullptr;
    FirmwareUpgrade *upgrader = nullptr;
    QTimer *loadTimer = nullptr;
    QTimer *micTimer = nullptr;
    QTimer *sweepTimer = nullptr;
    int vendorId = kVendorId;
    int productId = kProductId;
    int m_selectedSlot = -1;
    // What each slot holds, as far as the session has seen it (knownSceneData).
    QHash<int, QByteArray> m_knownScenes;
    // The slot recalled last: the next complete load shows what it holds.
    int m_recalledSlot = -1;
    int sweepChannel = -1;
    ConfigLoadInterceptor *loadInterceptor = nullptr;
    StepGuard *m_stepGuard = nullptr;
    bool parametersLoading = false; // a block read has started and not ended
    bool loadOwed = false;
    bool loadRetried = false; // the failed load is being made again
    bool unread = false;
    bool exiting = false; // prepareForExit() was called
};
