/*
 * Helpers for tests that launch the built dsplink program and check what it sent. run starts it
 * with a shortened wait scale, feeds its standard input and collects its output. useOwnSettings
 * redirects the settings and data folders for this process and any child started afterwards, so it
 * must come before run. sentCommands parses a packet trace, keeps only the outgoing packets,
 * checks each one's magic and checksum, and turns them into packet() and chunks() texts. The
 * little-endian helpers build and read the payload words those texts compare.
 */
#include "support/dsplinkrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QtEndian>

namespace DsplinkRun {

namespace {
// Two minutes; a run still going then is killed, and its Result keeps status -1 with empty output.
constexpr int kRunLimitMs = 120000;
// Words per scene chunk: chunk n must start at word offset n * 10, so the third chunk starts at
// word 20.
constexpr int kChunkWords = 10;
}

QString program()
{
    const QString path = qEnvironmentVariable("DSP_BINARY_DIR") + QStringLiteral("/dsplink");
    return QFile::exists(path) ? path : QString();
}

bool useOwnSettings(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // Child processes started later inherit this environment, so dsplink's settings and backups
    // land in the folder too.
    qputenv("XDG_CONFIG_HOME", folder.toLocal8Bit());
    // Its backups too: each test sees only the ones it made.
    qputenv("XDG_DATA_HOME", folder.toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    return true;
}

Result run(const QStringList &args, const QByteArray &input)
{
    Result result;
    QProcess p;
    // The unit's settle and load waits run shortened, as in every other
    // test of the session; what is sent and in which order stays the same.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A value already set in the caller's environment is kept, so a test can choose its own scale.
    if (!env.contains(QStringLiteral("DSP_TEST_WAIT_SCALE")))
        env.insert(QStringLiteral("DSP_TEST_WAIT_SCALE"), QStringLiteral("0.05"));
    p.setProcessEnvironment(env);
    p.setProgram(program());
    p.setArguments(args);
    p.start();
    if (!input.isEmpty())
        p.write(input);
    // Closing the write channel gives dsplink end-of-file even when no input was written, so a
    // program reading stdin does not wait forever.
    p.closeWriteChannel();
    if (!p.waitForFinished(kRunLimitMs)) {
        p.kill();
        p.waitForFinished();
        return result;
    }
    // A crash reports -1, the same as a hang.
    result.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.rawOut = p.readAllStandardOutput();
    result.out = QString::fromUtf8(result.rawOut);
    result.err = QString::fromUtf8(p.readAllStandardError());
    return result;
}

QByteArray i32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

QByteArray f32(float v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<float>(v, b.data());
    return b;
}

quint32 wordAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

static QString codeText(quint32 code)
{
    return QStringLiteral("0x%1").arg(code, 8, 16, QLatin1Char('0'));
}

QString packet(quint32 code, QByteArray payload)
{
    // Trailing zero bytes are dropped: a payload of 09 00 00 00 becomes "09", so expected texts
    // need not spell out the padding.
    while (payload.endsWith('\0'))
        payload.chop(1);
    return codeText(code) + QLatin1Char(' ') + QString::fromLatin1(payload.toHex());
}

QString chunks(quint32 code, int count)
{
    return codeText(code) + QStringLiteral(" chunks %1").arg(count);
}

QStringList sentCommands(const QString &traceFile)
{
    QFile f(traceFile);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("no trace file")};
    // Each line is the time with three decimals, a direction, and 128 hex digits, that is one
    // 64-byte report; any other line aborts the parse.
    static const QRegularExpression form(QStringLiteral("^\\d+\\.\\d{3} ([<>]) ([0-9a-f]{128})$"));
    QStringList result;
    quint32 chunkCode = 0;
    int chunkCount = 0;
    auto endChunks = [&] {
        if (chunkCount > 0)
            result << chunks(chunkCode, chunkCount);
        chunkCount = 0;
    };
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        const QRegularExpressionMatch m = form.match(line);
        if (!m.hasMatch())
            return {QStringLiteral("bad trace line: ") + line};
        if (m.captured(1) != QLatin1String(">"))
            continue;
        const QByteArray bytes = QByteArray::fromHex(m.captured(2).toLatin1());
        // The checksum is the wrapping 32-bit sum of the magic, the command word and the payload
        // words at offsets 16 to 60; it is stored at offset 8.
        quint32 sum = wordAt(bytes, 4) + wordAt(bytes, 12);
        for (int offset = 16; offset < 64; offset += 4)
            sum += wordAt(bytes, offset);
        if (wordAt(bytes, 4) != 0xBEEFFEE3u || sum != wordAt(bytes, 8))
            return {QStringLiteral("bad magic or checksum: ") + line};
        const quint32 code = wordAt(bytes, 12);
        if (code == kReadConfig)
            continue;
        if (code == kSceneRead || code == kSceneWrite) {
            const int offset = int(wordAt(bytes, 16));
            // With chunks at offsets 0, 10, 10 and 20, the count is 3: the second 10 equals (2 -
            // 1) * 10, so it is skipped as a resend. A new code must start at offset 0.
            const bool continues = chunkCount > 0 && code == chunkCode;
            if (continues && offset == (chunkCount - 1) * kChunkWords)
                continue; // the same chunk again
            if (!continues) {
                endChunks();
                chunkCode = code;
            }
            if (offset != chunkCount * kChunkWords)
                return {QStringLiteral("chunk out of order: ") + line};
            ++chunkCount;
            continue;
        }
        // Any other command closes a pending chunk run first, so the output keeps the order in
        // which packets were sent.
        endChunks();
        result << packet(code, bytes.mid(16));
    }
    endChunks();
    return result;
}

} // namespace DsplinkRun
