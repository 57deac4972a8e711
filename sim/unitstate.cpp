/*
 * Holds the virtual unit's memory and answers one decoded command at a time. execute sends scene
 * and config commands to chunked read and write helpers, turns the remaining commands into
 * DspConfig setters through applySetter, and hands upgrade commands to executeInLoader, which also
 * serves every packet while inLoader is set. The Effect it returns tells the caller to restart the
 * unit; UnitState itself never sets inLoader. save and load keep the block and all scene slots in
 * one fixed-size file behind a text mark.
 */
#include "sim/unitstate.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>

#include <QtEndian>
#include "link/payloads.h"
#include "link/upgradeinfo.h"
#include "unitdata/unitfamilies.h"

namespace {
// Leads every state file; load rejects a file that does not start with it, and its length is part
// of the exact size load expects.
const QByteArray stateFileMark = QByteArrayLiteral("CORVINTA-VIRTUAL-UNIT 1\n");

// Slot numbers come from request payloads, so each slot-taking command checks them against
// kSlotCount before indexing sceneSlots or shifting the mask.
bool validSlot(int slot)
{
    return slot >= 0 && slot < UnitState::kSlotCount;
}
}

UnitState::UnitState(quint32 modelId)
{
    block.setModelId(modelId);
    factoryReset();
}

// Models without a known family fall back to 8 inputs; outputCount falls back to 12 the same way.
int UnitState::inputCount() const
{
    const int family = UnitFamilies::familyOfModel(block.modelId());
    return family == UnitFamilies::kNoFamily ? 8 : UnitFamilies::familyInputCount(family);
}

int UnitState::outputCount() const
{
    const int family = UnitFamilies::familyOfModel(block.modelId());
    return family == UnitFamilies::kNoFamily ? 12 : UnitFamilies::familyOutputCount(family);
}

void UnitState::factoryReset()
{
    // makeDefaultConfig rewrites the whole block, so the model id is read first and put back, or
    // the unit would lose which model it is.
    const quint32 id = block.modelId();
    makeDefaultConfig(block, outputCount(), inputCount());
    block.setModelId(id);
    block.setVersion(kFirmwareVersion);
    // Every slot is zeroed first, then slot 0 takes the default scene and is the only bit set in
    // the mask.
    for (QByteArray &slot : sceneSlots)
        slot = QByteArray(DspLayout::kSceneDataSize, '\0');
    sceneSlots[0] = block.sceneData();
    block.setSceneMask(1u);
    block.setCurrentScene(0);
    selectedSlot = 0;
    // Levels are seeded only when the size is wrong (as at construction), so a factory reset keeps
    // 32 levels set earlier; the seed is 0, 8, 16 … 248.
    if (micLevels.size() != kMicLevelCount) {
        micLevels.resize(kMicLevelCount);
        for (int i = 0; i < kMicLevelCount; ++i)
            micLevels[i] = char(i * 8);
    }
}

