#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <memory>

#include "link/cmdcode.h"
#include "link/dspdevice.h"
#include "link/hidbackend.h"
#include "unitdata/uchar_buffer.h"
#include "unitdata/dspconfig.h"
#include "sim/microphone.h"

struct VirtualUnitCore;

// A DSP unit without hardware. Once attached it is the process-wide HID
// backend, so HidDevice, the link thread, engine and session run unchanged
// against it; plugging it in and pulling it out reaches every HidWatcher.
// It answers every packet with the same command code and a valid checksum,
// holds a parameter block, ten scene slots and microphone levels, and has an
// upgrade loader that appears on the bus after a reset. Like the firmware it
// handles one packet at a time: a reply is made when the packet has arrived
// and the previous reply has gone out, so it is due at max(arrival, previous
// reply) + latency (+ its late delay), and replies leave in the order the
// packets came. Reads take them once due (a timed wait, never a spin).
// Faults count the packets the unit received, from 1.
// Lives on the thread that created it (for its timers); every other call is
// thread-safe.
class VirtualUnit : public QObject, public HidBackend
{
    Q_OBJECT
public:
    static constexpr quint32 kDefaultModelId = 0x8CEDAB01u;
    // It answers to the ids the session looks for.
    static constexpr int kVendorId = DSPDevice::kVendorId;
    static constexpr int kProductId = DSPDevice::kProductId;
    // After a reset or finish command the unit acknowledges, then leaves the
    // bus this much later and comes back after the loader delay.
    static constexpr int kBusLeaveDelayMs = 100;
    static constexpr int kDefaultLoaderDelayMs = 1500;
    static constexpr int kDefaultFaultChunks = 4;

    // Upgrade loader faults to rehearse.
    enum class LoaderFault {
        None,
        NeverReturns,   // the unit leaves the bus after the reset and stays away
        StopsAnswering, // the loader goes silent after some image chunks
        WrongChecksum,  // the checksum query reports a value that differs
        PulledOut,      // the unit is pulled out after some image chunks
        SlowToStart,    // the loader ignores its first ready queries (the chunk count of them)
    };

    // Faults drawn for each received packet from a seeded random source, on
    // top of the numbered ones; chances are per thousand packets, at most one
    // fault per packet. A late reply holds back the replies behind it, as a
    // busy unit would: they come in order.
    struct RandomFaults
    {
        quint32 seed = 1;
        int dropPerMille = 0;       // the packet is lost: neither taken nor answered
        int unansweredPerMille = 0; // taken, but its reply is lost
        int corruptPerMille = 0;    // answered with the checksum off by one
        int shortenPerMille = 0;    // answered with a 63-byte report
        int latePerMille = 0;       // answered lateMs after its latency
        int lateMs = 0;
        int jitterUs = 0;           // every reply's latency grows by 0 … jitterUs
    };
    // Faults the unit has carried out, numbered and random alike.
    struct FaultTally
    {
        int dropped = 0;
        int unanswered = 0;
        int corrupted = 0;
        int shortened = 0;
        int late = 0;
        int ignored = 0; // packets that came while it did not answer
    };

    explicit VirtualUnit(quint32 modelId = kDefaultModelId, QObject *parent = nullptr);
    ~VirtualUnit() override; // detaches

    // Becomes the HID backend and plugs the unit in (watchers hear
    // connected()); unless told to stay out, as for a unit that comes later.
    void attach(bool pluggedIn = true);
    // Pulls the unit out and gives the HID seam back to hidapi.
    void detach();
    bool isAttached() const;

