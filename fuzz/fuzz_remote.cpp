// The remote control's API from arbitrary requests: the first byte chooses
// the method, the token (none, made up, valid), the Origin and whether the
// request comes from the network; the rest is the path up to the first NUL
// byte and the body after it. Every request is answered once, as a JSON
// object with an HTTP status; a request without a valid token never changes
// a setting.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz/fuzzapp.h"
#include "fuzz/unitlessmodel.h"
#include "remote/remoteapi.h"

using Fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    static Fuzz::UnitlessModel unit;
    static RemoteApi api(unit.model, unit.registry, unit.session);
    static QByteArray validToken;
    if (validToken.isEmpty()) {
        api.setOwnHosts({QStringLiteral("127.0.0.1:8080")});
        QByteArray token;
        api.pairing().pair(api.pairing().code().toLatin1(), &token);
        validToken = token;
    }
    // A fuzzed "forget" revokes it: paired again while pairing is open.
    if (!api.pairing().isValid(validToken)) {
        QByteArray token;
        if (api.pairing().pair(api.pairing().code().toLatin1(), &token) == RemotePairing::Result::Paired)
            validToken = token;
    }
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const int nul = rest.indexOf('\0');
    ApiRequest r;
    static const char *const methods[] = {"GET", "POST", "PUT", "DELETE"};
    r.method = methods[mode & 3];
    r.path = nul < 0 ? rest : rest.left(nul);
    r.body = nul < 0 ? QByteArray() : rest.mid(nul + 1);
    const int tokenKind = (mode >> 2) & 3;
    r.token = tokenKind == 1 ? QByteArray(64, 'a') : tokenKind >= 2 ? validToken : QByteArray();
    r.origin = (mode & 0x10) ? QByteArray("http://evil.example") : QByteArray();
    r.host = (mode & 0x20) ? QByteArray("evil.example") : QByteArray("127.0.0.1:8080");
    r.fromNetwork = (mode & 0x40) != 0;

    const QByteArray before = unit.session->config().bytes();
    int answers = 0;
    ApiReply reply;
    api.handle(r, [&](const ApiReply &a) {
        ++answers;
        reply = a;
    });
    check(answers == 1, "a request without a unit was not answered exactly once");
    check(reply.status >= 200 && reply.status <= 599, "an HTTP status outside 200 ... 599");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
    check(error.error == QJsonParseError::NoError && doc.isObject(), "a reply that is no JSON object");
    if (reply.status >= 400) {
        const QJsonObject e = doc.object().value(QStringLiteral("error")).toObject();
        check(!e.value(QStringLiteral("message")).toString().isEmpty(), "a refusal without a message");
        // Not on the unit: kept in the live settings, to be sent later.
        if (e.value(QStringLiteral("class")).toString() != QLatin1String("not-on-unit"))
            check(unit.session->config().bytes() == before, "a refused request changed a setting");
    }
    const bool authorised = r.token == validToken && !(mode & 0x10) && !(mode & 0x20);
    if (!authorised)
        check(unit.session->config().bytes() == before, "a write without a valid token changed a setting");
    return 0;
}
