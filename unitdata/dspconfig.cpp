/*
 * Wraps the fixed-size parameter byte array and reads and writes 32-bit little-endian words at
 * offsets from the DspLayout helpers. Every typed accessor funnels through uint32At/setUInt32At,
 * whose bounds check turns a helper's −1 into a zero read or a refused write. Composite records
 * are assembled from single-word accessors. The mix functions translate the commands' source/input
 * addressing onto analog or stereo storage. makeDefaultConfig builds a whole default block on top
 * of clear(), and flatViewBand merges a live and a flat block for display.
 */
#include "unitdata/dspconfig.h"

#include <QtEndian>
#include <cmath>
#include <cstring>


using namespace DspLayout;

namespace {
constexpr float kDefaultBandQ = 5.8f;
constexpr float kDefaultDigitalGain = -15.0f;
constexpr float kOn = 1.0f;
constexpr float kOff = 0.0f;
constexpr int kOutputsWithOwnInput = 8;   // outputs from 8 up share inputs 0 and 1

// Written so that no offset, however large, overflows on the way.
bool inBlock(int offset) { return offset >= 0 && offset <= kConfigSize - 4; }

// Routing and on flags are stored as floats, 1.0 for on and 0.0 for off.
float flag(bool on) { return on ? kOn : kOff; }
}

double crossoverQ(int type)
{
    // Type 0 gives 0.70710677, type 1 gives 0.72010677 and type 2 gives 0.73310677.
    return kCrossoverBaseQ + kCrossoverTypeStep * type;
}

int crossoverType(double q)
{
    // Bounded before it becomes an int: a Q word may hold any float.
    const double nearest = std::round((q - kCrossoverBaseQ) / kCrossoverTypeStep);
    // The negated test also sends NaN to type 0, since every comparison with NaN is false. For
    // example, q = 1.0 rounds to 23 and is clamped to type 2.
    if (!(nearest > 0.0))
        return 0;
    return nearest >= kCrossoverTypeCount - 1 ? kCrossoverTypeCount - 1 : int(nearest);
}

DspConfig::DspConfig()
    : m_bytes(kConfigSize, '\0')
{
}

// setBytes' result is ignored, so a wrong-sized input leaves the constructor's zero block.
DspConfig DspConfig::fromBytes(const QByteArray &bytes)
{
    DspConfig block;
    block.setBytes(bytes);
    return block;
}

bool DspConfig::setBytes(const QByteArray &bytes)
{
    if (!isValidSize(bytes.size()))
        return false;
    m_bytes = bytes;
    return true;
}

void DspConfig::clear()
{
    // fill keeps the size at 12004, so every offset stays valid after clearing.
    m_bytes.fill('\0');
}

QByteArray DspConfig::sceneData() const
{
    // Covers the twelve channel records (0 … 11903) plus reserved0 (11904 … 11907).
    return m_bytes.left(kSceneDataSize);
}

bool DspConfig::setSceneData(const QByteArray &data)
{
    if (data.size() != kSceneDataSize)
        return false;
    // Only the scene part is overwritten; the main record, input words, source, scene fields,
    // model id and version keep their values.
    std::memcpy(m_bytes.data(), data.constData(), kSceneDataSize);
    return true;
}

quint32 DspConfig::uint32At(int offset) const
{
    if (!inBlock(offset))
        return 0;
    // Reads the four bytes unaligned and in little-endian order, whatever the host's byte order.
    return qFromLittleEndian<quint32>(m_bytes.constData() + offset);
}

qint32 DspConfig::int32At(int offset) const
{
    return qint32(uint32At(offset));
}