UnitState::Effect UnitState::execute(const CommandPacket &request, CommandPacket &reply)
{
    const unsigned char *in = request.payload.data();
    unsigned char *out = reply.payload.data();
    // The reply is zeroed first, so every payload byte a command does not write goes out as zero.
    reply.payload.fill(0);
    reply.command = request.command;
    // Slot-taking commands read their slot from the first four payload bytes, little-endian; the
    // other commands ignore it.
    const int slot = qFromLittleEndian<qint32>(in);
    // In the loader only loader commands are served; scene and setter commands get no reply there.
    if (inLoader)
        return executeInLoader(request, out);

    switch (request.command) {
    case CMD_READ_CONFIG:
        chunkRead(block.bytes(), in, out);
        break;
    case CMD_SCENE_READ:
        // Scene reads and writes use the slot chosen earlier by CMD_SCENE_SELECT, not a slot from
        // the payload.
        chunkRead(sceneSlots[size_t(selectedSlot)], in, out);
        break;
    case CMD_SCENE_WRITE: {
        chunkWrite(sceneSlots[size_t(selectedSlot)], DspLayout::kSceneDataSize, in, out, CHUNK_MAX_WORDS);
        const ChunkHeader header = readChunkHeader(in);
        // The slot counts as stored once a chunk reaches the last word: with 10 bytes of scene
        // data there are (10+3)/4 = 3 words, so a chunk at offset 2 with count 1 sets the bit.
        if (header.wordOffset + header.wordCount >= quint32(DspLayout::kSceneDataSize + 3) / 4)
            block.setSceneMask(block.sceneMask() | (1u << selectedSlot));
        break;
    }
    case CMD_SCENE_RECALL:
        if (validSlot(slot)) {
            // Recalling an empty slot leaves the live scene data alone but still makes that slot
            // the current one.
            if (block.sceneMask() & (1u << slot))
                block.setSceneData(sceneSlots[size_t(slot)]);
            block.setCurrentScene(slot);
        }
        break;
    case CMD_SCENE_SAVE:
        if (validSlot(slot)) {
            // Saving copies the live scene data out of the block into the slot and marks the slot
            // stored.
            sceneSlots[size_t(slot)] = block.sceneData();
            block.setSceneMask(block.sceneMask() | (1u << slot));
            block.setCurrentScene(slot);
        }
        break;
    case CMD_SET_CURRENT_SCENE:
        if (validSlot(slot))
            block.setCurrentScene(slot);
        break;
    case CMD_SCENE_DELETE:
        if (validSlot(slot)) {
            block.setSceneMask(block.sceneMask() & ~(1u << slot));
            // Deleting clears the mask bit and zeros the slot, the same state factoryReset leaves
            // in unused slots.
            sceneSlots[size_t(slot)] = QByteArray(DspLayout::kSceneDataSize, '\0');
        }
        break;
    case CMD_SCENE_SELECT:
        if (validSlot(slot))
            selectedSlot = slot;
        break;
    case CMD_FACTORY_RESET:
        factoryReset();
        break;
    case CMD_READ_MIC_LEVELS:
        // Levels go after the first 8 payload bytes; at most kMicLevelCount bytes are copied even
        // if micLevels is longer.
        std::memcpy(out + 8, micLevels.constData(), size_t(qMin(int(micLevels.size()), kMicLevelCount)));
        break;
    case CMD_UPGRADE_RESET:
    case CMD_REMOTE_RESET:
        // Which loader comes up is decided here; the restart and the change of inLoader happen
        // outside this class.
        remoteLoader = request.command == CMD_REMOTE_RESET;
        return RestartIntoLoader;
    case CMD_UPGRADE_READY:
    case CMD_REMOTE_READY:
    case CMD_UPGRADE_SEND_APP:
    case CMD_REMOTE_SEND_APP:
    case CMD_UPGRADE_QUERY_CHECKSUM:
    case CMD_REMOTE_QUERY_CHECKSUM:
    case CMD_UPGRADE_FINISH:
    case CMD_REMOTE_FINISH:
        // The firmware takes these too, so the transfer can be tried without
        // a restart; only the loader's finish makes the unit restart.
        executeInLoader(request, out);
        return NoEffect;
    default:
        // Every other command is a setter; commands applySetter does not know still get the zeroed
        // reply with the command echoed.
        applySetter(request.command, in);
        break;
    }
    return NoEffect;
}

