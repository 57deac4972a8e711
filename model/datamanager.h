#pragma once

#include <QList>
#include <QObject>
#include <QVector>

#include "unitdata/uchar_buffer.h"
#include "model/editkey.h"
#include "unitdata/dspconfig.h"
#include "unitdata/paramlimits.h"

class DSPDevice;
class DspConfig;
class OutputChannel;
namespace FilterImport {
struct Plan;
}
namespace AutoTune {
struct Plan;
}

// The one object through which every panel reads and edits the unit's
// parameters. Values live in the session's live block; each edit becomes one
// session write (which sends it to the unit and stores it). On top of that the
// model keeps what the unit does not know: the selected channel, the linked
// set that EQ edits spread over, the EQ mode and the value limits.
class DataManager : public QObject
{
    Q_OBJECT
public:
    // The block's own layout constants, under the names the panels use.
    static constexpr int kBandCount = DspLayout::kEqBandCount;
    static constexpr int kHighPassBand = DspLayout::kBandHighPass;
    static constexpr int kLowPassBand = DspLayout::kBandLowPass;
    static constexpr int kSlotCount = DspLayout::kSceneSlotCount;
    static constexpr int kSourceCount = DspLayout::kSourceCount;
    static constexpr int kMainVolumeMin = ParamLimits::kMainVolumeMin;
    static constexpr int kMainVolumeMax = ParamLimits::kMainVolumeMax;
    static constexpr int kChannelVolumeMin = int(ParamLimits::kVolumeMin);
    static constexpr int kChannelVolumeMax = int(ParamLimits::kVolumeMax);
    static constexpr double kCrossoverGain = DspLayout::kCrossoverGain;
    static constexpr double kCrossoverBaseQ = DspLayout::kCrossoverBaseQ;
    static constexpr double kCrossoverTypeStep = DspLayout::kCrossoverTypeStep;

    enum EqType { Parametric = 0, Graphic = 1 };

    explicit DataManager(DSPDevice *device, QObject *parent = nullptr);
    ~DataManager() override;

    static DataManager *instance();

    // --- editing state ---
    OutputChannel *channel(int index) const;
    const QVector<OutputChannel *> &allChannels() const { return channels; }
    OutputChannel *selectedChannel() const { return selected; }
    QList<OutputChannel *> linkedSet() const { return linked; }
    int eqType() const { return eqMode; }
    // In graphic mode the EQ bands keep their frequencies and Q; the unit
    // knows nothing of the mode, so the crossover filters stay editable.
    bool fixedInGraphicMode(int band) const { return eqMode == Graphic && band < kBandCount; }
    int bandCount() const { return kBandCount; }
    double gainMinimum() const { return gainMin; }
    double gainMaximum() const { return gainMax; }
    double freqMinimum() const { return freqMin; }
    double freqMaximum() const { return freqMax; }
    double qMinimum() const { return qMin; }
    double qMaximum() const { return qMax; }

    // --- readings of the live block (0 for channels out of range) ---
    double mainVolume() const;
    bool mainOn() const;
    double channelVolume(int ch) const;
    double channelDelay(int ch) const;
    double channelPhase(int ch) const;
    bool channelOn(int ch) const;
    bool eqBypass(int ch) const;
    // Bypassed channels read frequency, gain and Q of bands 0 ... 30 from the
    // default block; a crossover gain always reads -3; bands above 32 read 0.
    double bandGain(int ch, int band) const;
    double bandQ(int ch, int band) const;
    int bandFreq(int ch, int band) const;
    int bandKind(int ch, int band) const;
    double bandEnable(int ch, int band) const;
    bool isRouted(int ch, int input) const;
    int source() const;
    int speakerType(int ch) const;
    // The name shown for output channel ch wherever the channel is named: the
    // one the user gave it on this unit model, else its speaker type's name.
    QString channelName(int ch) const;
    bool hasOwnChannelName(int ch) const;
    int currentScene() const;
    QVector<bool> usedSceneSlots() const;
    int selectedSlot() const;

