#pragma once

// The unit's complete parameter block (12004 bytes) in the unit's own memory
// layout. Every field is read and written at its byte offset, little-endian;
// no C structure is ever laid over the bytes.

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

namespace DspLayout {

constexpr int kConfigSize = 12004;
constexpr int kSceneDataSize = 11908;   // the channel records and reserved0
constexpr int kChannelCount = 12;
constexpr int kChannelSize = 992;

// Band index: 0 … 30 EQ bands, 31 high-pass, 32 low-pass.
constexpr int kEqBandCount = 31;
constexpr int kBandHighPass = 31;
constexpr int kBandLowPass = 32;
constexpr int kBandIndexMax = 32;
constexpr int kBandSlotCount = 33;

constexpr int kEqBandSize = 20;
constexpr int kAnalogMixCount = 2;      // sources 0 and 1
constexpr int kAnalogMixSize = 112;
constexpr int kAnalogSlots = 14;        // gain[14] then routed[14]
constexpr int kDigitalMixCount = 5;     // sources 2, 3, 4 at index source − 2; 3 and 4 reserved
constexpr int kStereoMixSize = 16;
constexpr int kInputReservedCount = 15;
constexpr int kSourceCount = 5;
constexpr int kSceneSlotCount = 10;

// Top level.
constexpr int kOffChannels = 0;
constexpr int kOffReserved0 = 11904;
constexpr int kOffMainWord0 = 11908;
constexpr int kOffMainVolume = 11912;
constexpr int kOffMainWord2 = 11916;
constexpr int kOffMainOn = 11920;
constexpr int kMainRecordSize = 16;
constexpr int kOffInputReserved = 11924;
constexpr int kOffSource = 11984;
constexpr int kOffCurrentScene = 11988;
constexpr int kOffSceneMask = 11992;
constexpr int kOffModelId = 11996;
constexpr int kOffVersion = 12000;

// Inside a channel record.
constexpr int kChVolume = 0;
constexpr int kChDelay = 4;
constexpr int kChPhase = 8;
constexpr int kChOutputOn = 12;
constexpr int kChEqBypass = 16;
constexpr int kChAnalogMix = 20;
constexpr int kChDigitalMix = 244;
constexpr int kChSpeakerType = 324;
constexpr int kChSpeakerTypeAux = 328;
constexpr int kChEq = 332;
constexpr int kChHighPass = 952;
constexpr int kChLowPass = 972;

// Inside an EqBand record.
constexpr int kBandEnable = 0;
constexpr int kBandFreq = 4;
constexpr int kBandGain = 8;
constexpr int kBandQ = 12;
constexpr int kBandKind = 16;

// Inside a StereoMix record.
constexpr int kStereoGainL = 0;
constexpr int kStereoGainR = 4;
constexpr int kStereoRoutedL = 8;
constexpr int kStereoRoutedR = 12;

constexpr quint32 kDefaultVersion = 0x20180104;

// Band kinds stored in the `kind` word.
constexpr float kKindPeaking = 0.0f;
constexpr float kKindHighPass = 3.0f;
constexpr float kKindLowPass = 4.0f;

// A crossover filter's Q carries its type: 0 BUTTER_W, 1 BESSEL, 2 LINKWITZ.
constexpr double kCrossoverBaseQ = 0.70710677;
constexpr double kCrossoverTypeStep = 0.013;
constexpr int kCrossoverTypeCount = 3;
constexpr float kCrossoverGain = -3.0f;   // a crossover's gain always reads −3
constexpr int kCrossoverSlopeMax = 8;     // slope index n = 6·n dB per octave

constexpr bool isValidChannel(int ch) { return ch >= 0 && ch < kChannelCount; }
constexpr bool isValidBand(int band) { return band >= 0 && band <= kBandIndexMax; }
constexpr bool isCrossoverBand(int band) { return band == kBandHighPass || band == kBandLowPass; }

// Byte offsets within the whole block; -1 for an index out of range.
constexpr int channelOffset(int ch) { return isValidChannel(ch) ? kOffChannels + ch * kChannelSize : -1; }
constexpr int channelFieldOffset(int ch, int field) { return isValidChannel(ch) ? channelOffset(ch) + field : -1; }
constexpr int bandOffset(int ch, int band)
{
    return !isValidChannel(ch) || !isValidBand(band) ? -1
        : channelOffset(ch) + (band < kEqBandCount ? kChEq + band * kEqBandSize
                               : band == kBandHighPass ? kChHighPass : kChLowPass);
}
constexpr int analogMixOffset(int ch, int source)
{
    return isValidChannel(ch) && source >= 0 && source < kAnalogMixCount
        ? channelOffset(ch) + kChAnalogMix + source * kAnalogMixSize : -1;
}
constexpr int analogGainOffset(int ch, int source, int input)
{
    return analogMixOffset(ch, source) >= 0 && input >= 0 && input < kAnalogSlots
        ? analogMixOffset(ch, source) + input * 4 : -1;
}
constexpr int analogRoutedOffset(int ch, int source, int input)
{
    return analogGainOffset(ch, source, input) >= 0 ? analogGainOffset(ch, source, input) + kAnalogSlots * 4 : -1;
}
constexpr int digitalMixOffset(int ch, int index)
{
    return isValidChannel(ch) && index >= 0 && index < kDigitalMixCount
        ? channelOffset(ch) + kChDigitalMix + index * kStereoMixSize : -1;
}

} // namespace DspLayout

