// The remote control: its API in-process against the virtual unit (every
// verb, every refusal, the token and Origin rules, pairing and its lock),
// and its server on the loopback address (the guard's caps, the page, the
// events stream).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <memory>
#include <optional>

#include "link/cmdcode.h"
#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/backupguard.h"
#include "model/backupstore.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "remote/remoteapi.h"
#include "remote/remoteserver.h"
#include "sim/virtualunit.h"
#include "support/scriptedsessionui.h"
#include "support/unitfixture.h"

namespace {

// Cap for every wait in these tests: API replies, socket connects and reads, signal waits and the
// QTRY polls. A reply that misses it comes back from RemoteRig::call as status 0, which fails any
// status comparison.
constexpr int kReplyLimitMs = 10000;

// Scene mask 0x3 sets bits 0 and 1, so memories 1 and 2 hold scenes and 3 to 10 are empty. Because
// of this, readVerbs sees memory 1 used and memory 3 free, and recalling memory 5 is refused as
// empty. Saving over memory 1 asks for confirmation, while saving to memory 4 does not.
DspConfig twoScenes()
{
    DspConfig block = UnitFixture::defaultBlock();
    block.setSceneMask(0x3);
    return block;
}

// The virtual unit, the model, a backup guard writing into a temporary
// folder and the API on them.
struct RemoteRig
{
    // Members are built in declaration order, so the temporary folder exists before the guard and
    // the API take its path. Likewise the fixture exists before they take pointers into it.
    // Destruction runs the other way, dropping the API and guard before the fixture they point at.
    // The own hosts name port 8080, the port of the default host, so calls made without a server
    // pass the Host check.
    RemoteRig()
        : fixture(twoScenes())
    {
        guard = std::make_unique<BackupGuard>(&fixture.session(), backups.path());
        guard->setAskToGoOn(false);
        api = std::make_unique<RemoteApi>(&fixture.model(), &fixture.registry(), &fixture.session());
        api->setBackupRoot(backups.path());
        api->setOwnHosts({QStringLiteral("127.0.0.1:8080"), QStringLiteral("localhost:8080")});
    }
    // After a server started: the host its requests name.
    void serve(RemoteServer &server)
    {
        // QVERIFY2 can only return from serve, so a failed start is recorded but the calling test
        // goes on past this call. Port 0 lets the system choose a free port; server.port() reads
        // it back so later calls name the real host.
        QString problem;
        QVERIFY2(server.start(0, false, &problem), qPrintable(problem));
        host = "127.0.0.1:" + QByteArray::number(server.port());
    }

    // One request as handed to RemoteApi::handle. An empty host means the rig's current host.
    // network false marks the request as coming from loopback, where
    // readsWithoutTokenOnLoopbackOnly shows info needs no token; true makes info ask for one.
    struct Call
    {
        QByteArray method = "GET";
        QByteArray path;
        QByteArray body;
        QByteArray token;
        QByteArray origin;
        QByteArray host;
        bool network = false;
    };

    // handle answers through a callback that may run later. The reply is therefore caught in an
    // optional, and qWaitFor spins the event loop until it is set or kReplyLimitMs passes. If
    // nothing arrives, an empty status 0 reply is returned.
    ApiReply call(const Call &c)
    {
        std::optional<ApiReply> reply;
        api->handle({c.method, c.path, c.body, c.token, c.origin, c.host.isEmpty() ? host : c.host, c.network}, [&](const ApiReply &r) { reply = r; });
        if (!QTest::qWaitFor([&] { return reply.has_value(); }, kReplyLimitMs))
            return ApiReply {0, QByteArray(), QByteArray()};
        return *reply;
    }
    ApiReply get(const QByteArray &path, const QByteArray &token = QByteArray())
    {
        Call c;
        c.path = path;
        c.token = token;
        return call(c);
    }
    ApiReply post(const QByteArray &path, const QByteArray &body, const QByteArray &token)
    {
        Call c;
        c.method = "POST";
        c.path = path;
        c.body = body;
        c.token = token;
        return call(c);
    }
    // Reads the pairing code the API offers right now and posts it without a token. The reply
    // carries the token, or the result is an empty array if pairing was refused.
    // pairingLocksAfterFiveWrongCodes shows that a code changes once used, so each call pairs anew
    // and gets a different token, which forgetRevokesTokens relies on.
    QByteArray pair()
    {
        const QByteArray body = "{\"code\": \"" + api->pairing().code().toLatin1() + "\"}";
        return object(post("/api/v1/pair", body, QByteArray())).value(QStringLiteral("token")).toString().toLatin1();
    }
    // A body that is not a JSON object yields an empty object, so lookups in it give default
    // values rather than failing.
    static QJsonObject object(const ApiReply &reply) { return QJsonDocument::fromJson(reply.body).object(); }
    static QJsonObject errorOf(const ApiReply &reply) { return object(reply).value(QStringLiteral("error")).toObject(); }

