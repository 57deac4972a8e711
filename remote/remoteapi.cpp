/*
 * Answers a JSON API over the program's model and the connected unit. route checks host, origin,
 * method, token and body, then dispatches on the path after /api/v1/ to info, show, get, set,
 * scenes, backups, rta, pair and forget. Replies are either returned at once, or sent later
 * through done when a handler sets later, after unit writes, a recall, a restore or a microphone
 * reading end. Bodies pass StrictJsonScan before Qt parses them. RemotePairing trades a six-digit
 * code for a random token whose hash is kept, and the busy flag keeps memory and backup jobs from
 * overlapping.
 */
#include "remote/remoteapi.h"

#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/backupstore.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/rtaaverager.h"
#include "model/settingchange.h"
#include "model/settingnames.h"
#include "unitdata/dspconfig.h"
#include "unitdata/micbands.h"
#include "unitdata/scenefile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTimer>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// 32 random bytes give a 64-character hex token; isValid checks that length before hashing.
constexpr int kApiTokenBytes = 32;
// A set, recall or restore waits this long at most for the unit's answers.
constexpr int kApiWriteLimitMs = 30000;
// A recalled memory's settings are read from the unit this long after it
// acknowledged the recall, as the window does.
constexpr int kApiRecallSettleMs = 1000;
// An analyser reading that has not come within this time ends the rta request as failed.
constexpr int kApiRtaLimitMs = 10000;
// The top value is depth 0, so up to 17 levels of objects and arrays are taken; a deeper one is
// refused before recursion goes further.
constexpr int kApiMaxDepth = 16;
const QString kApiEllipsis = QStringLiteral("\u2026");

// Only hashes of tokens are stored, so the tokens themselves are not held after pairing.
QByteArray apiTokenHash(const QByteArray &token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256);
}

QString apiModelCode(quint32 id)
{
    // Eight lower-case hex digits with leading zeros: 0x1A2B becomes 0x00001a2b.
    return QStringLiteral("0x%1").arg(id, 8, 16, QLatin1Char('0'));
}

// The strict reader: a JSON text is checked by hand for what Qt's parser
// lets through (duplicate keys, control characters in strings, deep
// nesting, invalid UTF-8), then parsed by Qt.
class StrictJsonScan
{
public:
    // Holds a reference to the text, which must outlive the scan; pos advances through it and why
    // holds the reason for the latest failure.
    explicit StrictJsonScan(const QByteArray &text)
        : s(text)
    {
    }
    bool run(QString *problem)
    {
        // Whitespace is allowed around the single top-level value, as JSON permits.
        skipSpace();
        if (!value(0))
            return fail(problem);
        skipSpace();
        if (pos != s.size()) {
            why = QStringLiteral("unexpected text after the JSON value");
            return fail(problem);
        }
        return true;
    }

private:
    // The position reported is where scanning stopped.
    bool fail(QString *problem)
    {
        *problem = QStringLiteral("the body is not valid JSON: %1 (at byte %2)").arg(why).arg(pos);
        return false;
    }
    void skipSpace()
    {
        // Only the four JSON whitespace bytes count; any other byte ends the skip and is then
        // judged by the grammar.
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r'))
            ++pos;
    }
    bool expect(char c)
    {
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        why = QStringLiteral("expected '%1'").arg(QLatin1Char(c));
        return false;
    }
    bool literal(const char *word)
    {
        const QByteArray w(word);
        // mid past the end yields a shorter array, so a word cut off by the end of the text fails
        // the comparison; text after a full word such as trueX fails later as unexpected.
        if (s.mid(pos, w.size()) != w) {
            why = QStringLiteral("unknown word");
            return false;
        }
        pos += int(w.size());
        return true;
    }
    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    bool hex4(uint *out)
    {
        // On failure pos stays on the escape's first hex digit, so the error names that position.
        if (pos + 4 > s.size()) {
            why = QStringLiteral("short \\u escape");
            return false;
        }
        uint v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(s[pos + i]);
            if (d < 0) {
                why = QStringLiteral("bad \\u escape");
                return false;
            }
            v = v * 16 + uint(d);
        }
        pos += 4;
        *out = v;
        return true;
    }
    // A string; its decoded text into `out` when given.
    bool string(QString *out)
    {
        if (!expect('"'))
            return false;
        // Plain bytes gather in raw and are decoded together before each escape and at the end; a
        // backslash never falls inside a multibyte UTF-8 sequence, so no sequence is split between
        // decoder calls.
        QByteArray raw;
        QString text;
        while (true) {
            if (pos >= s.size()) {
                why = QStringLiteral("unterminated string");
                return false;
            }
            const unsigned char c = uchar(s[pos]);
            if (c == '"') {
                ++pos;
                break;
            }
            // Bytes below 0x20 must be escaped in JSON; bytes from 0x80 up are left to the UTF-8
            // check.
            if (c < 0x20) {
                why = QStringLiteral("control character in a string");
                return false;
            }
            if (c != '\\') {
                raw += char(c);
                ++pos;
                continue;
            }
            if (!raw.isEmpty()) {
                if (!appendUtf8(raw, &text))
                    return false;
                raw.clear();
            }
            ++pos;
            if (pos >= s.size()) {
                why = QStringLiteral("unterminated string");
                return false;
            }
            const char e = s[pos++];
            switch (e) {
            case '"': text += QLatin1Char('"'); break;
            case '\\': text += QLatin1Char('\\'); break;
            case '/': text += QLatin1Char('/'); break;
            case 'b': text += QLatin1Char('\b'); break;
            case 'f': text += QLatin1Char('\f'); break;
            case 'n': text += QLatin1Char('\n'); break;
            case 'r': text += QLatin1Char('\r'); break;
            case 't': text += QLatin1Char('\t'); break;
            case 'u': {
                uint u = 0;
                if (!hex4(&u))
                    return false;
                if (QChar::isHighSurrogate(u)) {
                    uint low = 0;
                    if (pos + 1 >= s.size() || s[pos] != '\\' || s[pos + 1] != 'u') {
                        why = QStringLiteral("lone surrogate");
                        return false;
                    }
                    pos += 2;
                    if (!hex4(&low) || !QChar::isLowSurrogate(low)) {
                        why = QStringLiteral("lone surrogate");
                        return false;
                    }
                    text += QChar(char16_t(u));
                    text += QChar(char16_t(low));
                } else if (QChar::isLowSurrogate(u)) {
                    why = QStringLiteral("lone surrogate");
                    return false;
                } else {
                    text += QChar(char16_t(u));
                }
                break;
            }
            default:
                why = QStringLiteral("unknown escape");
                return false;
            }
        }
        if (!raw.isEmpty() && !appendUtf8(raw, &text))
            return false;
        if (out)
            *out = text;
        return true;
    }
    bool appendUtf8(const QByteArray &raw, QString *text)
    {
        // A fresh decoder for each run, so an error found in one run is not carried into the next.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString part = decoder(raw);
        if (decoder.hasError()) {
            why = QStringLiteral("invalid UTF-8");
            return false;
        }
        *text += part;
        return true;
    }
    // At least one digit is required; the run ends at the first non-digit.
    bool digits()
    {
        const int start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
            ++pos;
        if (pos == start) {
            why = QStringLiteral("expected a digit");
            return false;
        }
        return true;
    }
    // Follows JSON's number grammar: after a leading 0 no digit may follow, so in 012 the scan
    // stops after 0 and the 1 then fails as unexpected; a fraction or exponent needs at least one
    // digit.
    bool number()
    {
        if (pos < s.size() && s[pos] == '-')
            ++pos;
        if (pos < s.size() && s[pos] == '0') {
            ++pos;
        } else if (!digits()) {
            return false;
        }
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            if (!digits())
                return false;
        }
        if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
            ++pos;
            if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
                ++pos;
            if (!digits())
                return false;
        }
        return true;
    }
    bool value(int depth)
    {
        if (depth > kApiMaxDepth) {
            why = QStringLiteral("nested too deeply");
            return false;
        }
        if (pos >= s.size()) {
            why = QStringLiteral("unexpected end");
            return false;
        }
        const char c = s[pos];
        if (c == '{') {
            ++pos;
            QSet<QString> keys;
            skipSpace();
            if (pos < s.size() && s[pos] == '}') {
                ++pos;
                return true;
            }
            while (true) {
                skipSpace();
                QString key;
                if (!string(&key))
                    return false;
                if (keys.contains(key)) {
                    // The key is cut to 64 characters in the message.
                    why = QStringLiteral("the key \"%1\" is given twice").arg(key.left(64));
                    return false;
                }
                keys.insert(key);
                skipSpace();
                if (!expect(':'))
                    return false;
                skipSpace();
                if (!value(depth + 1))
                    return false;
                skipSpace();
                if (pos < s.size() && s[pos] == ',') {
                    ++pos;
                    continue;
                }
                // Anything but a comma after a member must be the closing brace; a trailing comma
                // fails at the key string expected next.
                return expect('}');
            }
        }
        if (c == '[') {
            ++pos;
            skipSpace();
            if (pos < s.size() && s[pos] == ']') {
                ++pos;
                return true;
            }
            while (true) {
                skipSpace();
                if (!value(depth + 1))
                    return false;
                skipSpace();
                if (pos < s.size() && s[pos] == ',') {
                    ++pos;
                    continue;
                }
                return expect(']');
            }
        }
        // A string value is checked but its text is not kept.
        if (c == '"')
            return string(nullptr);
        if (c == 't')
            return literal("true");
        if (c == 'f')
            return literal("false");
        if (c == 'n')
            return literal("null");
        if (c == '-' || (c >= '0' && c <= '9'))
            return number();
        why = QStringLiteral("unexpected character");
        return false;
    }

    // A reference, not a copy: the scan object lives only inside readStrictJsonObject, while the
    // body does too.
    const QByteArray &s;
    int pos = 0;
    QString why;
};

} // namespace