    // --- edits ---
    void setMainVolume(int dB, bool on);
    void setChannelVolume(int ch, double dB, bool on);
    void setChannelDelay(int ch, double ms);
    void setChannelPhase(int ch, double degrees);
    void setEqBypass(int ch, bool on);
    void setRoutingGain(int ch, int input, double dB);
    void setRoutingMask(int ch, quint32 mask);
    void setSource(int code);
    void setEqType(int type);
    void setSpeakerType(int ch, int type, int aux = 0);
    // Kept in the program's settings for the unit's model, never sent to the
    // unit; a blank name gives the channel its speaker type's name back.
    void setChannelName(int ch, const QString &name);

    // Group EQ edits: spread over the linked set (see each for the rules).
    void setBandGain(int band, double gain);
    void setBandFreq(int band, double freq);
    void setBandQ(int band, double q);
    void setBandEnable(int band, double value);
    void setBandKind(int band, int kind);
    void setBandFromGraph(int ch, int band, int freq, double gain, double q);

    // Output-channel edits of one channel that spread over the channels
    // linked with it (linkedWith): the others move by the same step, each
    // within its own limits (the delay in the unit and to the hundredth the
    // strips show), a mute or unmute mutes or unmutes each of them, and a
    // polarity edit turns each one's polarity over. One edit, whatever
    // number of channels.
    void setVolumeLinked(int ch, double dB, bool on);
    void setMuteLinked(int ch, bool muted);
    void setDelayLinked(int ch, double ms);
    void setPhaseLinked(int ch, double degrees);
    // Routes exactly the inputs whose bits are set, as a strip's input
    // buttons do: an analog source writes the gain of each input whose
    // state changes (0 dB routed, -40 dB not), a digital one the gains of
    // its left and right (bits 0 and 1: -15 dB or -40 dB); then the mask.
    void setRoutedInputs(int ch, quint32 inputs);
    // After a load: sizes everything to the family of the unit's model id.
    // A model id of no known family leaves the family as it was.
    void adoptUnitFamily();

    // The automatic delay from the distances (cm) of the speakers to the
    // listener: every measured channel is delayed so that all arrive with
    // the farthest. A distance of 0 (or below, or not a number) is "not
    // measured": that channel's delay is left alone. One edit; returns the
    // channels not measured.
    QList<int> setDelaysFromDistances(const QVector<double> &distancesCm);
    // Every channel's delay back to 0 ms, as one edit.
    void clearDelays();
    // The delay (ms) a distance difference in centimetres gives, 0 ... 10 ms.
    static double msOfCentimetres(double cm);

    // What copyChannel copies: the 31 EQ bands, the two crossover filters,
    // and the time alignment (delay and polarity).
    enum CopyPart { CopyEq = 0x1, CopyCrossover = 0x2, CopyDelay = 0x4, CopyAll = 0x7 };
    // Copies the parts of channel `from` to each channel of `to` (the channel
    // itself and channels beyond the unit's outputs are skipped), as one edit.
    void copyChannel(int from, const QList<int> &to, int parts);
    // The channel on the other side of the car: the lowest-numbered channel
    // whose speaker type mirrors that of `ch`; -1 when there is none.
    int mirrorChannel(int ch) const;

    // Puts a planned filter import (model/filterimport.h) into the live
    // block and on its way to the unit, as one edit: every changed band
    // record once, each channel's volume when the plan sets it. Refuses
    // (false, nothing changed) a plan that is not ok.
    bool applyFilterImport(const FilterImport::Plan &plan);
    // Puts an automatic tune's plan (model/autotune.h) into the live block
    // and on its way to the unit, as one edit, after the backup: every
    // record of a changed channel that differs. Refuses (false, nothing
    // changed) a plan that is not ok or whose backup could not be kept.
    bool applyAutoTune(const AutoTune::Plan &plan);

    void crossoversOffAll();
    void resetEq(int ch);
    void resetAllEq();
    // "Reset All": asks first; on confirmation resets every channel's EQ,
    // delay, phase, volume and speaker type. Returns whether it was confirmed.
    bool resetAll();