    // Starts on a port listed among the API's own hosts; serve replaces it with the port a started
    // server got.
    QByteArray host = "127.0.0.1:8080";
    // Declared before the fixture, guard and API so it is created first and outlives everything
    // that writes backups into it.
    QTemporaryDir backups;
    UnitFixture fixture;
    std::unique_ptr<BackupGuard> guard;
    std::unique_ptr<RemoteApi> api;
};

// One HTTP exchange on a raw socket: what the server answered (status line
// and all) once it closed the connection or after the limit.
QByteArray rawExchange(quint16 port, const QByteArray &bytes, int limitMs = kReplyLimitMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // An unreachable server yields an empty answer, which fails every startsWith check.
    if (!socket.waitForConnected(kReplyLimitMs))
        return QByteArray();
    socket.write(bytes);
    QByteArray answer;
    (void)QTest::qWaitFor([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState || answer.contains("\r\n\r\n{");
    }, limitMs);
    // Picks up bytes that arrived between the last poll and the end of the wait.
    answer += socket.readAll();
    return answer;
}

} // namespace

class TestRemote : public QObject
{
    Q_OBJECT

private slots:
    void readsWithoutTokenOnLoopbackOnly();
    void refusals_data();
    void refusals();
    void readVerbs();
    void setIsOneStepAndReachesTheUnit();
    void setChangesNothingWhenOneValueIsRefused();
    void pairingLocksAfterFiveWrongCodes();
    void forgetRevokesTokens();
    void sceneRecallAsksThenKeepsABackup();
    void sceneSaveAsksOnlyOverAScene();
    void backupRestore();
    void rtaReading();
    void strictJson_data();
    void strictJson();

    void serverGuardsItsConnections();
    void serverServesThePageFromResources();
    void eventsFollowEditsFromAnySide();
    void eventsRefuseOtherOrigins();
};

// A loopback read needs no token. The same read marked as coming from the network is refused with
// 401, classed bad-request with exit code 2. It passes once it carries a token from pairing.
void TestRemote::readsWithoutTokenOnLoopbackOnly()
{
    RemoteRig rig;
    QCOMPARE(rig.get("/api/v1/info").status, 200);
    RemoteRig::Call c;
    c.path = "/api/v1/info";
    c.network = true;
    const ApiReply refused = rig.call(c);
    QCOMPARE(refused.status, 401);
    QCOMPARE(RemoteRig::errorOf(refused).value(QStringLiteral("class")).toString(), QStringLiteral("bad-request"));
    QCOMPARE(RemoteRig::errorOf(refused).value(QStringLiteral("exitCode")).toInt(), 2);
    c.token = rig.pair();
    QCOMPARE(rig.call(c).status, 200);
}

