#pragma once

// The remote control's API (JSON under /api/v1/), apart from any socket: a
// request in, a reply out, so that the server, the tests and the fuzz
// target all run the same code. Its verbs mirror dsplink's and its names
// are the keys of `dsplink show --json` (model/settingnames.h).

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

#include "link/dspdevice.h"
#include "model/datamanager.h"

class BackupStore;
class DevManager;

// One request as the server read it. `token` is the bearer token of the
// Authorization header; `origin` and `host` are the headers as sent (empty
// when missing); `fromNetwork` is true unless the peer is a loopback address.
struct ApiRequest
{
    QByteArray method;
    QByteArray path;           // without the query
    QByteArray body;
    QByteArray token;
    QByteArray origin;
    QByteArray host;
    bool fromNetwork = false;
};

struct ApiReply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
};

// The classes of outcome, as dsplink's exit statuses: a bad request (2,
// nothing was changed), a unit failure (1) and a change the unit did not
// take (1, kept and marked "not on unit").
enum class ApiOutcome { BadRequest, UnitFailure, NotOnUnit };

// Pairing and the tokens it hands out. A six-digit code is shown to the
// person; a device that sends it gets a random token of 256 bits, and the
// code is replaced, so it pairs one device only. Five wrong codes lock
// pairing for a minute. Tokens live as long as the program (or until
// forgotten) and only their hashes are kept.
class RemotePairing
{
public:
    static constexpr int kWrongCodesBeforeLock = 5;
    static constexpr int kLockMs = 60000;

    RemotePairing();
    QString code() const { return m_code; }
    void newCode();

    enum class Result { Paired, WrongCode, Locked };
    // On Paired, `token` holds the new token.
    Result pair(const QByteArray &code, QByteArray *token);
    // Milliseconds until pairing is open again; 0 when it is.
    qint64 lockRemainingMs() const;
    bool isValid(const QByteArray &token) const;
    void forgetAll();
    int pairedCount() const { return int(m_hashes.size()); }

private:
    QString m_code;
    QSet<QByteArray> m_hashes;
    int m_wrong = 0;
    QElapsedTimer m_lockedSince;
    qint64 m_lockMs = 0;
};

class RemoteApi : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxBodyBytes = 64 * 1024;
    static constexpr int kMaxSettingsPerSet = 500;

    // Not owned; all live as long as the API.
    RemoteApi(DataManager *model, DevManager *devices, DSPDevice *session, QObject *parent = nullptr);
    ~RemoteApi() override;

    // Where the backups lie (empty: the user's backup folder).
    void setBackupRoot(const QString &root) { backupRoot = root; }
    // The server's own addresses ("127.0.0.1:8080"): the Host a request
    // names and the Origin of a write must be one of them.
    void setOwnHosts(const QStringList &hosts) { ownHosts = hosts; }
    const QStringList &hostsServed() const { return ownHosts; }

    RemotePairing &pairing() { return m_pairing; }
    DataManager *dataModel() const { return model; }
    DSPDevice *unitSession() const { return session; }

    // Answers the request, now or once the unit has answered; `done` is
    // called exactly once, on the GUI thread.
    using Done = std::function<void(const ApiReply &)>;
    void handle(const ApiRequest &request, const Done &done);

    // The checks every WebSocket connection passes first: Host and Origin;
    // on the network a valid token as well. Empty when it may connect,
    // else the refusal.
    ApiReply checkEventsRequest(const ApiRequest &request) const;

    // Whether a replacing step (a recall, a save, a restore) is running.
    bool isBusy() const { return busy; }

    static ApiReply error(ApiOutcome outcome, int status, const QString &message);
    static ApiReply json(const QJsonObject &object, int status = 200);
    static int exitCode(ApiOutcome outcome);

    // The settings document (as `show`) and the state (connection, not on
    // unit, scenes) the events stream compares.
    QJsonObject stateObject() const;
    QJsonObject showObject() const;

signals:
    // A pairing code was used or replaced: the dialog shows the new one.
    void pairingChanged();

private:
    ApiReply route(const ApiRequest &r, const Done &done, bool *later);
    bool hostAllowed(const QByteArray &host) const;
    bool originAllowed(const QByteArray &origin) const;

    ApiReply info() const;
    ApiReply show(const QByteArray &channel) const;
    ApiReply get(const QByteArray &name) const;
    ApiReply set(const QJsonObject &body, const Done &done, bool *later);
    ApiReply scenes() const;
    ApiReply scene(int slot, const QByteArray &action, const QJsonObject &body, const Done &done, bool *later);
    ApiReply backups() const;
    ApiReply restoreBackup(const QString &id, const QJsonObject &body, const Done &done, bool *later);
    ApiReply rta(const Done &done, bool *later);
    ApiReply pair(const QJsonObject &body);

    // Replies once the session's writes have ended: ok, or which did not
    // reach the unit.
    void replyAfterWrites(const QJsonObject &ok, const Done &done);
    QString unitProblem() const;

    // The program may take the model and the session down first.
    QPointer<DataManager> model;
    DevManager *devices;
    QPointer<DSPDevice> session;
    QString backupRoot;
    QStringList ownHosts;
    RemotePairing m_pairing;
    bool busy = false;
};

// Reads a request body strictly: one JSON object, UTF-8, no duplicate keys,
// nothing after it, at most RemoteApi::kMaxBodyBytes. Empty bodies read as
// an empty object. False with the problem in words.
bool readStrictJsonObject(const QByteArray &body, QJsonObject *object, QString *problem);