// ---------------------------------------------------------------- JSON

bool readStrictJsonObject(const QByteArray &body, QJsonObject *object, QString *problem)
{
    *object = QJsonObject();
    // The object is cleared first, so a failing call leaves it empty; the size is checked before
    // any scanning, so an oversized body is refused unread.
    if (body.size() > RemoteApi::kMaxBodyBytes) {
        *problem = QStringLiteral("the body holds %1 bytes, more than the %2 taken").arg(body.size()).arg(RemoteApi::kMaxBodyBytes);
        return false;
    }
    // An empty or whitespace-only body counts as an empty object, so verbs without arguments may
    // send no body at all.
    if (body.trimmed().isEmpty())
        return true;
    // Qt parses only text the scan accepted, and Qt's result still decides the document handed
    // back.
    StrictJsonScan scan(body);
    if (!scan.run(problem))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        *problem = QStringLiteral("the body is not valid JSON: %1").arg(error.errorString());
        return false;
    }
    // Arrays and scalars at the top level are refused, since every verb reads named keys.
    if (!doc.isObject()) {
        *problem = QStringLiteral("the body must be a JSON object");
        return false;
    }
    *object = doc.object();
    return true;
}

// ---------------------------------------------------------------- pairing

RemotePairing::RemotePairing()
{
    // Every pairing object starts with a code ready to show.
    newCode();
}

void RemotePairing::newCode()
{
    // bounded(1000000) gives 0 to 999999, padded to six digits: 4321 becomes 004321.
    m_code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000u), 6, 10, QLatin1Char('0'));
}

qint64 RemotePairing::lockRemainingMs() const
{
    // No lock, or one never started, leaves nothing to wait.
    if (m_lockMs <= 0 || !m_lockedSince.isValid())
        return 0;
    // qMax keeps the remainder at zero once the lock time has passed.
    return qMax<qint64>(0, m_lockMs - m_lockedSince.elapsed());
}