// Each row is one request that must be refused with the given status and a message containing the
// given words. The token column picks no token (0), a freshly paired one (1), or 64 'a' characters
// (2). The made-up token has the length of a real one, so that row is refused by its value rather
// than its length.
void TestRemote::refusals_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("token");        // 0 none, 1 valid, 2 made up
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("words");

    // A valid set body, so the write rows below are refused only for the token or Origin they
    // carry.
    const QByteArray set = "{\"values\": {\"ch1.volume\": -3}}";
    const QByteArray host = "127.0.0.1:8080";
    QTest::newRow("write without token") << QByteArray("POST") << QByteArray("/api/v1/set") << set << 0 << QByteArray() << host << 401 << "pair this device first";
    QTest::newRow("write with a made-up token") << QByteArray("POST") << QByteArray("/api/v1/set") << set << 2 << QByteArray() << host << 401 << "not valid";
    QTest::newRow("write from another site") << QByteArray("POST") << QByteArray("/api/v1/set") << set << 1 << QByteArray("http://evil.example") << host << 403 << "other sites";
    // Same address as the own host but another port: the Origin has to match the port as well, not
    // just the address.
    QTest::newRow("write from another port") << QByteArray("POST") << QByteArray("/api/v1/set") << set << 1 << QByteArray("http://127.0.0.1:9999") << host << 403 << "other sites";
    // Pairing takes no token, yet it is still refused from a foreign Origin.
    QTest::newRow("pair from another site") << QByteArray("POST") << QByteArray("/api/v1/pair") << QByteArray("{\"code\":\"1\"}") << 0 << QByteArray("http://evil.example") << host << 403 << "other sites";
    // A Host outside the own hosts gets 421 even for a read that needs no token.
    QTest::newRow("foreign host (rebinding)") << QByteArray("GET") << QByteArray("/api/v1/show") << QByteArray() << 0 << QByteArray() << QByteArray("evil.example:8080") << 421 << "does not serve";
    QTest::newRow("unknown verb") << QByteArray("GET") << QByteArray("/api/v1/nothing") << QByteArray() << 1 << QByteArray() << host << 404 << "no such verb";
    QTest::newRow("outside the API") << QByteArray("GET") << QByteArray("/api/v2/info") << QByteArray() << 1 << QByteArray() << host << 404 << "/api/v1/";
    QTest::newRow("set read with GET") << QByteArray("GET") << QByteArray("/api/v1/set") << QByteArray() << 1 << QByteArray() << host << 405 << "POST";
    QTest::newRow("PUT") << QByteArray("PUT") << QByteArray("/api/v1/set") << set << 1 << QByteArray() << host << 405 << "GET and POST";
    QTest::newRow("malformed JSON") << QByteArray("POST") << QByteArray("/api/v1/set") << QByteArray("{\"values\": {") << 1 << QByteArray() << host << 400 << "not valid JSON";
    QTest::newRow("unknown name") << QByteArray("POST") << QByteArray("/api/v1/set") << QByteArray("{\"values\": {\"ch1.loudness\": 1}}") << 1 << QByteArray() << host << 400 << "unknown name \"ch1.loudness\"";
    QTest::newRow("volume out of range") << QByteArray("POST") << QByteArray("/api/v1/set") << QByteArray("{\"values\": {\"ch1.volume\": 9}}") << 1 << QByteArray() << host << 400 << "volume 9 dB is out of range -40\u20266 dB";
    QTest::newRow("channel beyond the unit") << QByteArray("POST") << QByteArray("/api/v1/set") << QByteArray("{\"values\": {\"ch13.volume\": 0}}") << 1 << QByteArray() << host << 400 << "channel 13 is out of range";
    // ch1.mute takes a boolean, so the number 1 is refused.
    QTest::newRow("wrong type") << QByteArray("POST") << QByteArray("/api/v1/set") << QByteArray("{\"values\": {\"ch1.mute\": 1}}") << 1 << QByteArray() << host << 400 << "true or false";
    // ch1.highPass names the group object that get returns whole in readVerbs, so it is refused as
    // a single value to set.
    QTest::newRow("a group") << QByteArray("POST") << QByteArray("/api/v1/set") << QByteArray("{\"values\": {\"ch1.highPass\": 1}}") << 1 << QByteArray() << host << 400 << "names a group";
    QTest::newRow("slope not a step") << QByteArray("POST") << QByteArray("/api/v1/set") << QByteArray("{\"values\": {\"ch1.lowPass.slope\": 10}}") << 1 << QByteArray() << host << 400 << "multiple of 6";
    // "value" instead of "values" is an unknown top-level key.
    QTest::newRow("unknown key") << QByteArray("POST") << QByteArray("/api/v1/set") << QByteArray("{\"value\": {}}") << 1 << QByteArray() << host << 400 << "unknown key";
    QTest::newRow("empty set") << QByteArray("POST") << QByteArray("/api/v1/set") << QByteArray("{}") << 1 << QByteArray() << host << 400 << "set needs";
    // One byte past kMaxBodyBytes, all spaces, so the refusal comes from the size alone before any
    // JSON is read.
    QTest::newRow("huge body") << QByteArray("POST") << QByteArray("/api/v1/set") << QByteArray(RemoteApi::kMaxBodyBytes + 1, ' ') << 1 << QByteArray() << host << 400 << "more than";
    // The get and show rows send no token because loopback reads need none, so their 404 comes
    // from the name or channel itself.
    QTest::newRow("get of an unknown name") << QByteArray("GET") << QByteArray("/api/v1/get/ch1.nothing") << QByteArray() << 0 << QByteArray() << host << 404 << "unknown name";
    QTest::newRow("show of a channel beyond") << QByteArray("GET") << QByteArray("/api/v1/show/13") << QByteArray() << 0 << QByteArray() << host << 404 << "out of range";
    // With ten memories, 11 is past the end even with the confirm flag given.
    QTest::newRow("memory 11") << QByteArray("POST") << QByteArray("/api/v1/scenes/11/recall") << QByteArray("{\"confirm\":true}") << 1 << QByteArray() << host << 404 << "out of range 1";
    // Memory 5 is empty under the two-scene block, so it is refused with 409 even though
    // confirmed.
    QTest::newRow("recall of an empty memory") << QByteArray("POST") << QByteArray("/api/v1/scenes/5/recall") << QByteArray("{\"confirm\":true}") << 1 << QByteArray() << host << 409 << "holds no scene";
    QTest::newRow("unknown backup") << QByteArray("POST") << QByteArray("/api/v1/backups/nope/restore") << QByteArray("{\"confirm\":true}") << 1 << QByteArray() << host << 404 << "no backup nope";
    QTest::newRow("forget without token") << QByteArray("POST") << QByteArray("/api/v1/forget") << QByteArray() << 0 << QByteArray() << host << 401 << "pair this device first";
}