// One filter record: an EQ band or a crossover filter (see the band index).
// For a crossover `enable` holds the slope index and `q` the filter type.
struct EqBand
{
    float enable = 0.0f;
    float freq = 0.0f;
    float gain = 0.0f;
    float q = 0.0f;
    float kind = 0.0f;

    bool isOn() const { return enable != 0.0f; }
    friend bool operator==(const EqBand &a, const EqBand &b)
    {
        return a.enable == b.enable && a.freq == b.freq && a.gain == b.gain && a.q == b.q && a.kind == b.kind;
    }
    friend bool operator!=(const EqBand &a, const EqBand &b) { return !(a == b); }
};

// Routing of a two-channel digital source into one output.
struct StereoMix
{
    float gainL = 0.0f;
    float gainR = 0.0f;
    float routedL = 0.0f;
    float routedR = 0.0f;

    friend bool operator==(const StereoMix &a, const StereoMix &b)
    {
        return a.gainL == b.gainL && a.gainR == b.gainR && a.routedL == b.routedL && a.routedR == b.routedR;
    }
};

// The first five words of a channel record, which one output command carries.
struct OutputRecord
{
    float volume = 0.0f;
    float delay = 0.0f;
    float phase = 0.0f;
    float outputOn = 0.0f;
    float eqBypass = 0.0f;

    friend bool operator==(const OutputRecord &a, const OutputRecord &b)
    {
        return a.volume == b.volume && a.delay == b.delay && a.phase == b.phase && a.outputOn == b.outputOn
            && a.eqBypass == b.eqBypass;
    }
};

// The four words one main-output command carries as a whole.
struct MainRecord
{
    float word0 = 0.0f;
    float volume = 0.0f;
    float word2 = 0.0f;
    float on = 0.0f;

    friend bool operator==(const MainRecord &a, const MainRecord &b)
    {
        return a.word0 == b.word0 && a.volume == b.volume && a.word2 == b.word2 && a.on == b.on;
    }
};

// The Q word that carries crossover filter type `type`, and back (nearest type,
// clamped to the known types).
double crossoverQ(int type);
int crossoverType(double q);

class DspConfig
{
public:
    DspConfig();                                  // 12004 zero bytes
    // A block of exactly 12004 bytes; anything else gives an all-zero block
    // (check with isValidSize first where that matters).
    static DspConfig fromBytes(const QByteArray &bytes);
    static bool isValidSize(qsizetype size) { return size == DspLayout::kConfigSize; }

    const QByteArray &bytes() const { return m_bytes; }
    const char *constData() const { return m_bytes.constData(); }
    char *data() { return m_bytes.data(); }
    static constexpr int size() { return DspLayout::kConfigSize; }
    // Replaces the whole block; false (and nothing changed) unless exactly 12004 bytes.
    bool setBytes(const QByteArray &bytes);
    void clear();                                 // all bytes zero

    // Scene data: the first 11908 bytes.
    QByteArray sceneData() const;
    // False (and nothing changed) unless exactly 11908 bytes.
    bool setSceneData(const QByteArray &data);

    // Raw little-endian access; offsets outside the block read 0 and do not write.
    float floatAt(int offset) const;
    qint32 int32At(int offset) const;
    quint32 uint32At(int offset) const;
    bool setFloatAt(int offset, float value);
    bool setInt32At(int offset, qint32 value);
    bool setUInt32At(int offset, quint32 value);