RemotePairing::Result RemotePairing::pair(const QByteArray &code, QByteArray *token)
{
    // While locked the code is not even compared, so guesses during the lock neither count nor
    // succeed.
    if (lockRemainingMs() > 0)
        return Result::Locked;
    if (m_lockMs > 0) {
        // The wait is over: five more tries.
        m_lockMs = 0;
        m_wrong = 0;
    }
    // Compared in full whatever the input, so the time says nothing.
    const QByteArray want = m_code.toLatin1();
    // Every byte of the expected code is visited and differences are ORed together; a shorter
    // input is padded with zeros, and a length mismatch fails on its own. For code 123456 and
    // input 123457 the last byte makes diff nonzero.
    bool same = code.size() == want.size();
    uchar diff = 0;
    for (int i = 0; i < want.size(); ++i)
        diff |= uchar(want[i] ^ (i < code.size() ? code[i] : 0));
    same = same && diff == 0;
    if (!same) {
        // The wrong count is reset only when a code matches or an expired lock is cleared at the
        // start of a call.
        if (++m_wrong >= kWrongCodesBeforeLock) {
            m_lockMs = WaitScale::scaled(kLockMs);
            m_lockedSince.start();
        }
        return Result::WrongCode;
    }
    m_wrong = 0;
    // kApiTokenBytes is a multiple of four, so the quint32 range fill covers every byte exactly.
    QByteArray raw(kApiTokenBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(raw.data()),
                                         reinterpret_cast<quint32 *>(raw.data() + raw.size()));
    *token = raw.toHex();
    m_hashes.insert(apiTokenHash(*token));
    // A code pairs one device: a replayed one is wrong from now on.
    newCode();
    return Result::Paired;
}

bool RemotePairing::isValid(const QByteArray &token) const
{
    // The length check refuses other sizes before hashing; 32 bytes give 64 hex characters.
    return token.size() == kApiTokenBytes * 2 && m_hashes.contains(apiTokenHash(token));
}

void RemotePairing::forgetAll()
{
    // Clearing the hashes makes every token handed out so far invalid, and a new code is drawn as
    // well.
    m_hashes.clear();
    newCode();
}

// ---------------------------------------------------------------- the API

RemoteApi::RemoteApi(DataManager *model, DevManager *devices, DSPDevice *session, QObject *parent)
    : QObject(parent)
    , model(model)
    , devices(devices)
    , session(session)
{
}

RemoteApi::~RemoteApi() = default;

int RemoteApi::exitCode(ApiOutcome outcome)
{
    // Only bad requests map to 2; unit failures and not-on-unit outcomes both map to 1.
    return outcome == ApiOutcome::BadRequest ? 2 : 1;
}