void TestRemote::refusals()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(int, token);
    QFETCH(QByteArray, origin);
    QFETCH(QByteArray, host);
    QFETCH(int, status);
    QFETCH(QString, words);

    RemoteRig rig;
    // Pairing first gives the valid-token rows a real token. The show snapshot taken next is what
    // the refused request must leave unchanged.
    const QByteArray valid = rig.pair();
    const QString before = QString::fromUtf8(rig.get("/api/v1/show").body);
    RemoteRig::Call c;
    c.method = method;
    c.path = path;
    c.body = body;
    // Maps the token column: 1 is the paired token, 2 is 64 'a' characters, and anything else
    // sends none.
    c.token = token == 1 ? valid : token == 2 ? QByteArray(64, 'a') : QByteArray();
    c.origin = origin;
    c.host = host;
    const ApiReply reply = rig.call(c);
    QCOMPARE(reply.status, status);
    const QJsonObject error = RemoteRig::errorOf(reply);
    QVERIFY2(error.value(QStringLiteral("message")).toString().contains(words), qPrintable(error.value(QStringLiteral("message")).toString()));
    // Every refusal carries a non-empty class alongside its message.
    QVERIFY(!error.value(QStringLiteral("class")).toString().isEmpty());
    // Nothing was changed, nothing sent.
    QCOMPARE(QString::fromUtf8(rig.get("/api/v1/show").body), before);
    QVERIFY(rig.fixture.sent().isEmpty());
}

void TestRemote::readVerbs()
{
    RemoteRig rig;
    // The model counts channels from 0, so index 2 is channel 3 in the API. show lists it at
    // position 2, and both show/3 and get ch3.volume report it.
    rig.fixture.model().setChannelVolume(2, -7.5, true);
    const QJsonObject info = RemoteRig::object(rig.get("/api/v1/info"));
    QCOMPARE(info.value(QStringLiteral("connection")).toString(), QStringLiteral("connected"));
    // Twelve outputs, which is why channel 13 is refused among the refusals.
    QCOMPARE(info.value(QStringLiteral("outputs")).toInt(), 12);
    // Position 1 of scenes is memory 2, set by the two-scene mask.
    QCOMPARE(info.value(QStringLiteral("scenes")).toArray().at(1).toBool(), true);

    const QJsonObject show = RemoteRig::object(rig.get("/api/v1/show"));
    QCOMPARE(show.value(QStringLiteral("channels")).toArray().size(), 12);
    QCOMPARE(show.value(QStringLiteral("channels")).toArray().at(2).toObject().value(QStringLiteral("volume")).toDouble(), -7.5);
    const QJsonObject ch3 = RemoteRig::object(rig.get("/api/v1/show/3"));
    QCOMPARE(ch3.value(QStringLiteral("channel")).toInt(), 3);
    QCOMPARE(ch3.value(QStringLiteral("volume")).toDouble(), -7.5);

    // The dotted names read what show holds, case as dsplink takes it.
    const QJsonObject got = RemoteRig::object(rig.get("/api/v1/get/CH3.Volume"));
    // The name comes back in lower case whatever case was asked for.
    QCOMPARE(got.value(QStringLiteral("name")).toString(), QStringLiteral("ch3.volume"));
    QCOMPARE(got.value(QStringLiteral("value")).toDouble(), -7.5);
    // A group name reads its whole object, the same one show/3 holds under that key.
    QCOMPARE(RemoteRig::object(rig.get("/api/v1/get/ch3.highPass")).value(QStringLiteral("value")).toObject(),
             ch3.value(QStringLiteral("highPass")).toObject());

    const QJsonArray memories = RemoteRig::object(rig.get("/api/v1/scenes")).value(QStringLiteral("memories")).toArray();
    // Ten memories; memory 1 used and memory 3 free follow from the 0x3 scene mask.
    QCOMPARE(memories.size(), 10);
    QCOMPARE(memories.at(0).toObject().value(QStringLiteral("used")).toBool(), true);
    QCOMPARE(memories.at(2).toObject().value(QStringLiteral("used")).toBool(), false);
}