    // Top level.
    qint32 reserved0() const;
    float mainWord0() const;
    float mainVolume() const;
    float mainWord2() const;
    float mainOn() const;
    MainRecord mainRecord() const;
    void setMainWord0(float v);
    void setMainVolume(float v);
    void setMainWord2(float v);
    void setMainOn(float v);
    void setMainRecord(const MainRecord &r);
    float inputReserved(int i) const;
    bool setInputReserved(int i, float v);
    qint32 source() const;
    void setSource(qint32 v);
    qint32 currentScene() const;
    void setCurrentScene(qint32 v);
    quint32 sceneMask() const;
    void setSceneMask(quint32 v);
    quint32 modelId() const;
    void setModelId(quint32 v);
    quint32 version() const;
    void setVersion(quint32 v);

    // Per channel (ch 0 … 11). Readings of a channel out of range give 0;
    // setters of one return false and change nothing.
    float volume(int ch) const;
    float delay(int ch) const;
    float phase(int ch) const;
    float outputOn(int ch) const;
    float eqBypass(int ch) const;
    bool setVolume(int ch, float v);
    bool setDelay(int ch, float v);
    bool setPhase(int ch, float v);
    bool setOutputOn(int ch, float v);
    bool setEqBypass(int ch, float v);

    OutputRecord outputRecord(int ch) const;
    bool setOutputRecord(int ch, const OutputRecord &r);

    // Analog routing for source 0 or 1, input slot 0 … 13.
    float analogGain(int ch, int source, int input) const;
    float analogRouted(int ch, int source, int input) const;
    bool setAnalogGain(int ch, int source, int input, float v);
    bool setAnalogRouted(int ch, int source, int input, float v);

    // Digital routing entry 0 … 4 (source − 2; 3 and 4 reserved).
    StereoMix digitalMix(int ch, int index) const;
    bool setDigitalMix(int ch, int index, const StereoMix &m);

    // Routing under an input source 0 … 4, the way the mix commands address
    // it: sources 0 and 1 use analogMix[source] slot `input`; a digital
    // source s uses digitalMix[s − 2], left for an even input, right for an
    // odd one. Source or input (0 … 13) out of range: 0 / false.
    float mixGain(int ch, int source, int input) const;
    bool setMixGain(int ch, int source, int input, float gain);
    bool isMixRouted(int ch, int source, int input) const;
    // Routing bits: for source 0 or 1 bit i sets routed[i] for every input
    // i < inputCount; for source s of 2 … 4 bits 2s and 2s + 1 set the left and
    // right flag of digitalMix[s − 2].
    bool setMixRouting(int ch, int source, quint32 bits, int inputCount);
    quint32 mixRouting(int ch, int source, int inputCount) const;

    qint32 speakerType(int ch) const;
    qint32 speakerTypeAux(int ch) const;
    bool setSpeakerType(int ch, qint32 v);
    bool setSpeakerTypeAux(int ch, qint32 v);

    // Filters by band index 0 … 32.
    EqBand band(int ch, int band) const;
    bool setBand(int ch, int band, const EqBand &b);
    EqBand highPass(int ch) const { return band(ch, DspLayout::kBandHighPass); }
    EqBand lowPass(int ch) const { return band(ch, DspLayout::kBandLowPass); }

    friend bool operator==(const DspConfig &a, const DspConfig &b) { return a.m_bytes == b.m_bytes; }
    friend bool operator!=(const DspConfig &a, const DspConfig &b) { return !(a == b); }

private:
    QByteArray m_bytes;
};

// The band as the program shows it. While the channel's eqBypass is set, the
// frequency, gain and Q of EQ bands 0 … 30 come from the same channel of
// `flat` (the session's default block); enable and kind always come from
// `live`. A crossover filter always comes from `live`, with gain −3.
// Out-of-range channel or band: an all-zero band.
EqBand flatViewBand(const DspConfig &live, const DspConfig &flat, int ch, int band);

// The 31 default band frequencies (Hz, third-octave series, 31 for 31.5).
const QVector<int> &eqFrequencies();

// Fills `block` with the default parameters for the given output and input
// counts (clamped to the block's 12 channels and 14 input slots).
void makeDefaultConfig(DspConfig &block, int outputCount, int inputCount);