ApiReply RemoteApi::json(const QJsonObject &object, int status)
{
    ApiReply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

ApiReply RemoteApi::error(ApiOutcome outcome, int status, const QString &message)
{
    // The class and exit code describe the outcome to clients; for example UnitFailure gives class
    // unit-failure with exitCode 1.
    const char *name = outcome == ApiOutcome::BadRequest ? "bad-request"
                       : outcome == ApiOutcome::UnitFailure ? "unit-failure"
                                                            : "not-on-unit";
    return json(QJsonObject {{"error", QJsonObject {{"class", QLatin1String(name)},
                                                    {"exitCode", exitCode(outcome)},
                                                    {"message", message}}}},
                status);
}

// The Host header is lowered and matched whole, port included.
bool RemoteApi::hostAllowed(const QByteArray &host) const
{
    // Without a Host list (in-process use) any host goes.
    return ownHosts.isEmpty() || ownHosts.contains(QString::fromLatin1(host).toLower());
}

bool RemoteApi::originAllowed(const QByteArray &origin) const
{
    // Programs other than browsers send no Origin; they need the token.
    if (origin.isEmpty())
        return true;
    const QString o = QString::fromLatin1(origin).toLower();
    if (!o.startsWith(QLatin1String("http://")))
        return false;
    return ownHosts.contains(o.mid(7));
}

// Runs route's host, origin and token checks alone; a reply with status 0 and an empty body means
// all three passed.
ApiReply RemoteApi::checkEventsRequest(const ApiRequest &r) const
{
    if (!hostAllowed(r.host))
        return error(ApiOutcome::BadRequest, 421, QStringLiteral("this server does not serve the host %1").arg(QString::fromLatin1(r.host.left(100))));
    if (!originAllowed(r.origin))
        return error(ApiOutcome::BadRequest, 403, QStringLiteral("requests from other sites are refused"));
    if (r.fromNetwork && !m_pairing.isValid(r.token))
        return error(ApiOutcome::BadRequest, 401, QStringLiteral("pair this device first: a valid token is needed"));
    return ApiReply {0, QByteArray(), QByteArray()};
}

void RemoteApi::handle(const ApiRequest &request, const Done &done)
{
    // A handler that sets later has taken on calling done itself, so the returned reply is
    // dropped; otherwise done is called exactly once here.
    bool later = false;
    const ApiReply reply = route(request, done, &later);
    if (!later)
        done(reply);
}

ApiReply RemoteApi::route(const ApiRequest &r, const Done &done, bool *later)
{
    static const QByteArray prefix = "/api/v1/";
    // Every handler below uses model and devices, so without them the request is answered with 503
    // before any other check.
    if (!model || !devices)
        return error(ApiOutcome::UnitFailure, 503, QStringLiteral("the program is closing"));
    if (!hostAllowed(r.host))
        return error(ApiOutcome::BadRequest, 421, QStringLiteral("this server does not serve the host %1").arg(QString::fromLatin1(r.host.left(100))));
    if (!r.path.startsWith(prefix))
        return error(ApiOutcome::BadRequest, 404, QStringLiteral("no such address; the API lies under /api/v1/"));
    // split always returns at least one part, so first() exists; a trailing slash adds an empty
    // part, so /api/v1/info/ has two parts and matches no verb.
    const QList<QByteArray> parts = r.path.mid(prefix.size()).split('/');
    const QByteArray &verb = parts.first();
    // Methods compare case-sensitively, so a lower-case get is refused with 405.
    const bool read = r.method == "GET";
    const bool write = r.method == "POST";
    if (!read && !write)
        return error(ApiOutcome::BadRequest, 405, QStringLiteral("only GET and POST are answered"));
    // Token validity is worked out once; each branch below decides whether it is needed.
    const bool paired = m_pairing.isValid(r.token);

    // Pairing needs no token: the code is the proof.
    if (verb == "pair" && parts.size() == 1) {
        if (!write)
            return error(ApiOutcome::BadRequest, 405, QStringLiteral("pair with POST"));
        if (!originAllowed(r.origin))
            return error(ApiOutcome::BadRequest, 403, QStringLiteral("requests from other sites are refused"));
        QJsonObject body;
        QString problem;
        if (!readStrictJsonObject(r.body, &body, &problem))
            return error(ApiOutcome::BadRequest, 400, problem);
        return pair(body);
    }
    // Writes need an acceptable origin and a token even from local callers; reads need a token
    // only when they come from the network.
    if (write) {
        if (!originAllowed(r.origin))
            return error(ApiOutcome::BadRequest, 403, QStringLiteral("requests from other sites are refused"));
        if (!paired)
            return error(ApiOutcome::BadRequest, 401,
                         r.token.isEmpty() ? QStringLiteral("pair this device first: every change needs a token")
                                           : QStringLiteral("the token is not valid (forgotten, or from another run); pair again"));
    } else if (r.fromNetwork && !paired) {
        return error(ApiOutcome::BadRequest, 401, QStringLiteral("pair this device first: on the network every request needs a token"));
    }

    // A write may carry an empty body, read as an empty object; a read must carry none.
    QJsonObject body;
    if (write) {
        QString problem;
        if (!readStrictJsonObject(r.body, &body, &problem))
            return error(ApiOutcome::BadRequest, 400, problem);
    } else if (!r.body.isEmpty()) {
        return error(ApiOutcome::BadRequest, 400, QStringLiteral("a GET request carries no body"));
    }

    const auto wrongMethod = [&](const char *method) {
        return error(ApiOutcome::BadRequest, 405, QStringLiteral("use %1 for %2").arg(QLatin1String(method), QString::fromLatin1(verb)));
    };
    // Each verb is matched with its part count, so extra path segments fall to the final 404; a
    // known verb with the wrong method gets 405 naming the right one.
    if (verb == "info" && parts.size() == 1)
        return read ? info() : wrongMethod("GET");
    if (verb == "show" && parts.size() <= 2)
        return read ? show(parts.value(1)) : wrongMethod("GET");
    if (verb == "get" && parts.size() == 2)
        return read ? get(parts.at(1)) : wrongMethod("GET");
    if (verb == "set" && parts.size() == 1)
        return write ? set(body, done, later) : wrongMethod("POST");
    if (verb == "scenes" && parts.size() == 1)
        return read ? scenes() : wrongMethod("GET");
    if (verb == "scenes" && parts.size() == 3) {
        if (!write)
            return wrongMethod("POST");
        bool ok = false;
        // Memories count from 1 in paths and from 0 inside: /scenes/3/save reaches scene(2, save,
        // ...). toInt refuses text such as 3x.
        const int slot = parts.at(1).toInt(&ok);
        if (!ok || slot < 1 || slot > DataManager::kSlotCount)
            return error(ApiOutcome::BadRequest, 404, QStringLiteral("memory %1 is out of range 1%2%3")
                                                         .arg(QString::fromLatin1(parts.at(1).left(20)), kApiEllipsis)
                                                         .arg(DataManager::kSlotCount));
        return scene(slot - 1, parts.at(2), body, done, later);
    }
    if (verb == "backups" && parts.size() == 1)
        return read ? backups() : wrongMethod("GET");
    if (verb == "backups" && parts.size() == 3 && parts.at(2) == "restore")
        return write ? restoreBackup(QString::fromLatin1(parts.at(1)), body, done, later) : wrongMethod("POST");
    if (verb == "rta" && parts.size() == 1)
        return read ? rta(done, later) : wrongMethod("GET");
    if (verb == "forget" && parts.size() == 1) {
        if (!write)
            return wrongMethod("POST");
        // Forgetting needs a valid token, so the caller's own token is forgotten with the rest.
        m_pairing.forgetAll();
        emit pairingChanged();
        return json({{"ok", true}, {"message", QStringLiteral("every paired device was forgotten")}});
    }
    // The unknown path is quoted, cut to 100 bytes.
    return error(ApiOutcome::BadRequest, 404, QStringLiteral("no such verb \"%1\" (dsplink help serve lists them)")
                                                 .arg(QString::fromLatin1(r.path.mid(prefix.size()).left(100))));
}

ApiReply RemoteApi::pair(const QJsonObject &body)
{
    // Any key besides code is refused, so a misspelt key is not silently ignored.
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.key() != QLatin1String("code"))
            return error(ApiOutcome::BadRequest, 400, QStringLiteral("unknown key \"%1\" (pair takes \"code\")").arg(it.key().left(64)));
    }
    if (!body.value(QStringLiteral("code")).isString())
        return error(ApiOutcome::BadRequest, 400, QStringLiteral("pair needs the code as a string: {\"code\": \"123456\"}"));
    QByteArray token;
    // Characters outside Latin-1 become ? in toLatin1 and so just fail the comparison.
    switch (m_pairing.pair(body.value(QStringLiteral("code")).toString().toLatin1(), &token)) {
    case RemotePairing::Result::Locked:
        return error(ApiOutcome::BadRequest, 429, QStringLiteral("too many wrong codes: pairing is closed for %1 s more")
                                                     .arg((m_pairing.lockRemainingMs() + 999) / 1000));
    case RemotePairing::Result::WrongCode:
        return error(ApiOutcome::BadRequest, 403, QStringLiteral("wrong pairing code (or one already used); "
                                                                 "the code is shown in the window or by dsplink serve"));
    case RemotePairing::Result::Paired:
        break;
    }
    // pairingChanged fires only after a successful pairing, which also drew a new code.
    emit pairingChanged();
    return json({{"token", QString::fromLatin1(token)}});
}