    // --- scene slots and whole-unit operations, passed to the session ---
    bool selectScene(int slot);
    bool saveScene(int slot);
    bool loadScene(int slot);
    bool deleteScene(int slot);
    bool readScene(UCharBuffer &buffer, int slot);
    bool writeScene(const UCharBuffer &data, int slot);
    void loadDspConfigs();
    bool factoryReset();
    bool firmwareUpgrade();
    bool remoteFirmwareUpgrade();

    // --- selection ---
    void selectChannel(OutputChannel *c);
    void setLinkedSet(QList<OutputChannel *> list);

    // --- links and locks ---
    // The channels whose links are on (the strips' link buttons). An edit of
    // one of them reaches every other one that is not locked: volume, mute,
    // delay and polarity from any of them, EQ and crossovers while the
    // selected channel is one of them (the linked set then holds them all).
    void setLinkedChannels(const QList<int> &channels);
    QList<int> linkedChannels() const { return linkGroup; }
    // A locked channel is left out of every edit that spreads from another
    // channel; its own edits are its own.
    void setChannelLocked(int ch, bool locked);
    bool isChannelLocked(int ch) const { return lockedChannels.contains(ch); }
    // The channels an edit of ch reaches, ch first: ch alone unless its link
    // is on (or, without links, it is in the linked set), then every linked
    // channel that is not locked.
    QList<int> linkedWith(int ch) const;

    // --- edit notifications (the undo history listens) ---
    // Every edit above is announced by editStarted before it touches the
    // live block and editFinished after; nested calls (a reset made of other
    // edits) are announced once, by the outermost. A panel may bundle several
    // edits into one step (a drag, the automatic delay) between these two;
    // the calls nest and must pair.
    void beginEditGroup(const QString &description);
    void endEditGroup();
    // After values were put back into the live block without the edits above
    // (undo, redo): every panel redraws as after a load.
    void announceRestored();
    // Puts a saved block's settings back (a backup's live settings): the
    // records that differ are written, as one edit named `label`.
    // False without a session.
    bool restoreBlock(const DspConfig &saved, const QString &label);

signals:
    void dspParamLoaded();
    void eqChannelChanged();
    void eqParamChanged();
    void eqTypeChanged();
    void speakerTypeChanged();
    void channelNamesChanged();
    void sourceChanged();
    void paramStateChanged();
    void micSpectrumChanged();
    void freqSweepChanged();
    void speakerStateChanged();
    void selectedChannelChanged(OutputChannel *channel);
    void outputVolumeChanged(int channel);
    void outputDelayChanged(int channel);
    void outputPhaseChanged(int channel);
    void allEqReset();
    void eqByPassChanged(bool on);
    void editStarted(const EditKey &key);
    void editFinished();

private slots:
    void doDspParaLoaded();

private:
    const DspConfig &live() const;
    const DspConfig &flat() const;
    bool validChannel(int ch) const;
    bool validInput(int input) const;
    static bool validBand(int band) { return band >= 0 && band <= kLowPassBand; }
    bool isLinked(int ch) const;
    // The linked set without its locked channels (the selected one stays).
    QList<OutputChannel *> spreadSet() const;
    void resetChannelEq(int ch);
    // Every channel's EQ to its defaults, without the backup (the callers keep it).
    void resetEveryEq();

    class EditScope;
    int editDepth = 0;

    QVector<OutputChannel *> channels;
    QList<OutputChannel *> linked;
    QList<int> linkGroup;
    QList<int> lockedChannels;
    DSPDevice *device = nullptr;
    OutputChannel *selected = nullptr;
    double gainMin = ParamLimits::kGainMin;
    double gainMax = ParamLimits::kGainMax;
    double freqMin = ParamLimits::kFreqMin;
    double freqMax = ParamLimits::kFreqMax;
    double qMin = ParamLimits::kQMin;
    double qMax = ParamLimits::kQMax;
    int eqMode = Parametric;
};
