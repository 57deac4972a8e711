/*
 * Writes, reads and vets scene files: a 24-byte header of little-endian words followed by the
 * scene data. sceneFileBytes lays out header and data, and writeSceneFile saves them through a
 * temporary file. readSceneFile checks size, format mark and data length and hands back the slot
 * word and data. checkSceneImport chains that read with the slot check, with fitSceneToUnit when
 * the header's counts differ from the unit's, and with the value check, filling a SceneImport that
 * holds either a refusal or the data to send.
 */
#include "unitdata/scenefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include "unitdata/paramlimits.h"

namespace {

// Writes 4 bytes at offset without a bounds check; callers keep offset + 4 inside bytes.
void putWord(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

// Called only after the size has been checked, so the 4 bytes read are inside bytes.
quint32 wordAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// A null reason pointer is allowed and means the reason is dropped.
void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

// Translations are looked up under the "SceneFile" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("SceneFile", text);
}

// The lines naming refused values, at most this many; the rest are counted.
constexpr int kShownProblems = 8;

} // namespace

// Slot 0 gives "scene-1.dspcfg".
QString SceneFile::exportFileName(int slot)
{
    return QStringLiteral("scene-%1.dspcfg").arg(slot + 1);
}

// The buffer starts zero-filled, so scene data shorter than the full size leaves the rest as
// zeros. The length word still names the full size.
QByteArray sceneFileBytes(const UCharBuffer &sceneData, int slot, int inputCount, int outputCount)
{
    QByteArray bytes(SceneFile::fileSize, '\0');
    putWord(bytes, SceneFile::markOffset, SceneFile::formatMark);
    putWord(bytes, SceneFile::reservedOffset, 0);
    putWord(bytes, SceneFile::inputCountOffset, quint32(inputCount));
    putWord(bytes, SceneFile::outputCountOffset, quint32(outputCount));
    putWord(bytes, SceneFile::dataLengthOffset, SceneFile::sceneDataSize);
    putWord(bytes, SceneFile::slotOffset, quint32(slot));
    // Longer input is cut to the scene size.
    const int n = qMin(int(sceneData.size()), SceneFile::sceneDataSize);
    if (n > 0)
        memcpy(bytes.data() + SceneFile::headerSize, sceneData.constData(), size_t(n));
    return bytes;
}

// Short data is refused before any file is opened, so an existing file stays as it was.
bool writeSceneFile(const QString &fileName, const UCharBuffer &sceneData, int slot,
                    int inputCount, int outputCount, QString *error)
{
    if (sceneData.size() < SceneFile::sceneDataSize) {
        setReason(error, QStringLiteral("only %1 bytes of scene data, %2 needed")
                             .arg(sceneData.size()).arg(SceneFile::sceneDataSize));
        return false;
    }
    const QByteArray bytes = sceneFileBytes(sceneData, slot, inputCount, outputCount);

    // Never write in place: a full disk or a crash would leave a cut-off file
    // where a good one was.
    QSaveFile file(fileName);
    // Without this, QSaveFile would write straight into the target when it cannot create its
    // temporary file, which loses the whole-or-nothing replacement.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        setReason(error, file.errorString());
        return false;
    }
    // A short write (file size limit, full disk) is not always reported as an
    // error by the write itself, so the size that reached the disk is checked.
    const bool complete = file.write(bytes) == bytes.size() && file.flush()
                          && file.size() == bytes.size();
    if (!complete) {
        // Qt's error text is used when there is one; otherwise a short count of bytes is reported.
        setReason(error, file.error() != QFileDevice::NoError
                             ? file.errorString()
                             : QStringLiteral("could not write all %1 bytes").arg(bytes.size()));
        // Drops the temporary file so the target is never replaced.
        file.cancelWriting();
        return false;
    }
    // The temporary file replaces the target only here; if that fails, the old file stays.
    if (!file.commit()) {
        setReason(error, file.errorString());
        return false;
    }
    return true;
}

// Forwards with no counts wanted.
QPair<int, UCharBuffer> readSceneFile(const QString &fileName, QString *reason)
{
    return readSceneFile(fileName, reason, nullptr);
}

QPair<int, UCharBuffer> readSceneFile(const QString &fileName, QString *reason, SceneFileCounts *counts)
{
    const QPair<int, UCharBuffer> noScene(-1, UCharBuffer());
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(reason, file.errorString());
        return noScene;
    }
    QByteArray bytes;
    // A single read may return fewer bytes than asked, so reads repeat until the full size is in
    // or a read returns nothing. Bytes past the full size are never read.
    while (bytes.size() < SceneFile::fileSize) {
        const QByteArray part = file.read(SceneFile::fileSize - bytes.size());
        if (part.isEmpty())
            break;
        bytes += part;
    }
    file.close();

    // A 100-byte file is refused with both sizes named in the reason.
    if (bytes.size() < SceneFile::fileSize) {
        setReason(reason, tr("the file holds %1 bytes, a scene file %2")
                              .arg(bytes.size()).arg(SceneFile::fileSize));
        return noScene;
    }
    const quint32 mark = wordAt(bytes, SceneFile::markOffset);
    if (mark != SceneFile::formatMark) {
        // Both marks are shown as eight zero-padded hex digits.
        setReason(reason, tr("the format mark is 0x%1, not 0x%2")
                              .arg(mark, 8, 16, QLatin1Char('0'))
                              .arg(SceneFile::formatMark, 8, 16, QLatin1Char('0')));
        return noScene;
    }
    const quint32 length = wordAt(bytes, SceneFile::dataLengthOffset);
    if (length != quint32(SceneFile::sceneDataSize)) {
        setReason(reason, tr("the scene data length is %1, not %2")
                              .arg(length).arg(SceneFile::sceneDataSize));
        return noScene;
    }
    // Counts are filled only once the mark and length have passed; on a refusal they are left
    // untouched.
    if (counts) {
        counts->inputs = int(wordAt(bytes, SceneFile::inputCountOffset));
        counts->outputs = int(wordAt(bytes, SceneFile::outputCountOffset));
    }
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData()) + SceneFile::headerSize;
    // The slot word is cast to int, so a word of 2^31 or more comes out negative while the data is
    // still returned.
    return qMakePair(int(wordAt(bytes, SceneFile::slotOffset)),
                     UCharBuffer(data, data + SceneFile::sceneDataSize));
}