QString RemoteApi::unitProblem() const
{
    // An empty string means a unit of a served model is connected; callers add their own tail such
    // as nothing was changed.
    if (!session || !session->isConnected())
        return QStringLiteral("no unit is connected");
    if (!DevManager::isServedModel(session->modelId()))
        return QStringLiteral("model %1 (%2) is not served by this program")
            .arg(apiModelCode(session->modelId()), DevManager::modelName(session->modelId()));
    return QString();
}

QJsonObject RemoteApi::stateObject() const
{
    if (!model)
        return QJsonObject();
    const bool connected = session && session->isConnected();
    QJsonArray marks;
    if (session) {
        QSet<QString> names;
        // Each record not yet on the unit is named after the setting it touches: a channel below 0
        // is the main volume or the source, a band index names a band (except mix gains, named by
        // channel), and the rest name the channel. Channel 1 with index 2 gives ch2.band3.
        for (const WriteRecord &record : session->notOnUnitRecords()) {
            if (record.channel < 0)
                names.insert(record.cmd == CMD_SET_MAIN ? QStringLiteral("mainVolume") : QStringLiteral("source"));
            else if (record.index >= 0 && record.cmd != CMD_SET_MIX_GAIN)
                names.insert(QStringLiteral("ch%1.band%2").arg(record.channel + 1).arg(record.index + 1));
            else
                names.insert(QStringLiteral("ch%1").arg(record.channel + 1));
        }
        // The set drops repeats and sorting gives a stable order, since QSet order is arbitrary.
        QStringList sorted = names.values();
        sorted.sort();
        for (const QString &n : sorted)
            marks.append(n);
    }
    QJsonArray used;
    const QVector<bool> occupied = model->usedSceneSlots();
    for (int i = 0; i < occupied.size(); ++i)
        used.append(bool(occupied.at(i)));
    // Scene numbers are shown from 1: index 0 inside appears as 1.
    return QJsonObject {{"connection", QLatin1String(connected ? "connected" : "not connected")},
                        {"notOnUnit", marks},
                        {"notOnUnitCount", session ? session->notOnUnitCount() : 0},
                        {"currentScene", model->currentScene() + 1},
                        {"selectedScene", model->selectedSlot() + 1},
                        {"scenes", used},
                        {"outputs", devices->outputCount()},
                        {"inputs", devices->inputCount()},
                        {"busy", busy}};
}

QJsonObject RemoteApi::showObject() const
{
    if (!model)
        return QJsonObject();
    return SettingNames::unitObject(*model, *devices);
}

ApiReply RemoteApi::info() const
{
    QJsonObject o = stateObject();
    // Model details are added only while a unit is connected; api carries the API version for
    // clients to check.
    if (session && session->isConnected()) {
        const quint32 id = session->modelId();
        o.insert(QStringLiteral("modelId"), apiModelCode(id));
        o.insert(QStringLiteral("model"), DevManager::modelName(id));
        o.insert(QStringLiteral("version"), DevManager::versionText(true, id, session->config().version()));
        o.insert(QStringLiteral("served"), DevManager::isServedModel(id));
    }
    o.insert(QStringLiteral("api"), 1);
    return json(o);
}

ApiReply RemoteApi::show(const QByteArray &channel) const
{
    // No channel part gives the whole unit; a channel counts from 1 and is checked against the
    // output count, so /show/0 or /show/x is a 404.
    if (channel.isEmpty())
        return json(showObject());
    bool ok = false;
    const int ch = channel.toInt(&ok);
    if (!ok || ch < 1 || ch > devices->outputCount())
        return error(ApiOutcome::BadRequest, 404, QStringLiteral("channel %1 is out of range 1%2%3 on this unit")
                                                     .arg(QString::fromLatin1(channel.left(20)), kApiEllipsis)
                                                     .arg(devices->outputCount()));
    return json(SettingNames::channelObject(*model, *devices, ch - 1, true));
}

ApiReply RemoteApi::get(const QByteArray &name) const
{
    QStringList steps;
    QString problem;
    // The path part is percent-decoded and read as UTF-8 before SettingNames parses it into steps.
    const QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(name));
    if (!SettingNames::readPath(text, &steps, &problem, QStringLiteral("GET /api/v1/show lists them")))
        return error(ApiOutcome::BadRequest, 404, problem);
    const int ch = SettingNames::pathChannel(steps);
    // The channel is bounded here against this unit's output count.
    if (ch >= devices->outputCount())
        return error(ApiOutcome::BadRequest, 404, QStringLiteral("channel %1 is out of range 1%2%3 on this unit")
                                                     .arg(ch + 1).arg(kApiEllipsis).arg(devices->outputCount()));
    QJsonObject o {{"name", SettingNames::pathName(steps)}};
    o.insert(QStringLiteral("value"), SettingNames::value(*model, *devices, steps));
    return json(o);
}