void TestRemote::setIsOneStepAndReachesTheUnit()
{
    RemoteRig rig;
    const QByteArray token = rig.pair();
    // The spies count the model's edit brackets: one request naming six values must open and close
    // exactly one edit.
    QSignalSpy started(&rig.fixture.model(), &DataManager::editStarted);
    QSignalSpy finished(&rig.fixture.model(), &DataManager::editFinished);
    const ApiReply reply = rig.post("/api/v1/set",
                                    "{\"values\": {\"ch3.volume\": -12.5, \"ch3.mute\": true, \"mainVolume\": -10,"
                                    " \"ch2.delay\": 1.25, \"ch4.band5.gain\": 3, \"ch4.lowPass.slope\": 24}}",
                                    token);
    QCOMPARE(reply.status, 200);
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
    const QJsonObject values = RemoteRig::object(reply).value(QStringLiteral("values")).toObject();
    // The reply echoes the values as they were set.
    QCOMPARE(values.value(QStringLiteral("ch3.volume")).toDouble(), -12.5);
    QCOMPARE(values.value(QStringLiteral("ch4.lowPass.slope")).toInt(), 24);
    // The model uses zero-based indices, so ch3 is index 2 and ch4.band5 is channel 3, band 4.
    // Setting mute true shows as the channel being off.
    QCOMPARE(rig.fixture.model().channelVolume(2), -12.5);
    QVERIFY(!rig.fixture.model().channelOn(2));
    QCOMPARE(rig.fixture.model().mainVolume(), -10.0);
    QCOMPARE(rig.fixture.model().bandGain(3, 4), 3.0);

    // The packets sent must include a main, output, EQ-band and low-pass command; their order and
    // number are not checked.
    const QList<SentPackets::Sent> sent = rig.fixture.sent();
    QList<CmdCode> codes;
    for (const auto &p : sent)
        codes << p.cmd;
    QVERIFY(codes.contains(CMD_SET_MAIN));
    QVERIFY(codes.contains(CMD_SET_OUTPUT));
    QVERIFY(codes.contains(CMD_SET_EQ_BAND));
    QVERIFY(codes.contains(CMD_SET_LOW_PASS));
}

void TestRemote::setChangesNothingWhenOneValueIsRefused()
{
    RemoteRig rig;
    const QByteArray token = rig.pair();
    QSignalSpy started(&rig.fixture.model(), &DataManager::editStarted);
    // ch1.volume -3 is valid but ch2.delay 11 ms is not, and the one bad value refuses the whole
    // request.
    const ApiReply reply = rig.post("/api/v1/set", "{\"values\": {\"ch1.volume\": -3, \"ch2.delay\": 11}}", token);
    QCOMPARE(reply.status, 400);
    QVERIFY(RemoteRig::errorOf(reply).value(QStringLiteral("message")).toString().contains(QStringLiteral("delay 11 ms is out of range 0")));
    // No edit started, so the valid value was not applied either; channel 1 keeps its default 0
    // dB.
    QCOMPARE(started.count(), 0);
    QVERIFY(rig.fixture.sent().isEmpty());
    QCOMPARE(rig.fixture.model().channelVolume(0), 0.0);
}

void TestRemote::pairingLocksAfterFiveWrongCodes()
{
    RemoteRig rig;
    const QByteArray right = rig.api->pairing().code().toLatin1();
    // Any code other than the right one; the two candidates differ, so wrong never equals right.
    const QByteArray wrong = right == "000000" ? "000001" : "000000";
    // Each wrong code is refused with 403 until kWrongCodesBeforeLock of them have been tried.
    for (int i = 0; i < RemotePairing::kWrongCodesBeforeLock; ++i)
        QCOMPARE(rig.post("/api/v1/pair", "{\"code\": \"" + wrong + "\"}", QByteArray()).status, 403);
    // Locked: even the right code waits.
    const ApiReply locked = rig.post("/api/v1/pair", "{\"code\": \"" + right + "\"}", QByteArray());
    QCOMPARE(locked.status, 429);
    QVERIFY(RemoteRig::errorOf(locked).value(QStringLiteral("message")).toString().contains(QStringLiteral("too many wrong codes")));
    // Polls until the lock runs out, so this test passes only if the lock is shorter than
    // kReplyLimitMs.
    QTRY_COMPARE_WITH_TIMEOUT(rig.api->pairing().lockRemainingMs(), qint64(0), kReplyLimitMs);
    const ApiReply paired = rig.post("/api/v1/pair", "{\"code\": \"" + right + "\"}", QByteArray());
    QCOMPARE(paired.status, 200);
    const QByteArray token = RemoteRig::object(paired).value(QStringLiteral("token")).toString().toLatin1();
    // 256 random bits as hex.
    QCOMPARE(token.size(), 64);
    QVERIFY(rig.api->pairing().isValid(token));
    // A code pairs one device: replayed, it is refused.
    QCOMPARE(rig.post("/api/v1/pair", "{\"code\": \"" + right + "\"}", QByteArray()).status, 403);
    // The used code is replaced by a new one.
    QVERIFY(rig.api->pairing().code().toLatin1() != right);
}

void TestRemote::forgetRevokesTokens()
{
    RemoteRig rig;
    const QByteArray first = rig.pair();
    const QByteArray second = rig.pair();
    QVERIFY(first != second);
    // forget with the first token also revokes the second, and pairedCount drops to 0: forget
    // drops every pairing, not just the caller's.
    QCOMPARE(rig.post("/api/v1/forget", QByteArray(), first).status, 200);
    QCOMPARE(rig.post("/api/v1/set", "{\"values\": {\"ch1.mute\": true}}", second).status, 401);
    QCOMPARE(rig.api->pairing().pairedCount(), 0);
}