UCharBuffer fitSceneToUnit(const UCharBuffer &sceneData, SceneFileCounts file, SceneFileCounts unit)
{
    using namespace DspLayout;
    DspConfig block;
    block.setSceneData(QByteArray(reinterpret_cast<const char *>(sceneData.constData()),
                                  qMin(int(sceneData.size()), SceneFile::sceneDataSize)));
    DspConfig defaults;
    // Defaults are built for the unit's own counts, to fill channels the file lacks.
    makeDefaultConfig(defaults, unit.outputs, unit.inputs);
    // A negative or oversized count in the header is clamped so it cannot reach past the channel
    // records.
    const int fileOutputs = qBound(0, file.outputs, kChannelCount);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // Example: file with 4 outputs, unit with 6. Channels 0 to 3 keep the file's records, 4
        // and 5 take the defaults with sound off, and channels from 6 on are zeroed.
        if (ch >= unit.outputs) {
            // Records the unit does not have stay empty, as in its own blocks.
            memset(block.data() + channelOffset(ch), 0, size_t(kChannelSize));
        } else if (ch >= fileOutputs) {
            // A channel the file knows nothing of starts from the defaults,
            // silent until the user gives it a sound.
            memcpy(block.data() + channelOffset(ch), defaults.constData() + channelOffset(ch), size_t(kChannelSize));
            block.setOutputOn(ch, 0.0f);
        }
    }
    const QByteArray fitted = block.sceneData();
    return UCharBuffer(fitted.cbegin(), fitted.cend());
}

// Short data, or data the block rejects, gives a single line instead of per-field checks.
QStringList sceneValueProblems(const UCharBuffer &sceneData, SceneFileCounts unit)
{
    DspConfig block;
    if (sceneData.size() < SceneFile::sceneDataSize
        || !block.setSceneData(QByteArray(reinterpret_cast<const char *>(sceneData.constData()),
                                          SceneFile::sceneDataSize)))
        return {tr("only %1 bytes of scene data, %2 needed").arg(sceneData.size()).arg(SceneFile::sceneDataSize)};
    return ParamLimits::problems(block, unit.inputs, unit.outputs);
}

SceneImport checkSceneImport(const QString &fileName, SceneFileCounts unit)
{
    SceneImport result;
    QString why;
    const QPair<int, UCharBuffer> scene = readSceneFile(fileName, &why, &result.fileCounts);
    // Refused only when both hold: a negative slot with data present comes from a high slot word
    // and goes on to the slot check.
    if (scene.first < 0 && scene.second.isEmpty()) {
        result.refusal = why;
        return result;
    }
    if (!isImportableSceneSlot(scene.first)) {
        // Cast back to unsigned so the message shows the header word as stored, e.g. 4294967295
        // rather than -1.
        result.refusal = tr("its slot word %1 names no slot 1 … %2").arg(quint32(scene.first)).arg(SceneFile::slotCount);
        return result;
    }
    const bool countsDiffer = result.fileCounts.inputs != unit.inputs || result.fileCounts.outputs != unit.outputs;
    const UCharBuffer data = countsDiffer ? fitSceneToUnit(scene.second, result.fileCounts, unit) : scene.second;
    // Values are checked on the fitted data, so only the unit's own channels and inputs count.
    result.problems = sceneValueProblems(data, unit);
    if (!result.problems.isEmpty()) {
        // With 11 problems the refusal shows 8 lines and "3 more", joined by "; ".
        QStringList shown = result.problems.mid(0, kShownProblems);
        if (result.problems.size() > kShownProblems)
            shown << tr("%1 more").arg(result.problems.size() - kShownProblems);
        result.refusal = shown.join(QStringLiteral("; "));
        return result;
    }
    // The question is set only for a file that passed every check; the caller decides whether to
    // go on.
    if (countsDiffer) {
        result.countQuestion = tr("it was written for a unit with %1 inputs and %2 outputs; this unit has %3 inputs "
                                  "and %4 outputs")
                                   .arg(result.fileCounts.inputs).arg(result.fileCounts.outputs)
                                   .arg(unit.inputs).arg(unit.outputs);
    }
    // Slot and data are set only here, where refusal is still empty, so accepted() is true exactly
    // for results that carry data.
    result.slot = scene.first;
    result.data = data;
    return result;
}