UnitState::Effect UnitState::executeInLoader(const CommandPacket &request, unsigned char *out)
{
    const unsigned char *in = request.payload.data();
    const CmdCode cmd = request.command;
    // Main and remote commands take the same steps and differ only in the UpgradeCommands set and
    // the image buffer they use.
    const bool remoteCmd = cmd == CMD_REMOTE_RESET || cmd == CMD_REMOTE_READY || cmd == CMD_REMOTE_SEND_APP
                           || cmd == CMD_REMOTE_QUERY_CHECKSUM || cmd == CMD_REMOTE_FINISH;
    const UpgradeCommands own = UpgradeCommands::of(remoteCmd ? UpgradeTarget::Remote : UpgradeTarget::Main);
    // A running loader gives no reply to the other target's commands; outside the loader both
    // targets are served.
    if (inLoader && remoteCmd != remoteLoader)
        return NoReply;
    QByteArray &image = remoteCmd ? remoteReceived : mainReceived;
    if (cmd == own.reset) {
        // In the loader a reset restarts into the loader again; outside it, execute handles the
        // reset commands before reaching here.
        return RestartIntoLoader;
    } else if (cmd == own.ready) {
        // Only the first five bytes are written; the rest of the zeroed payload stays zero.
        std::memcpy(out, "READY", 5);
    } else if (cmd == own.sendApp) {
        const quint32 totalWords = qFromLittleEndian<quint32>(in + CHUNK_TOTAL_WORDS_OFFSET);
        const ChunkHeader header = readChunkHeader(in);
        // A chunk at offset 0 starts a new transfer and drops whatever an earlier transfer left.
        if (header.wordOffset == 0)
            image.clear();
        // The announced total sizes the buffer: it is capped at 1<<22 words (16 MiB) before
        // turning into bytes, and chunkWrite grows the image to that size.
        chunkWrite(image, int(qMin<quint32>(totalWords, 1u << 22)) * 4, in, out, CHUNK_MAX_IMAGE_WORDS);
    } else if (cmd == own.queryChecksum) {
        // The checksum of what arrived, over as many bytes as the query announces.
        const int announced = int(qMin<quint32>(qFromLittleEndian<quint32>(in + 8), quint32(image.size())));
        // The first 12 request bytes are echoed, then the sum is written at byte 12.
        std::memcpy(out, in, 12);
        quint32 sum = wordSum(reinterpret_cast<const unsigned char *>(image.constData()), announced);
        // The WrongChecksum fault flips one bit of the sum, so the reported value differs from the
        // real one.
        if (wrongChecksum)
            sum ^= 0x00010000u;
        qToLittleEndian<quint32>(sum, out + 12);
    } else if (cmd == own.finish) {
        // A loader only finishes an image announced with its own marker.
        if (!inLoader || qFromLittleEndian<quint32>(in) != own.marker)
            return NoEffect;
        // Only now does the received image replace the firmware.
        (remoteCmd ? remoteImage : mainImage) = image;
        // Counted only after the received image has become the target's firmware.
        ++finishedImages;
        return RestartIntoFirmware;
    } else {
        return NoReply;
    }
    return NoEffect;
}

void UnitState::chunkRead(const QByteArray &source, const unsigned char *request, unsigned char *reply) const
{
    // The reply repeats the requested offset and says how many words it actually carries; an
    // offset at or past the end gives a count of 0 and no data.
    const ChunkHeader header = readChunkHeader(request);
    const quint32 totalWords = quint32(source.size() + 3) / 4;
    quint32 count = 0;
    // With a 10-byte source there are 3 words; offset 2 and count 5 give count min(5, 3-2) = 1, as
    // long as CHUNK_MAX_WORDS is at least 1.
    if (header.wordOffset < totalWords)
        count = qMin(qMin(header.wordCount, quint32(CHUNK_MAX_WORDS)), totalWords - header.wordOffset);
    qToLittleEndian<quint32>(header.wordOffset, reply);
    qToLittleEndian<quint32>(count, reply + 4);
    const qsizetype start = qsizetype(header.wordOffset) * 4;
    // Continuing that example, start is 8 and bytes is min(4, 10-8) = 2, so the partial last word
    // is sent as 2 bytes.
    const qsizetype bytes = qMin<qsizetype>(qsizetype(count) * 4, source.size() - start);
    if (bytes > 0)
        std::memcpy(reply + CHUNK_DATA_OFFSET, source.constData() + start, size_t(bytes));
}

void UnitState::chunkWrite(QByteArray &target, int totalBytes, const unsigned char *request, unsigned char *reply,
                           int maxWords) const
{
    const ChunkHeader header = readChunkHeader(request);
    const quint32 count = qMin(header.wordCount, quint32(maxWords));
    // The target is grown with zeros to its full size before copying, so chunks may arrive in any
    // order; a longer target is never shrunk.
    if (target.size() < totalBytes)
        target.append(QByteArray(totalBytes - target.size(), '\0'));
    const qsizetype start = qsizetype(header.wordOffset) * 4;
    // Data past totalBytes is dropped; an offset past the end copies nothing, though the reply
    // still reports the clamped count.
    const qsizetype bytes = qMin<qsizetype>(qsizetype(count) * 4, totalBytes - start);
    if (start < totalBytes && bytes > 0)
        std::memcpy(target.data() + start, request + CHUNK_DATA_OFFSET, size_t(bytes));
    qToLittleEndian<quint32>(header.wordOffset, reply);
    qToLittleEndian<quint32>(count, reply + 4);
}