ApiReply RemoteApi::set(const QJsonObject &body, const Done &done, bool *later)
{
    // busy is set by scene and restoreBackup until their jobs end; a set is refused meanwhile.
    if (busy)
        return error(ApiOutcome::UnitFailure, 503, QStringLiteral("the unit is busy with a memory or a backup; try again when it is done"));
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.key() != QLatin1String("values"))
            return error(ApiOutcome::BadRequest, 400, QStringLiteral("unknown key \"%1\" (set takes \"values\": {\"name\": value, %2})")
                                                         .arg(it.key().left(64), kApiEllipsis));
    }
    const QJsonValue values = body.value(QStringLiteral("values"));
    if (!values.isObject() || values.toObject().isEmpty())
        return error(ApiOutcome::BadRequest, 400, QStringLiteral("set needs \"values\": {\"ch1.volume\": -6, %1}").arg(kApiEllipsis));
    const QJsonObject named = values.toObject();
    // More than kMaxSettingsPerSet names gives 413 before any of them is checked.
    if (named.size() > kMaxSettingsPerSet)
        return error(ApiOutcome::BadRequest, 413, QStringLiteral("one set takes at most %1 values").arg(kMaxSettingsPerSet));
    const QString problem = unitProblem();
    // A connected unit of an unserved model refuses the set; with no unit connected the set goes
    // ahead and is kept for later.
    if (!problem.isEmpty() && session && session->isConnected())
        return error(ApiOutcome::UnitFailure, 502, problem + QStringLiteral("; nothing was changed"));

    // Every value is checked before any is changed: nothing partial.
    QList<SettingNames::Change> changes;
    QSet<QString> seen;
    for (auto it = named.begin(); it != named.end(); ++it) {
        SettingNames::Change c;
        QString why;
        // Object keys are already unique, so the seen check catches two different keys that
        // resolve to the same setting name.
        if (!SettingNames::checkChange(*model, *devices, it.key(), it.value(), &c, &why, QStringLiteral("GET /api/v1/show lists them")))
            return error(ApiOutcome::BadRequest, 400, why);
        if (seen.contains(c.name))
            return error(ApiOutcome::BadRequest, 400, QStringLiteral("%1 is named twice").arg(c.name));
        seen.insert(c.name);
        changes << c;
    }
    // All changes go into one edit group, so they are undone together; the label names the single
    // setting or counts them.
    model->beginEditGroup(changes.size() == 1 ? QStringLiteral("Remote: %1").arg(changes.first().name)
                                              : QStringLiteral("Remote: %1 settings").arg(changes.size()));
    for (const SettingNames::Change &c : std::as_const(changes))
        SettingNames::applyChange(*model, c);
    model->endEditGroup();

    QJsonObject now;
    // Values are read back from the model after applying, so the reply shows what the model now
    // holds.
    for (const SettingNames::Change &c : std::as_const(changes))
        now.insert(c.name, SettingNames::value(*model, *devices, c.steps));
    const QJsonObject ok {{"ok", true}, {"values", now}};
    // With no unit the change stays in the model and the reply, sent at once, is an error of class
    // not-on-unit.
    if (!session || !session->isConnected())
        return error(ApiOutcome::NotOnUnit, 503, QStringLiteral("no unit is connected: the change is kept and marked "
                                                                "\"not on unit\" until the unit is back"));
    *later = true;
    // The empty reply is ignored, since later is set and handle does not call done.
    replyAfterWrites(ok, done);
    return ApiReply();
}

void RemoteApi::replyAfterWrites(const QJsonObject &ok, const Done &done)
{
    // Ends once: when the queue is empty, the unit went away or the limit came.
    struct Wait
    {
        QList<QMetaObject::Connection> connections;
        QTimer limit;
        bool finished = false;
    };
    // The wait is shared by the lambda copies held in each connection, so it lives until the last
    // of them is dropped.
    auto wait = std::make_shared<Wait>();
    const QPointer<DSPDevice> unit = session;
    const auto finish = [wait, unit, ok, done] {
        if (wait->finished)
            return;
        // While writes are queued on a connected unit and the limit is still running, each signal
        // leaves the wait open; the limit's own timeout gets past this because a fired single-shot
        // timer is no longer active.
        if (unit && unit->isConnected() && unit->queuedWrites() > 0 && wait->limit.isActive())
            return;
        wait->finished = true;
        wait->limit.stop();
        // Let go of the connections (and this wait) once the signal that
        // called is over.
        QTimer::singleShot(0, [wait] {
            for (const auto &c : std::as_const(wait->connections))
                QObject::disconnect(c);
        });
        // Outcomes in order: unit gone gives 503, writes left not on the unit give 502, otherwise
        // the ok body; in every case the change stays in the model.
        if (!unit || !unit->isConnected())
            done(error(ApiOutcome::NotOnUnit, 503, QStringLiteral("the unit was disconnected: the change is kept and "
                                                                  "marked \"not on unit\" until it is back")));
        else if (unit->notOnUnitCount() > 0)
            done(error(ApiOutcome::NotOnUnit, 502, QStringLiteral("the unit did not take %1 change(s): they are kept and "
                                                                  "marked \"not on unit\", and go out again when it answers")
                                                       .arg(unit->notOnUnitCount())));
        else
            done(json(ok));
    };
    wait->limit.setSingleShot(true);
    wait->connections << connect(&wait->limit, &QTimer::timeout, this, finish);
    if (session) {
        wait->connections << connect(session, &DSPDevice::writeQueueDrained, this, finish);
        wait->connections << connect(session, &DSPDevice::connectStateChanged, this, finish);
        wait->connections << connect(session, &DSPDevice::notOnUnitCountChanged, this, finish);
    }
    // Thirty seconds at most, not scaled by WaitScale, unlike the settle and lock times.
    wait->limit.start(kApiWriteLimitMs);
    // The writes may have ended already.
    QTimer::singleShot(0, this, finish);
}

ApiReply RemoteApi::scenes() const
{
    QJsonArray list;
    const QVector<bool> used = model->usedSceneSlots();
    // Every slot is listed, used or not, numbered from 1.
    for (int i = 0; i < used.size(); ++i)
        list.append(QJsonObject {{"memory", i + 1}, {"name", QStringLiteral("Memory %1").arg(i + 1)}, {"used", bool(used.at(i))},
                                 {"current", model->currentScene() == i}});
    return json(QJsonObject {{"memories", list}});
}

namespace {
// A request's "confirm": true, and nothing else in it.
bool apiConfirmed(const QJsonObject &body, QString *problem)
{
    // Returns false both for a refused body and for a missing or false confirm; callers tell them
    // apart by whether problem was set.
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.key() != QLatin1String("confirm")) {
            *problem = QStringLiteral("unknown key \"%1\" (this verb takes \"confirm\")").arg(it.key().left(64));
            return false;
        }
    }
    const QJsonValue v = body.value(QStringLiteral("confirm"));
    // confirm may be left out, which reads as false, but when given it must be a boolean: the
    // string yes is refused.
    if (!v.isUndefined() && !v.isBool()) {
        *problem = QStringLiteral("\"confirm\" is true or false");
        return false;
    }
    return v.toBool(false);
}
} // namespace

