/*
 * Answers token requests for one configured realm and hands out random bearer tokens. A request
 * passes through checks of path, method, realm, form, grant type, client and user in that order,
 * and the first one that fails decides the reply. Successful logins leave their access token with
 * its expiry time in the shared StubState, next to the login counters. Nothing is written there
 * but a refusal count until every check has passed.
 */
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QUuid>

#include "stub_module.h"

namespace {
// 32 random bytes are 256 bits, which at 6 bits a character give 43 characters once the padding is
// left off. The URL-safe alphabet lets the token go into a header or a query unescaped.
QString randomToken() {
    QByteArray bytes(32, Qt::Uninitialized);
    // fillRange counts 32-bit words, not bytes: 32 / 4 = 8. Keep the size a multiple of 4, or the
    // last bytes stay uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / 4);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

StubReply invalidRequest(const QString& description) {
    return StubReply::json(
        400, QJsonObject{{"error", "invalid_request"}, {"error_description", description}});
}

// As strict as a real token endpoint: a form body, each parameter once, the password grant's
// parameters present, nothing it does not know.
std::optional<StubReply> checkForm(const StubRequest& r) {
    // Lower-cased because media types ignore case, and matched as a prefix so that a trailing
    // charset parameter is accepted.
    const QByteArray type = r.header("content-type").toLower();
    if (!type.startsWith("application/x-www-form-urlencoded"))
        return invalidRequest(
            QStringLiteral("Content-Type must be application/x-www-form-urlencoded"));
    static const QStringList known = {"grant_type", "client_id", "client_secret",
                                      "username",   "password",  "scope"};
    QStringList seen;
    const QUrlQuery form(QString::fromLatin1(r.body));
    // Names are compared after percent-decoding, so an encoded spelling of a name counts as the
    // same parameter and a repeat is still caught.
    for (const auto& [name, value] : form.queryItems(QUrl::FullyDecoded)) {
        if (!known.contains(name))
            return invalidRequest(QStringLiteral("Unknown parameter: ") + name);
        if (seen.contains(name))
            return invalidRequest(QStringLiteral("Duplicate parameter: ") + name);
        seen << name;
    }
    // Only presence is tested: a parameter with an empty value passes here and is compared later
    // in handle. client_secret and scope are known but optional.
    for (const char* required : {"grant_type", "client_id", "username", "password"}) {
        if (!seen.contains(QLatin1String(required)))
            return invalidRequest(QStringLiteral("Missing parameter: ") + QLatin1String(required));
    }
    return std::nullopt;
}

// OpenID Connect token endpoint with the resource-owner password grant only.
class OidcModule : public StubModule {
public:
    std::optional<StubReply> handle(const StubRequest& r, StubState& state) override {
        static const QRegularExpression route(
            QStringLiteral("^/realms/([^/]+)/protocol/openid-connect/token$"));
        const auto m = route.match(r.path);
        // Returning nullopt means the path is not this module's; from here on every outcome is a
        // reply.
        if (!m.hasMatch()) return std::nullopt;
        if (r.method != u"POST")
            return StubReply::json(405, QJsonObject{{"error", "method_not_allowed"}});
        const auto& s = state.settings;
        if (m.captured(1) != s.realm)
            return StubReply::json(404, QJsonObject{{"error", "Realm does not exist"}});
        if (auto refused = checkForm(r)) return *refused;
        if (r.formField(QStringLiteral("grant_type")) != u"password") {
            return StubReply::json(400, QJsonObject{{"error", "unsupported_grant_type"}});
        }
        if (r.formField(QStringLiteral("client_id")) != s.clientId) {
            // Counts wrong clients and wrong users only. Malformed forms and unsupported grants
            // return earlier and leave the counter alone.
            ++state.refusedLogins;
            return StubReply::json(
                401, QJsonObject{{"error", "invalid_client"},
                                 {"error_description", "Invalid client credentials"}});
        }
        // The isEmpty test keeps a stub without a configured user name from accepting a form with
        // an empty one. A wrong name and a wrong password get the same answer.
        if (s.username.isEmpty() || r.formField(QStringLiteral("username")) != s.username ||
            r.formField(QStringLiteral("password")) != s.password) {
            ++state.refusedLogins;
            return StubReply::json(401,
                                   QJsonObject{{"error", "invalid_grant"},
                                               {"error_description", "Invalid user credentials"}});
        }
        ++state.logins;
        const QString access = randomToken();
        // Expiry is kept in UTC, so a change of local time cannot shift it: a lifetime of 300
        // issued at 12:00:00 ends at 12:05:00. The refresh token is not entered here, only in the
        // issued list.
        state.tokens.insert(access,
                            QDateTime::currentDateTimeUtc().addSecs(s.tokenLifetimeSeconds));
        const QString refresh = randomToken();
        state.issued << access << refresh;
        QJsonObject answer;
        answer.insert("access_token", access);
        answer.insert("expires_in", s.tokenLifetimeSeconds);
        answer.insert("refresh_expires_in", 1800);
        answer.insert("refresh_token", refresh);
        answer.insert("token_type", "Bearer");
        answer.insert("not-before-policy", 0);
        answer.insert("session_state", QUuid::createUuid().toString(QUuid::WithoutBraces));
        answer.insert("scope", "profile email");
        return StubReply::json(200, answer);
    }
};
}  // namespace

std::unique_ptr<StubModule> makeOidcModule() {
    return std::make_unique<OidcModule>();
}
