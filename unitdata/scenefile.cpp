#include "unitdata/scenefile.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {

void putWord(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

quint32 wordAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

} // namespace

QString SceneFile::exportFileName(int slot)
{
    return QStringLiteral("scene-%1.dspcfg").arg(slot + 1);
}

QByteArray sceneFileBytes(const UCharBuffer &sceneData, int slot, int inputCount, int outputCount)
{
    QByteArray bytes(SceneFile::fileSize, '\0');
    putWord(bytes, SceneFile::markOffset, SceneFile::formatMark);
    putWord(bytes, SceneFile::reservedOffset, 0);
    putWord(bytes, SceneFile::inputCountOffset, quint32(inputCount));
    putWord(bytes, SceneFile::outputCountOffset, quint32(outputCount));
    putWord(bytes, SceneFile::dataLengthOffset, SceneFile::sceneDataSize);
    putWord(bytes, SceneFile::slotOffset, quint32(slot));
    const int n = qMin(int(sceneData.size()), SceneFile::sceneDataSize);
    if (n > 0)
        memcpy(bytes.data() + SceneFile::headerSize, sceneData.constData(), size_t(n));
    return bytes;
}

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
        setReason(error, file.error() != QFileDevice::NoError
                             ? file.errorString()
                             : QStringLiteral("could not write all %1 bytes").arg(bytes.size()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setReason(error, file.errorString());
        return false;
    }
    return true;
}

QPair<int, UCharBuffer> readSceneFile(const QString &fileName, QString *reason)
{
    const QPair<int, UCharBuffer> noScene(-1, UCharBuffer());
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(reason, file.errorString());
        return noScene;
    }
    QByteArray bytes;
    while (bytes.size() < SceneFile::fileSize) {
        const QByteArray part = file.read(SceneFile::fileSize - bytes.size());
        if (part.isEmpty())
            break;
        bytes += part;
    }
    file.close();

    if (bytes.size() < SceneFile::fileSize) {
        setReason(reason, QStringLiteral("the file holds %1 bytes, a scene file %2")
                              .arg(bytes.size()).arg(SceneFile::fileSize));
        return noScene;
    }
    const quint32 mark = wordAt(bytes, SceneFile::markOffset);
    if (mark != SceneFile::formatMark) {
        setReason(reason, QStringLiteral("the format mark is 0x%1, not 0x%2")
                              .arg(mark, 8, 16, QLatin1Char('0'))
                              .arg(SceneFile::formatMark, 8, 16, QLatin1Char('0')));
        return noScene;
    }
    const quint32 length = wordAt(bytes, SceneFile::dataLengthOffset);
    if (length != quint32(SceneFile::sceneDataSize)) {
        setReason(reason, QStringLiteral("the scene data length is %1, not %2")
                              .arg(length).arg(SceneFile::sceneDataSize));
        return noScene;
    }
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData()) + SceneFile::headerSize;
    return qMakePair(int(wordAt(bytes, SceneFile::slotOffset)),
                     UCharBuffer(data, data + SceneFile::sceneDataSize));
}