void UnitState::applySetter(CmdCode cmd, const unsigned char *in)
{
    using namespace DspLayout;
    // Setters take the channel from the first payload word; each case reads its own fields at
    // fixed little-endian offsets.
    const int channel = qFromLittleEndian<qint32>(in);
    switch (cmd) {
    case CMD_SET_MAIN:
        block.setMainRecord({ qFromLittleEndian<float>(in), qFromLittleEndian<float>(in + 4), qFromLittleEndian<float>(in + 8), qFromLittleEndian<float>(in + 12) });
        break;
    case CMD_SET_OUTPUT:
        block.setOutputRecord(channel, { qFromLittleEndian<float>(in + 4), qFromLittleEndian<float>(in + 8), qFromLittleEndian<float>(in + 12),
                                         qFromLittleEndian<float>(in + 16), qFromLittleEndian<float>(in + 20) });
        break;
    case CMD_SET_MIX_GAIN:
        block.setMixGain(channel, qFromLittleEndian<qint32>(in + 20), qFromLittleEndian<qint32>(in + 8), qFromLittleEndian<float>(in + 12));
        break;
    case CMD_SET_MIX_ROUTING:
        block.setMixRouting(channel, qFromLittleEndian<qint32>(in + 20), qFromLittleEndian<quint32>(in + 4), inputCount());
        break;
    case CMD_SET_EQ_BAND:
    case CMD_SET_HIGH_PASS:
    case CMD_SET_LOW_PASS: {
        const int band = qFromLittleEndian<qint32>(in + 4);
        // Each filter command reaches only its own bands: EQ takes 0 to kEqBandCount-1, high-pass
        // only kBandHighPass, low-pass only kBandLowPass; a mismatch is ignored without storing
        // anything.
        const bool bandFitsCommand = cmd == CMD_SET_EQ_BAND ? band >= 0 && band < kEqBandCount
                                   : cmd == CMD_SET_HIGH_PASS ? band == kBandHighPass
                                                              : band == kBandLowPass;
        if (bandFitsCommand)
            block.setBand(channel, band, { qFromLittleEndian<float>(in + 16), qFromLittleEndian<float>(in + 20), qFromLittleEndian<float>(in + 24),
                                           qFromLittleEndian<float>(in + 28), qFromLittleEndian<float>(in + 32) });
        break;
    }
    case CMD_SET_SPEAKER_TYPE:
        if (isValidChannel(channel)) {
            block.setSpeakerType(channel, qFromLittleEndian<qint32>(in + 4));
            block.setSpeakerTypeAux(channel, qFromLittleEndian<qint32>(in + 8));
        }
        break;
    case CMD_SET_SOURCE:
        if (channel >= 0 && channel < kSourceCount)
            block.setSource(channel);
        break;
    default:
        break; // acknowledged, nothing stored
    }
}

bool UnitState::save(const QString &fileName, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file in place; write errors show up as a failed commit.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(stateFileMark);
    file.write(block.bytes());
    for (const QByteArray &slot : sceneSlots)
        file.write(slot);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool UnitState::load(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The file has one exact size: the mark, one block, then kSlotCount scene blocks in slot
    // order, the order save writes them.
    const qsizetype expected = stateFileMark.size() + DspLayout::kConfigSize + kSlotCount * DspLayout::kSceneDataSize;
    // One byte more than expected is read, so a longer file also fails the size check.
    const QByteArray bytes = file.read(expected + 1);
    // Nothing is changed before this check passes, so a rejected file leaves the state as it was.
    if (bytes.size() != expected || !bytes.startsWith(stateFileMark)) {
        if (error)
            *error = QStringLiteral("not a virtual unit state file");
        return false;
    }
    qsizetype offset = stateFileMark.size();
    block.setBytes(bytes.mid(offset, DspLayout::kConfigSize));
    offset += DspLayout::kConfigSize;
    for (QByteArray &slot : sceneSlots) {
        slot = bytes.mid(offset, DspLayout::kSceneDataSize);
        offset += DspLayout::kSceneDataSize;
    }
    const int current = block.currentScene();
    // The selected slot follows the loaded current scene and falls back to 0 when the file holds
    // an out-of-range scene.
    selectedSlot = validSlot(current) ? current : 0;
    return true;
}
