#pragma once

// Running the dsplink program from tests, and reading back from its packet
// trace what reached the unit.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace DsplinkRun {

constexpr quint32 kReadConfig = 0x17120053;
constexpr quint32 kSceneRecall = 0x17120058;
constexpr quint32 kSceneSave = 0x17120059;
constexpr quint32 kSetCurrentScene = 0x1712005A;
constexpr quint32 kSceneDelete = 0x1712005B;
constexpr quint32 kSceneSelect = 0x1712005C;
constexpr quint32 kSceneRead = 0x1712005D;
constexpr quint32 kSceneWrite = 0x1712005E;
constexpr quint32 kFactoryReset = 0x18000001;
constexpr quint32 kSetMain = 0x20000002;
constexpr quint32 kSetMixRouting = 0x20000003;
constexpr quint32 kSetMixGain = 0x20000004;
constexpr quint32 kSetEqBand = 0x20000005;
constexpr quint32 kSetHighPass = 0x20000006;
constexpr quint32 kSetLowPass = 0x20000007;
constexpr quint32 kSetOutput = 0x20000009;
constexpr quint32 kSetSource = 0x2000001A;
constexpr quint32 kSetSpeakerType = 0x2000001B;

struct Result
{
    int status = -1;       // exit status, -1 when it crashed or hung
    QString out;
    QString err;
    QByteArray rawOut;
};

// The path of the built program, empty when it is not there.
QString program();
// dsplink reads the program's settings (channel names): points this
// process's settings and the dsplink it runs at a store in `folder`, not the
// user's. False when the folder cannot be made.
bool useOwnSettings(const QString &folder);
// Runs dsplink with the arguments and `input` on its standard input.
Result run(const QStringList &args, const QByteArray &input = QByteArray());

// Little-endian words as they travel in a payload.
QByteArray i32(qint32 v);
QByteArray f32(float v);
quint32 wordAt(const QByteArray &bytes, int offset);

// One command packet as the tests expect it: "0x20000009 <payload hex>",
// trailing zero bytes of the payload left out.
QString packet(quint32 code, QByteArray payload = QByteArray());
// A chunked scene transfer: "0x1712005d chunks 298".
QString chunks(quint32 code, int count);

// The packets a trace file shows going to the unit, as packet() and chunks()
// texts, without the parameter loads. Resent chunks count once. Every line's
// form, magic and checksum are checked; a problem comes back as the only
// entry, naming the line.
QStringList sentCommands(const QString &traceFile);

} // namespace DsplinkRun