float DspConfig::floatAt(int offset) const
{
    const quint32 bits = uint32At(offset);
    float value;
    // Copying the bit pattern reinterprets the word as an IEEE float without a pointer cast.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool DspConfig::setUInt32At(int offset, quint32 value)
{
    if (!inBlock(offset))
        return false;
    qToLittleEndian<quint32>(value, m_bytes.data() + offset);
    return true;
}

bool DspConfig::setInt32At(int offset, qint32 value)
{
    return setUInt32At(offset, quint32(value));
}

bool DspConfig::setFloatAt(int offset, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return setUInt32At(offset, bits);
}

qint32 DspConfig::reserved0() const { return int32At(kOffReserved0); }
float DspConfig::mainWord0() const { return floatAt(kOffMainWord0); }
float DspConfig::mainVolume() const { return floatAt(kOffMainVolume); }
float DspConfig::mainWord2() const { return floatAt(kOffMainWord2); }
float DspConfig::mainOn() const { return floatAt(kOffMainOn); }
void DspConfig::setMainWord0(float v) { setFloatAt(kOffMainWord0, v); }
void DspConfig::setMainVolume(float v) { setFloatAt(kOffMainVolume, v); }
void DspConfig::setMainWord2(float v) { setFloatAt(kOffMainWord2, v); }
void DspConfig::setMainOn(float v) { setFloatAt(kOffMainOn, v); }

MainRecord DspConfig::mainRecord() const
{
    return {mainWord0(), mainVolume(), mainWord2(), mainOn()};
}

void DspConfig::setMainRecord(const MainRecord &r)
{
    setMainWord0(r.word0);
    setMainVolume(r.volume);
    setMainWord2(r.word2);
    setMainOn(r.on);
}

float DspConfig::inputReserved(int i) const
{
    // Slots 0 … 14 lie at 11924 … 11980; any other index reads 0.
    return i >= 0 && i < kInputReservedCount ? floatAt(kOffInputReserved + 4 * i) : 0.0f;
}

bool DspConfig::setInputReserved(int i, float v)
{
    return i >= 0 && i < kInputReservedCount && setFloatAt(kOffInputReserved + 4 * i, v);
}

qint32 DspConfig::source() const { return int32At(kOffSource); }
void DspConfig::setSource(qint32 v) { setInt32At(kOffSource, v); }
qint32 DspConfig::currentScene() const { return int32At(kOffCurrentScene); }
void DspConfig::setCurrentScene(qint32 v) { setInt32At(kOffCurrentScene, v); }
quint32 DspConfig::sceneMask() const { return uint32At(kOffSceneMask); }
void DspConfig::setSceneMask(quint32 v) { setUInt32At(kOffSceneMask, v); }
quint32 DspConfig::modelId() const { return uint32At(kOffModelId); }
void DspConfig::setModelId(quint32 v) { setUInt32At(kOffModelId, v); }
quint32 DspConfig::version() const { return uint32At(kOffVersion); }
void DspConfig::setVersion(quint32 v) { setUInt32At(kOffVersion, v); }

// channelFieldOffset gives -1 for a channel out of range, which floatAt and
// setFloatAt treat as outside the block.
float DspConfig::volume(int ch) const { return floatAt(channelFieldOffset(ch, kChVolume)); }
float DspConfig::delay(int ch) const { return floatAt(channelFieldOffset(ch, kChDelay)); }
float DspConfig::phase(int ch) const { return floatAt(channelFieldOffset(ch, kChPhase)); }
float DspConfig::outputOn(int ch) const { return floatAt(channelFieldOffset(ch, kChOutputOn)); }
float DspConfig::eqBypass(int ch) const { return floatAt(channelFieldOffset(ch, kChEqBypass)); }
bool DspConfig::setVolume(int ch, float v) { return setFloatAt(channelFieldOffset(ch, kChVolume), v); }
bool DspConfig::setDelay(int ch, float v) { return setFloatAt(channelFieldOffset(ch, kChDelay), v); }
bool DspConfig::setPhase(int ch, float v) { return setFloatAt(channelFieldOffset(ch, kChPhase), v); }
bool DspConfig::setOutputOn(int ch, float v) { return setFloatAt(channelFieldOffset(ch, kChOutputOn), v); }
bool DspConfig::setEqBypass(int ch, float v) { return setFloatAt(channelFieldOffset(ch, kChEqBypass), v); }

OutputRecord DspConfig::outputRecord(int ch) const
{
    return {volume(ch), delay(ch), phase(ch), outputOn(ch), eqBypass(ch)};
}

bool DspConfig::setOutputRecord(int ch, const OutputRecord &r)
{
    // The individual setters would already refuse a bad channel; this check lets the caller
    // receive one false for the whole record.
    if (!isValidChannel(ch))
        return false;
    setVolume(ch, r.volume);
    setDelay(ch, r.delay);
    setPhase(ch, r.phase);
    setOutputOn(ch, r.outputOn);
    setEqBypass(ch, r.eqBypass);
    return true;
}

float DspConfig::analogGain(int ch, int source, int input) const
{
    return floatAt(analogGainOffset(ch, source, input));
}

float DspConfig::analogRouted(int ch, int source, int input) const
{
    return floatAt(analogRoutedOffset(ch, source, input));
}

bool DspConfig::setAnalogGain(int ch, int source, int input, float v)
{
    return setFloatAt(analogGainOffset(ch, source, input), v);
}

bool DspConfig::setAnalogRouted(int ch, int source, int input, float v)
{
    return setFloatAt(analogRoutedOffset(ch, source, input), v);
}

StereoMix DspConfig::digitalMix(int ch, int index) const
{
    const int at = digitalMixOffset(ch, index);
    // A bad channel or index gives an all-zero StereoMix.
    if (at < 0)
        return {};
    return {floatAt(at + kStereoGainL), floatAt(at + kStereoGainR),
            floatAt(at + kStereoRoutedL), floatAt(at + kStereoRoutedR)};
}

bool DspConfig::setDigitalMix(int ch, int index, const StereoMix &m)
{
    const int at = digitalMixOffset(ch, index);
    if (at < 0)
        return false;
    setFloatAt(at + kStereoGainL, m.gainL);
    setFloatAt(at + kStereoGainR, m.gainR);
    setFloatAt(at + kStereoRoutedL, m.routedL);
    setFloatAt(at + kStereoRoutedR, m.routedR);
    return true;
}

namespace {
// Sources 2 … 4 are digital; everything else, including out-of-range sources, is sent down the
// analog path, where the −1 offset reads 0 or refuses the write.
bool isDigitalSource(int source) { return source >= kAnalogMixCount && source < kSourceCount; }
bool isMixInput(int input) { return input >= 0 && input < kAnalogSlots; }
}

float DspConfig::mixGain(int ch, int source, int input) const
{
    if (!isDigitalSource(source))
        return analogGain(ch, source, input);
    if (!isMixInput(input))
        return 0.0f;
    const StereoMix m = digitalMix(ch, source - kAnalogMixCount);
    // An even input selects the left gain and an odd input the right; for example, input 3 reads
    // gainR.
    return input % 2 == 0 ? m.gainL : m.gainR;
}

bool DspConfig::setMixGain(int ch, int source, int input, float gain)
{
    if (!isDigitalSource(source))
        return setAnalogGain(ch, source, input, gain);
    if (!isMixInput(input))
        return false;
    const int at = digitalMixOffset(ch, source - kAnalogMixCount);
    // `at` must be checked before adding the field offset: −1 + 4 would be 3, a valid offset
    // inside channel 0.
    return setFloatAt(at < 0 ? -1 : at + (input % 2 == 0 ? kStereoGainL : kStereoGainR), gain);
}

bool DspConfig::isMixRouted(int ch, int source, int input) const
{
    if (!isDigitalSource(source))
        return analogRouted(ch, source, input) != 0.0f;
    if (!isMixInput(input))
        return false;
    const StereoMix m = digitalMix(ch, source - kAnalogMixCount);
    return (input % 2 == 0 ? m.routedL : m.routedR) != 0.0f;
}

bool DspConfig::setMixRouting(int ch, int source, quint32 bits, int inputCount)
{
    if (!isValidChannel(ch) || source < 0 || source >= kSourceCount)
        return false;
    if (isDigitalSource(source)) {
        const int at = digitalMixOffset(ch, source - kAnalogMixCount);
        // The channel and source checks above guarantee `at` is valid here. For source 2, bits 4
        // and 5 drive routedL and routedR.
        setFloatAt(at + kStereoRoutedL, flag(bits & (1u << (2 * source))));
        setFloatAt(at + kStereoRoutedR, flag(bits & (1u << (2 * source + 1))));
        return true;
    }
    const int inputs = qBound(0, inputCount, kAnalogSlots);
    // Routed words for inputs at or beyond inputCount are left as they were.
    for (int i = 0; i < inputs; ++i)
        setAnalogRouted(ch, source, i, flag(bits & (1u << i)));
    return true;
}

quint32 DspConfig::mixRouting(int ch, int source, int inputCount) const
{
    if (!isValidChannel(ch) || source < 0 || source >= kSourceCount)
        return 0;
    quint32 bits = 0;
    if (isDigitalSource(source)) {
        const StereoMix m = digitalMix(ch, source - kAnalogMixCount);
        if (m.routedL != 0.0f)
            bits |= 1u << (2 * source);
        if (m.routedR != 0.0f)
            bits |= 1u << (2 * source + 1);
        return bits;
    }
    // This mirrors setMixRouting, so reading back the bits just written returns them for the first
    // inputCount inputs.
    const int inputs = qBound(0, inputCount, kAnalogSlots);
    for (int i = 0; i < inputs; ++i) {
        if (analogRouted(ch, source, i) != 0.0f)
            bits |= 1u << i;
    }
    return bits;
}

qint32 DspConfig::speakerType(int ch) const { return int32At(channelFieldOffset(ch, kChSpeakerType)); }
qint32 DspConfig::speakerTypeAux(int ch) const { return int32At(channelFieldOffset(ch, kChSpeakerTypeAux)); }
bool DspConfig::setSpeakerType(int ch, qint32 v) { return setInt32At(channelFieldOffset(ch, kChSpeakerType), v); }
bool DspConfig::setSpeakerTypeAux(int ch, qint32 v) { return setInt32At(channelFieldOffset(ch, kChSpeakerTypeAux), v); }

EqBand DspConfig::band(int ch, int index) const
{
    const int at = bandOffset(ch, index);
    if (at < 0)
        return {};
    return {floatAt(at + kBandEnable), floatAt(at + kBandFreq), floatAt(at + kBandGain),
            floatAt(at + kBandQ), floatAt(at + kBandKind)};
}

bool DspConfig::setBand(int ch, int index, const EqBand &b)
{
    const int at = bandOffset(ch, index);
    if (at < 0)
        return false;
    setFloatAt(at + kBandEnable, b.enable);
    setFloatAt(at + kBandFreq, b.freq);
    setFloatAt(at + kBandGain, b.gain);
    setFloatAt(at + kBandQ, b.q);
    setFloatAt(at + kBandKind, b.kind);
    return true;
}

EqBand flatViewBand(const DspConfig &live, const DspConfig &flat, int ch, int band)
{
    if (!isValidChannel(ch) || !isValidBand(band))
        return {};
    EqBand b = live.band(ch, band);
    // A crossover keeps every live field regardless of eqBypass, with only the gain forced to −3.
    if (isCrossoverBand(band)) {
        b.gain = kCrossoverGain;
    } else if (live.eqBypass(ch) != 0.0f) {
        const EqBand plain = flat.band(ch, band);
        b.freq = plain.freq;
        b.gain = plain.gain;
        b.q = plain.q;
    }
    return b;
}

const QVector<int> &eqFrequencies()
{
    // One entry per EQ band 0 … 30; makeDefaultConfig indexes it by band number.
    static const QVector<int> frequencies{20, 25, 31, 40, 50, 63, 80, 100, 125, 160, 200,
                                          250, 315, 400, 500, 630, 800, 1000, 1250, 1600, 2000,
                                          2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
    return frequencies;
}

void makeDefaultConfig(DspConfig &block, int outputCount, int inputCount)
{
    const int outputs = qBound(0, outputCount, kChannelCount);
    const int inputs = qBound(0, inputCount, kAnalogSlots);

    // Clearing first leaves every field not set below at zero, including mainOn, the scene fields,
    // the model id and all channels at or beyond `outputs`.
    block.clear();
    block.setMainWord0(0.0f);
    block.setMainVolume(0.0f);
    block.setVersion(kDefaultVersion);
    block.setSource(0);
    for (int i = 0; i < inputs; ++i)
        block.setInputReserved(i, 0.0f);

    const QVector<int> &freqs = eqFrequencies();
    for (int c = 0; c < outputs; ++c) {
        // Crossovers start with enable (slope index) 0, at 20 Hz and 20 kHz, with the base Q,
        // which is filter type 0.
        block.setBand(c, kBandHighPass, {0.0f, 20.0f, 0.0f, float(kCrossoverBaseQ), kKindHighPass});
        block.setBand(c, kBandLowPass, {0.0f, 20000.0f, 0.0f, float(kCrossoverBaseQ), kKindLowPass});
        for (int b = 0; b < kEqBandCount; ++b)
            block.setBand(c, b, {kOn, float(freqs.at(b)), 0.0f, kDefaultBandQ, kKindPeaking});

        // Even channels take the left side and odd channels the right in both the analog fallback
        // and the stereo entries.
        const bool even = c % 2 == 0;
        // Channels 0 … 7 route input j only into channel j on both analog sources; for example,
        // channel 3 routes input 3. A channel with c ≥ inputs gets no routed input.
        if (c < kOutputsWithOwnInput) {
            for (int j = 0; j < inputs; ++j) {
                for (int src = 0; src < kAnalogMixCount; ++src) {
                    block.setAnalogGain(c, src, j, 0.0f);
                    block.setAnalogRouted(c, src, j, flag(j == c));
                }
            }
        } else {
            // Channels 8 … 11 use only source 0, inputs 0 and 1, routing input 0 for an even
            // channel and input 1 for an odd one. These writes happen whatever `inputs` is.
            block.setAnalogGain(c, 0, 0, 0.0f);
            block.setAnalogGain(c, 0, 1, 0.0f);
            block.setAnalogRouted(c, 0, 0, flag(even));
            block.setAnalogRouted(c, 0, 1, flag(!even));
        }

        // All five stereo entries, including the reserved 3 and 4, get gain −15 on both sides.
        for (int k = 0; k < kDigitalMixCount; ++k)
            block.setDigitalMix(c, k, {kDefaultDigitalGain, kDefaultDigitalGain, flag(even), flag(!even)});

        block.setSpeakerTypeAux(c, 0);
        block.setSpeakerType(c, 0);
        block.setVolume(c, 0.0f);
        block.setDelay(c, 0.0f);
        block.setPhase(c, 0.0f);
        block.setEqBypass(c, 0.0f);
        // Outputs start switched on, with zero volume, delay and phase and the EQ not bypassed.
        block.setOutputOn(c, kOn);
    }
}