ApiReply RemoteApi::scene(int slot, const QByteArray &action, const QJsonObject &body, const Done &done, bool *later)
{
    const bool recall = action == "recall";
    // Only recall and save are actions; the body is checked before busy and the unit, so a
    // malformed body is reported first.
    if (!recall && action != "save")
        return error(ApiOutcome::BadRequest, 404, QStringLiteral("a memory is recalled or saved (.../recall, .../save)"));
    QString problem;
    const bool confirmed = apiConfirmed(body, &problem);
    if (!problem.isEmpty())
        return error(ApiOutcome::BadRequest, 400, problem);
    if (busy)
        return error(ApiOutcome::UnitFailure, 503, QStringLiteral("the unit is busy with a memory or a backup; try again when it is done"));
    problem = unitProblem();
    if (!problem.isEmpty())
        return error(ApiOutcome::UnitFailure, 502, problem + QStringLiteral("; nothing was changed"));
    // value(slot) gives false for a slot outside the list.
    const bool used = model->usedSceneSlots().value(slot);
    if (recall && !used)
        return error(ApiOutcome::UnitFailure, 409, QStringLiteral("memory %1 holds no scene").arg(slot + 1));
    // The questions the window asks, answered by the request.
    if (!confirmed) {
        const QString question = recall ? QStringLiteral("Recalling memory %1 replaces the settings on the unit, unsaved edits "
                                                         "included (a backup is kept first). Recall it?").arg(slot + 1)
                               : QStringLiteral("Memory %1 holds a scene. Write the settings on screen over it?").arg(slot + 1);
        // Saving into an empty memory needs no confirmation; a recall always does, as does
        // overwriting a used memory. The question comes back as a 409 of class bad-request.
        if (recall || used) {
            ApiReply reply = error(ApiOutcome::BadRequest, 409, question + QStringLiteral(" Send {\"confirm\": true} to go on."));
            return reply;
        }
    }
    // busy is set before the job is queued, so a request arriving in the meantime gets 503.
    busy = true;
    *later = true;
    // Run from the event loop: the recall waits for the unit and for the
    // backup, with events running, so the request's socket handler is left first.
    const QPointer<RemoteApi> self(this);
    QTimer::singleShot(0, this, [self, slot, recall, done] {
        if (!self)
            return;
        bool ok = false;
        if (recall) {
            // Kept first: the live settings a recall replaces.
            ok = self->session && self->session->guardStep({ReplacingStep::SceneRecall, {}, false, true});
            // A failed guard ends the job before anything is loaded, with busy cleared and a 502.
            if (!ok) {
                self->busy = false;
                done(error(ApiOutcome::UnitFailure, 502, QStringLiteral("no backup of the live settings could be kept; nothing was recalled")));
                return;
            }
            ok = self->model->loadScene(slot);
        } else {
            ok = self->model->saveScene(slot);
        }
        // loadScene and saveScene may run the event loop, so the API may be gone afterwards; then
        // busy and done are left untouched.
        if (!self)
            return;
        self->busy = false;
        if (!ok) {
            done(error(ApiOutcome::UnitFailure, 502, recall ? QStringLiteral("recalling memory %1 failed").arg(slot + 1)
                                                            : QStringLiteral("saving into memory %1 failed").arg(slot + 1)));
            return;
        }
        if (recall) {
            const QPointer<DataManager> m = self->model;
            // The read-back waits the settle time scaled by WaitScale through a guarded model
            // pointer; the reply below does not wait for it.
            QTimer::singleShot(WaitScale::scaled(kApiRecallSettleMs), self, [m] {
                if (m)
                    m->loadDspConfigs();
            });
        }
        done(json({{"ok", true}, {recall ? "recalled" : "saved", slot + 1}}));
    });
    return ApiReply();
}

ApiReply RemoteApi::backups() const
{
    QJsonArray list;
    // Damaged entries are listed with their problem only; sound ones add reason, model, live flag,
    // scene numbers from 1 and the holds summary.
    for (const BackupEntry &e : BackupStore(backupRoot).listAll()) {
        QJsonObject o {{"id", e.id}, {"time", e.time.toString(Qt::ISODate)}, {"damaged", e.damaged}};
        if (e.damaged) {
            o.insert(QStringLiteral("problem"), e.problem);
        } else {
            QJsonArray scenes;
            for (int slot : e.scenes)
                scenes.append(slot + 1);
            o.insert(QStringLiteral("reason"), e.reason());
            o.insert(QStringLiteral("model"), apiModelCode(e.modelId));
            o.insert(QStringLiteral("modelName"), DevManager::modelName(e.modelId));
            o.insert(QStringLiteral("live"), e.live);
            o.insert(QStringLiteral("scenes"), scenes);
            o.insert(QStringLiteral("holds"), e.holds());
        }
        list.append(o);
    }
    return json(QJsonObject {{"backups", list}});
}