void TestRemote::sceneRecallAsksThenKeepsABackup()
{
    RemoteRig rig;
    const QByteArray token = rig.pair();
    // Without a body the recall gets 409 and a message naming the confirm flag. Nothing is sent
    // and no backup is written.
    const ApiReply asked = rig.post("/api/v1/scenes/2/recall", QByteArray(), token);
    QCOMPARE(asked.status, 409);
    QVERIFY(RemoteRig::errorOf(asked).value(QStringLiteral("message")).toString().contains(QStringLiteral("\"confirm\": true")));
    QVERIFY(rig.fixture.sent().isEmpty());
    QCOMPARE(BackupStore(rig.backups.path()).listAll().size(), 0);

    // The spy is set before the confirmed recall so the reload signal cannot be missed.
    QSignalSpy reloaded(&rig.fixture.model(), &DataManager::dspParamLoaded);
    const ApiReply recalled = rig.post("/api/v1/scenes/2/recall", "{\"confirm\": true}", token);
    QCOMPARE(recalled.status, 200);
    // The recalled memory's settings are read from the unit.
    QVERIFY(reloaded.wait(kReplyLimitMs));
    QCOMPARE(RemoteRig::object(recalled).value(QStringLiteral("recalled")).toInt(), 2);
    const QList<SentPackets::Sent> sent = rig.fixture.sent();
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.first().cmd, CmdCode(CMD_SCENE_RECALL));
    // The packet carries 1 for memory 2: the unit numbers memories from 0.
    QCOMPARE(sent.first().intAt(0), 1);
    // Exactly one backup, kept before the recall, with reason key scene-recall and marked live.
    const QList<BackupEntry> kept = BackupStore(rig.backups.path()).listAll();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().reasonKey, QStringLiteral("scene-recall"));
    QVERIFY(kept.first().live);
}

void TestRemote::sceneSaveAsksOnlyOverAScene()
{
    RemoteRig rig;
    const QByteArray token = rig.pair();
    // Memory 1 holds a scene, so saving over it asks for confirmation and sends nothing.
    QCOMPARE(rig.post("/api/v1/scenes/1/save", QByteArray(), token).status, 409);
    QVERIFY(rig.fixture.sent().isEmpty());
    // Memory 4 is empty, so it is saved at once without a confirm, and the model then marks slot 3
    // as used.
    QCOMPARE(rig.post("/api/v1/scenes/4/save", QByteArray(), token).status, 200);
    QVERIFY(rig.fixture.model().usedSceneSlots().at(3));
    QCOMPARE(rig.fixture.sent().first().cmd, CmdCode(CMD_SCENE_SAVE));
}

void TestRemote::backupRestore()
{
    RemoteRig rig;
    const QByteArray token = rig.pair();
    // -20 dB on channel 1 (index 0) is the state the recall's backup keeps.
    rig.fixture.model().setChannelVolume(0, -20, true);
    QSignalSpy reloaded(&rig.fixture.model(), &DataManager::dspParamLoaded);
    QCOMPARE(rig.post("/api/v1/scenes/1/recall", "{\"confirm\": true}", token).status, 200);
    QVERIFY(reloaded.wait(kReplyLimitMs));
    // One backup, its reason shown as readable text rather than the key scene-recall.
    const QJsonArray list = RemoteRig::object(rig.get("/api/v1/backups")).value(QStringLiteral("backups")).toArray();
    QCOMPARE(list.size(), 1);
    const QByteArray id = list.at(0).toObject().value(QStringLiteral("id")).toString().toLatin1();
    QCOMPARE(list.at(0).toObject().value(QStringLiteral("reason")).toString(), QStringLiteral("before recalling a memory"));
    // The recalled memory's block arrived; the backup puts -20 dB back.
    rig.fixture.model().setChannelVolume(0, 0, true);
    // The return value is unused; the call is kept for its effect on the fixture's record of sent
    // packets.
    rig.fixture.sent();
    // Restoring asks for confirmation just as a recall does.
    QCOMPARE(rig.post("/api/v1/backups/" + id + "/restore", QByteArray(), token).status, 409);
    const ApiReply restored = rig.post("/api/v1/backups/" + id + "/restore", "{\"confirm\": true}", token);
    QCOMPARE(restored.status, 200);
    QCOMPARE(rig.fixture.model().channelVolume(0), -20.0);
    // Restoring kept what it replaced, too.
    QCOMPARE(BackupStore(rig.backups.path()).listAll().size(), 2);
}

void TestRemote::rtaReading()
{
    RemoteRig rig;
    const ApiReply reply = rig.get("/api/v1/rta");
    QCOMPARE(reply.status, 200);
    // One reading gives kMicPoints spectrum values.
    QCOMPARE(RemoteRig::object(reply).value(QStringLiteral("spectrum")).toArray().size(), DSPDevice::kMicPoints);
    // A single reading leaves the analyser stopped afterwards.
    QVERIFY(!rig.fixture.session().isAnalyserRunning());
}