    // The unit's memory. The scene mask and current scene live in the block.
    quint32 modelId() const;
    // The unit's outputs (its family's count).
    int outputCount() const;
    DspConfig config() const;
    void setConfig(const DspConfig &block);
    QByteArray sceneSlot(int slot) const; // 11908 bytes
    void setSceneSlot(int slot, const QByteArray &sceneData);
    quint32 sceneMask() const;
    int currentScene() const;
    int selectedSlot() const; // slot of the next scene read or write
    // Fixed microphone levels, 32 bytes 0 … 255; the microphone stops
    // hearing the outputs.
    void setMicLevels(const QByteArray &levels);
    // From now on the microphone hears the unit's own outputs (SimMicrophone)
    // through these filters; an empty function goes back to fixed levels.
    void setOutputResponse(SimMicrophone::FilterResponse response);
    // From now on the microphone sits in a cabin (SimMicrophone::setCabin):
    // per output the driver's response at SimMicrophone::cabinFrequencies(),
    // empty for an output without one. Fixed levels end it.
    void setCabin(const QVector<QVector<SimMicrophone::Complex>> &drivers, SimMicrophone::OutputTransfer transfer);
    bool hasCabin() const;
    // A microphone moved around the listening area (SimMicrophone::setSpread).
    void setMicSpread(double db, quint32 seed = SimMicrophone::kDefaultSeed);
    // Off: what the microphone hears does not flicker (for exact comparisons).
    void setMicFlicker(bool on);
    void factoryReset();
    // Block and slots to and from a file (the CLI's --sim-state).
    bool saveState(const QString &fileName, QString *error = nullptr) const;
    bool loadState(const QString &fileName, QString *error = nullptr);

    // Settings.
    void setReplyLatencyUs(int microseconds);
    void setReplyLatencyMs(int milliseconds) { setReplyLatencyUs(milliseconds * 1000); }
    // How long the unit stays away from the bus when it restarts.
    void setLoaderDelayMs(int milliseconds);
    // The chunk count applies to StopsAnswering and PulledOut: that many
    // image chunks are taken, the next one is not; for SlowToStart, that
    // many ready queries go unanswered each time the loader starts.
    void setLoaderFault(LoaderFault fault, int afterChunks = kDefaultFaultChunks);

    // Faults, by the number of the received packet (counted from 1).
    void dropReplies(const QList<int> &packetNumbers);
    void corruptReplies(const QList<int> &packetNumbers); // checksum off by one
    void shortenReplies(const QList<int> &packetNumbers); // a 63-byte report
    // Packet number -> milliseconds its reply comes after its latency; the
    // replies behind it wait for it.
    void delayReplies(const QHash<int, int> &delayMsByPacket);
    void setAnswering(bool answering);                    // false: no more replies
    // No packet from this one on (counted from 1) is answered; 0: never.
    void setSilentFrom(int packetNumber);
    // Replaces the random faults and seeds their source anew.
    void setRandomFaults(const RandomFaults &faults);
    FaultTally faultTally() const;
    void clearFaults();                                   // the loader's and the random ones too
    Q_INVOKABLE void pullOut();
    void plugIn();
    bool isPluggedIn() const;
    // Off: pulling out and plugging in are not announced to the watchers,
    // as on a system where no udev monitor runs.
    void setAnnouncing(bool announcing);
    // The unit is there, but opening it fails for lack of permission (its
    // node without the udev rule).
    void setAccessDenied(bool denied);
    // On: opens fail as if another program held the unit's lock.
    void setHeldByAnotherProgram(bool held);

    // What the unit received: the 64-byte packets in order.
    int packetsReceived() const;
    // Replies made and not yet read (due or still to come).
    int pendingReplies() const;
    QList<UCharBuffer> receivedPackets() const;
    void clearReceivedPackets();
    // Handles opened through the seam and not yet closed.
    int openHandleCount() const;

    // Loader state.
    bool inLoader() const;
    // The image the unit (or its remote module) runs: the last one a loader
    // took with its finish command, empty before any.
    QByteArray firmwareImage(bool remote) const;
    // What the loader received since its last finish, finished or not.
    QByteArray receivedImage(bool remote) const;
    int finishedImages() const;

    // HidBackend
    std::unique_ptr<HidBackendHandle> open(unsigned short vendorId, unsigned short productId,
                                           HidOpenError *error) override;
    bool isPresent(unsigned short vendorId, unsigned short productId) override;

private:
    Q_INVOKABLE void doRestart(bool intoLoader);

    std::shared_ptr<VirtualUnitCore> core;
    bool attached = false;
    int loaderDelayMs = kDefaultLoaderDelayMs;
    LoaderFault loaderFault = LoaderFault::None;
};