ApiReply RemoteApi::restoreBackup(const QString &id, const QJsonObject &body, const Done &done, bool *later)
{
    QString problem;
    const bool confirmed = apiConfirmed(body, &problem);
    if (!problem.isEmpty())
        return error(ApiOutcome::BadRequest, 400, problem);
    // An empty id in the found entry means no backup by that id; this comes before the busy check,
    // so an unknown id is a 404 even during a job.
    const BackupEntry entry = BackupStore(backupRoot).find(id);
    if (entry.id.isEmpty())
        return error(ApiOutcome::BadRequest, 404, QStringLiteral("no backup %1 (GET /api/v1/backups lists them)").arg(id.left(100)));
    if (busy)
        return error(ApiOutcome::UnitFailure, 503, QStringLiteral("the unit is busy with a memory or a backup; try again when it is done"));
    problem = unitProblem();
    if (!problem.isEmpty())
        return error(ApiOutcome::UnitFailure, 502, problem + QStringLiteral("; nothing was sent"));
    if (entry.damaged)
        return error(ApiOutcome::UnitFailure, 409, QStringLiteral("backup %1 is damaged: %2; nothing was sent").arg(entry.id, entry.problem));
    // session is non-null here because unitProblem returned empty.
    const quint32 unitId = session->modelId();
    if (entry.modelId != unitId)
        return error(ApiOutcome::UnitFailure, 409, QStringLiteral("backup %1 is refused: it was made of model %2 (%3), this unit is %4 (%5); nothing was sent")
                                                      .arg(entry.id, apiModelCode(entry.modelId), DevManager::modelName(entry.modelId),
                                                           apiModelCode(unitId), DevManager::modelName(unitId)));
    // Every scene file is checked against the unit's input and output counts before anything is
    // sent, so one bad file refuses the whole restore.
    QMap<int, UCharBuffer> scenes;
    for (int slot : entry.scenes) {
        const SceneImport file = checkSceneImport(entry.slotFile(slot), {devices->inputCount(), devices->outputCount()});
        if (!file.accepted())
            return error(ApiOutcome::UnitFailure, 409, QStringLiteral("backup %1: %2; nothing was sent").arg(entry.id, file.refusal));
        scenes.insert(slot, file.data);
    }
    QByteArray block;
    if (entry.live) {
        QFile file(entry.liveBlockFile());
        if (!file.open(QIODevice::ReadOnly))
            return error(ApiOutcome::UnitFailure, 409, QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        // Reading up to one byte past DspConfig::size() means a longer file is not cut down to a
        // size that looks right.
        block = file.read(DspConfig::size() + 1);
        if (!DspConfig::isValidSize(block.size()))
            return error(ApiOutcome::UnitFailure, 409, QStringLiteral("backup %1 holds a damaged block; nothing was sent").arg(entry.id));
    }
    // The confirm is asked only after every check passes, so the 409 question means the restore
    // would go ahead.
    if (!confirmed)
        return error(ApiOutcome::BadRequest, 409, QStringLiteral("Backup %1 (%2) replaces what the unit holds now (a backup of that is kept first). "
                                                                 "Send {\"confirm\": true} to go on.").arg(entry.id, entry.holds()));
    busy = true;
    *later = true;
    const QPointer<RemoteApi> self(this);
    QTimer::singleShot(0, this, [self, entry, scenes, block, done] {
        if (!self)
            return;
        // end clears busy before replying, on each failure path.
        const auto end = [&](const ApiReply &reply) {
            self->busy = false;
            done(reply);
        };
        if (!self->session || !self->session->guardStep({ReplacingStep::RestoreBackup, entry.scenes, false, entry.live}))
            return end(error(ApiOutcome::UnitFailure, 502, QStringLiteral("no backup of what the unit holds could be kept; nothing was sent")));
        // Scenes are written in ascending slot order, QMap's order; a failure stops at that slot
        // and earlier slots stay written.
        for (auto it = scenes.cbegin(); it != scenes.cend(); ++it) {
            if (!self->model->writeScene(it.value(), it.key()))
                return end(error(ApiOutcome::UnitFailure, 502, QStringLiteral("writing memory %1 failed").arg(it.key() + 1)));
            // writeScene may run the event loop; if the API went away meanwhile, nothing more is
            // done.
            if (!self)
                return;
        }
        if (!block.isEmpty())
            self->model->restoreBlock(DspConfig::fromBytes(block), QStringLiteral("Restore backup %1").arg(entry.id));
        // busy is cleared before the unit's writes end; the reply still waits for them through
        // replyAfterWrites.
        self->busy = false;
        self->replyAfterWrites({{"ok", true}, {"restored", entry.id}}, done);
    });
    return ApiReply();
}

ApiReply RemoteApi::rta(const Done &done, bool *later)
{
    const QString problem = unitProblem();
    if (!problem.isEmpty())
        return error(ApiOutcome::UnitFailure, 502, problem);
    // The analyser is started only if it was off, and finish stops it again only in that case,
    // leaving one already running alone.
    const bool wasRunning = session->isAnalyserRunning();
    if (!wasRunning && !session->startAnalyser())
        return error(ApiOutcome::UnitFailure, 502, QStringLiteral("the unit's microphone cannot be read now"));
    *later = true;
    struct Wait
    {
        QMetaObject::Connection reading;
        QMetaObject::Connection gone;
        QMetaObject::Connection late;
        QTimer limit;
        bool finished = false;
    };
    auto wait = std::make_shared<Wait>();
    const QPointer<DSPDevice> unit = session;
    // got is true only for a spectrum signal; a connection change or the ten-second limit answers
    // with a failure.
    const auto finish = [wait, unit, wasRunning, done](bool got) {
        if (wait->finished)
            return;
        wait->finished = true;
        wait->limit.stop();
        QTimer::singleShot(0, [wait] {
            QObject::disconnect(wait->reading);
            QObject::disconnect(wait->gone);
            QObject::disconnect(wait->late);
        });
        if (unit && !wasRunning)
            unit->stopAnalyser();
        if (!got || !unit) {
            done(error(ApiOutcome::UnitFailure, 502, QStringLiteral("the unit's microphone did not answer")));
            return;
        }
        QJsonArray points;
        const QVector<double> &levels = unit->micLevels();
        for (int i = 0; i < levels.size(); ++i)
            points.append(QJsonObject {{"frequency", std::round(MicBands::frequency(i) * 100.0) / 100.0},
                                       {"level", std::round(levels[i] * 100.0) / 100.0}});
        done(json(QJsonObject {{"readings", 1}, {"spectrum", points}}));
    };
    // The first spectrum signal after the request gives the reading returned, so readings is
    // always 1.
    wait->reading = connect(session, &DSPDevice::micSpectrumChanged, this, [finish] { finish(true); });
    wait->gone = connect(session, &DSPDevice::connectStateChanged, this, [finish] { finish(false); });
    wait->limit.setSingleShot(true);
    wait->late = connect(&wait->limit, &QTimer::timeout, this, [finish] { finish(false); });
    wait->limit.start(kApiRtaLimitMs);
    return ApiReply();
}