void TestRemote::strictJson_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("object") << QByteArray("{\"a\": [1, -2.5e3, true, null, \"x\\u00e9\"]}") << true;
    // Whitespace alone is accepted.
    QTest::newRow("empty") << QByteArray("  ") << true;
    QTest::newRow("duplicate key") << QByteArray("{\"a\": 1, \"a\": 2}") << false;
    QTest::newRow("duplicate key by escape") << QByteArray("{\"a\": 1, \"\\u0061\": 2}") << false;
    QTest::newRow("trailing text") << QByteArray("{} x") << false;
    QTest::newRow("two values") << QByteArray("{}{}") << false;
    // Only an object is accepted at the top level.
    QTest::newRow("array") << QByteArray("[1]") << false;
    QTest::newRow("trailing comma") << QByteArray("{\"a\": 1,}") << false;
    QTest::newRow("single quotes") << QByteArray("{'a': 1}") << false;
    QTest::newRow("leading zero") << QByteArray("{\"a\": 01}") << false;
    QTest::newRow("NaN") << QByteArray("{\"a\": NaN}") << false;
    // A raw tab inside a string is refused.
    QTest::newRow("control character") << QByteArray("{\"a\": \"x\ty\"}") << false;
    QTest::newRow("lone surrogate") << QByteArray("{\"a\": \"\\ud800\"}") << false;
    QTest::newRow("invalid UTF-8") << QByteArray("{\"a\": \"\xff\xfe\"}") << false;
    // One object and 40 arrays deep is past the nesting limit.
    QTest::newRow("too deep") << QByteArray("{\"a\":") + QByteArray(40, '[') + QByteArray(40, ']') + "}" << false;
}

void TestRemote::strictJson()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QJsonObject object;
    QString problem;
    QCOMPARE(readStrictJsonObject(text, &object, &problem), accepted);
    // Every refusal fills in problem, and every acceptance leaves it empty.
    QCOMPARE(problem.isEmpty(), accepted);
}

void TestRemote::serverGuardsItsConnections()
{
    RemoteRig rig;
    RemoteServer server(rig.api.get());
    rig.serve(server);
    // The Host header names the port this server actually got.
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n";

    QVERIFY(rawExchange(server.port(), "GET /api/v1/info HTTP/1.1\r\n" + host + "\r\n").startsWith("HTTP/1.1 200"));
    // The padding alone is kMaxHeaderBytes, so the header block is over the cap.
    const QByteArray longHeader = "GET /api/v1/info HTTP/1.1\r\n" + host + "X-Pad: " + QByteArray(RemoteServer::kMaxHeaderBytes, 'x') + "\r\n\r\n";
    QVERIFY(rawExchange(server.port(), longHeader).startsWith("HTTP/1.1 431"));
    // Only one body byte follows a Content-Length of ten million. The 413 therefore comes from the
    // header, before any body is waited for.
    const QByteArray bigBody = "POST /api/v1/set HTTP/1.1\r\n" + host + "Content-Length: 10000000\r\n\r\n{";
    QVERIFY(rawExchange(server.port(), bigBody).startsWith("HTTP/1.1 413"));
    // A chunked body is refused with 411, so a request body needs a Content-Length.
    const QByteArray chunked = "POST /api/v1/set HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\n{}";
    QVERIFY(rawExchange(server.port(), chunked).startsWith("HTTP/1.1 411"));
    // A token in the header pairs the request; the reply names the class.
    const QByteArray token = rig.pair();
    const QByteArray body = "{\"values\": {\"ch5.mute\": true}}";
    const QByteArray set = "POST /api/v1/set HTTP/1.1\r\n" + host + "Authorization: Bearer " + token + "\r\nContent-Length: "
                           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const QByteArray setAnswer = rawExchange(server.port(), set);
    QVERIFY2(setAnswer.startsWith("HTTP/1.1 200"), setAnswer.constData());
    // ch5 is model index 4, now muted.
    QVERIFY(!rig.fixture.model().channelOn(4));

    // Connections beyond the limit are refused at once; the others go on.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, kReplyLimitMs);
    QList<QTcpSocket *> held;
    // Holds exactly kMaxConnections idle connections open.
    for (int i = 0; i < RemoteServer::kMaxConnections; ++i) {
        auto *s = new QTcpSocket(this);
        s->connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s->waitForConnected(kReplyLimitMs));
        held << s;
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), RemoteServer::kMaxConnections, kReplyLimitMs);
    // One more connection beyond the limit gets 503.
    QVERIFY(rawExchange(server.port(), "GET /api/v1/info HTTP/1.1\r\n" + host + "\r\n").startsWith("HTTP/1.1 503"));
    // Closing one held connection frees a slot for the next exchange.
    delete held.takeFirst();
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), RemoteServer::kMaxConnections - 1, kReplyLimitMs);
    QVERIFY(rawExchange(server.port(), "GET /api/v1/info HTTP/1.1\r\n" + host + "\r\n").startsWith("HTTP/1.1 200"));
    // Deletes the rest; each was parented to the test object but is freed here.
    qDeleteAll(held);
}

