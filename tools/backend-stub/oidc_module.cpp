#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include "stub_module.h"

namespace {
QString randomToken() {
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / 4);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// OpenID Connect token endpoint with the resource-owner password grant only.
class OidcModule : public StubModule {
public:
    std::optional<StubReply> handle(const StubRequest& r, StubState& state) override {
        static const QRegularExpression route(
            QStringLiteral("^/realms/([^/]+)/protocol/openid-connect/token$"));
        const auto m = route.match(r.path);
        if (!m.hasMatch()) return std::nullopt;
        if (r.method != u"POST")
            return StubReply::json(405, QJsonObject{{"error", "method_not_allowed"}});
        const auto& s = state.settings;
        if (m.captured(1) != s.realm)
            return StubReply::json(404, QJsonObject{{"error", "Realm does not exist"}});
        if (r.formField(QStringLiteral("grant_type")) != u"password") {
            return StubReply::json(400, QJsonObject{{"error", "unsupported_grant_type"}});
        }
        if (r.formField(QStringLiteral("client_id")) != s.clientId) {
            ++state.refusedLogins;
            return StubReply::json(
                401, QJsonObject{{"error", "invalid_client"},
                                 {"error_description", "Invalid client credentials"}});
        }
        if (s.username.isEmpty() || r.formField(QStringLiteral("username")) != s.username ||
            r.formField(QStringLiteral("password")) != s.password) {
            ++state.refusedLogins;
            return StubReply::json(401,
                                   QJsonObject{{"error", "invalid_grant"},
                                               {"error_description", "Invalid user credentials"}});
        }
        ++state.logins;
        const QString access = randomToken();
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
