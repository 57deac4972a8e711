#pragma once

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QVector>

#include "link/cmdcode.h"
#include "link/uchar_buffer.h"
#include "model/dspconfig.h"


class DataTransfer;
class HidDevice;
class HidWatcher;
class QTimer;
struct WriteJob;
enum class UpgradeOutcome : int;
enum class UpgradeTarget : int;

// The program's one connection to a unit: it watches for the unit, opens it,
// reads the whole parameter block into a live copy and performs every
// parameter write, scene-slot command, scene data transfer and the factory
// reset. Each parameter write sends one command and stores the same value in
// the live copy, so the copy mirrors the unit. Notices and questions go
// through SessionUi. Everything runs on the GUI thread.
class DSPDevice : public QObject
{
    Q_OBJECT
public:
    static constexpr int kVendorId = 0x2018;
    static constexpr int kProductId = 0x0101;
    static constexpr int kMicPoints = 64;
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
    // The slot last saved, recalled or chosen, when it holds a scene; else -1.
    int selectedSlot() const;
    void setSelectedSlot(int slot);

    // Asks first; resets the unit, recalls slot 0 and reloads the parameters.
    bool factoryReset();

    // The write queue: the unit receives queued commands one at a time, in
    // order, each acknowledged or failed before the next. Both refuse (false)
    // without a unit. queueWriteAndWait returns whether the unit acknowledged,
    // processing events meanwhile; when the unit goes away, jobs still queued
    // fail and their waiting callers return false at once.
    bool queueWrite(CmdCode cmd, const void *data, int count);
    bool queueWriteAndWait(CmdCode cmd, const void *data, int count);
    int queuedWrites() const { return int(writeQueue.size()); }

    // Microphone spectrum, 64 points 0 … 100.
    const QVector<double> &micLevels() const { return m_micLevels; }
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

    // Set by a running firmware upgrade: connection changes then show no
    // notices and load no parameters.
    bool isUpgrading() const { return upgrading; }
    void setUpgrading(bool on) { upgrading = on; }
    bool upgradeTimedOut() const { return m_upgradeTimedOut; }
    void setUpgradeTimedOut(bool on) { m_upgradeTimedOut = on; }
    QTimer *upgradeWatchdog() const { return upgradeTimer; }
    DataTransfer *dataTransfer() const { return transfer; }

signals:
    void connectStateChanged();
    void dspParaLoaded();
    void micSpectrumChanged();
    void freqSweepChanged();
    // Declared for the parameter model to relay; never emitted.
    void speakerStateChanged();

public slots:
    void loadDspConfigs();

private slots:
    void doDataRecieved(CmdCode cmd, UCharBuffer dat);
    void doProgressChanged(CmdCode cmd, int cur, int total);
    void doUpgradeTimeout();
    void doCmdSendError(CmdCode cmd);
    void closeDevice();
    void connectDevice();
    void readMicAmps();
    void notifyFreqSweepResult();

protected:
    void customEvent(QEvent *event) override;

private:
    bool validChannel(int channel) const;
    bool validInput(int input) const;
    bool sendOutputRecord(int channel);
    bool sendBand(int channel, int band, const EqBand &values);
    void replaceDeletedCurrentScene(int deleted);
    void failQueuedJobs();
    void watchParameterLoads();
    UpgradeOutcome runUpgrade(UpgradeTarget target);

    DspConfig m_config;
    DspConfig m_defaultConfig;
    QVector<double> m_micLevels;
    QVector<SweepTrace> m_sweepTraces;
    QList<QSharedPointer<WriteJob>> writeQueue;
    QSharedPointer<HidDevice> device;
    HidWatcher *watcher = nullptr;
    DataTransfer *transfer = nullptr;
    QTimer *loadTimer = nullptr;
    QTimer *upgradeTimer = nullptr;
    QTimer *micTimer = nullptr;
    QTimer *sweepTimer = nullptr;
    int vendorId = kVendorId;
    int productId = kProductId;
    int m_selectedSlot = -1;
    int sweepChannel = -1;
    bool upgrading = false;
    bool m_upgradeTimedOut = false;
    bool upgradeRunning = false;    // from the file choice to the end
    bool parametersLoading = false; // a block read has started and not ended
};