void TestRemote::serverServesThePageFromResources()
{
    RemoteRig rig;
    RemoteServer server(rig.api.get());
    rig.serve(server);
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n";
    // An HTML body never matches rawExchange's early stop, so Connection: close lets the server
    // end the exchange instead of the limit.
    const QByteArray page = rawExchange(server.port(), "GET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
    QVERIFY(page.startsWith("HTTP/1.1 200"));
    QVERIFY(page.contains("Content-Security-Policy: default-src 'self'"));
    QVERIFY(page.contains("<html") || page.contains("<!doctype html>"));
    // A path climbing out of the root gets 404, not a file.
    QVERIFY(rawExchange(server.port(), "GET /../CMakeLists.txt HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n").startsWith("HTTP/1.1 404"));
    // The page, like the API, is refused with 421 for a foreign Host.
    QVERIFY(rawExchange(server.port(), "GET /index.html HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n").startsWith("HTTP/1.1 421"));
}

void TestRemote::eventsFollowEditsFromAnySide()
{
    RemoteRig rig;
    RemoteServer server(rig.api.get());
    rig.serve(server);
    // The socket's Origin is the server's own http origin, which the events stream accepts.
    QWebSocket ws(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    QList<QJsonObject> messages;
    connect(&ws, &QWebSocket::textMessageReceived, this,
            [&](const QString &text) { messages << QJsonDocument::fromJson(text.toUtf8()).object(); });
    ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(server.port())));
    // The first message is a hello carrying the spectrum frequencies, kMicPoints of them.
    QTRY_VERIFY2_WITH_TIMEOUT(!messages.isEmpty(), qPrintable(ws.errorString() + QString::number(ws.state())), kReplyLimitMs);
    QCOMPARE(messages.first().value(QStringLiteral("type")).toString(), QStringLiteral("hello"));
    QCOMPARE(messages.first().value(QStringLiteral("rtaFrequencies")).toArray().size(), DSPDevice::kMicPoints);
    messages.clear();

    // The window's edit.
    rig.fixture.model().setChannelVolume(6, -4.5, true);
    const auto changed = [&](const QString &name) {
        for (const QJsonObject &m : messages) {
            if (m.value(QStringLiteral("type")).toString() == QLatin1String("changed")
                && m.value(QStringLiteral("values")).toObject().contains(name))
                return m.value(QStringLiteral("values")).toObject().value(name);
        }
        return QJsonValue();
    };
    QTRY_COMPARE_WITH_TIMEOUT(changed(QStringLiteral("ch7.volume")).toDouble(), -4.5, kReplyLimitMs);
    // A script's edit through the API.
    QCOMPARE(rig.post("/api/v1/set", "{\"values\": {\"ch2.band3.gain\": -2}}", rig.pair()).status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(changed(QStringLiteral("ch2.band3.gain")).toDouble(), -2.0, kReplyLimitMs);

    // Spectrum frames while asked.
    ws.sendTextMessage(QStringLiteral("{\"rta\": true}"));
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(messages.cbegin(), messages.cend(),
                                         [](const QJsonObject &m) { return m.value(QStringLiteral("type")) == QLatin1String("rta"); }),
                             kReplyLimitMs);
    // The analyser runs while the socket asks for frames.
    QVERIFY(rig.fixture.session().isAnalyserRunning());
    ws.sendTextMessage(QStringLiteral("{\"rta\": false}"));
    // Asking to stop stops the analyser.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture.session().isAnalyserRunning(), kReplyLimitMs);
    // An unknown message is answered, not obeyed.
    messages.clear();
    ws.sendTextMessage(QStringLiteral("{\"set\": 1}"));
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), kReplyLimitMs);
    // The answer to the unknown message is an error message.
    QCOMPARE(messages.first().value(QStringLiteral("type")).toString(), QStringLiteral("error"));
}

void TestRemote::eventsRefuseOtherOrigins()
{
    RemoteRig rig;
    RemoteServer server(rig.api.get());
    rig.serve(server);
    // A foreign Origin on the upgrade request.
    QWebSocket ws(QStringLiteral("http://evil.example"));
    QSignalSpy closed(&ws, &QWebSocket::disconnected);
    int received = 0;
    connect(&ws, &QWebSocket::textMessageReceived, this, [&] { ++received; });
    ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(server.port())));
    // The server closes the socket without sending anything and counts no event client.
    QVERIFY(closed.wait(kReplyLimitMs));
    QCOMPARE(received, 0);
    QCOMPARE(server.eventClientCount(), 0);
}

QTEST_GUILESS_MAIN(TestRemote)
#include "tst_core_remote.moc"
