/*
 * Answers a 401 by getting a new token and repeating the call, or by passing the error on with a
 * note of why renewal failed. onErrorQueued first compares the token the request carried with the
 * one ServiceAuth holds now, and logs in only when they are equal. After a failed login it
 * compares again, then sorts the failure into refused or merely failed. Request reads that mark
 * from the request's extras to decide whether the token is dropped.
 */
#include "app/api/refresh_token_interceptor.h"

#include "app/services/service_auth.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/rest/request_exception.h"

namespace {
void debug(const QString& text, std::optional<QString> error = std::nullopt) {
    // A token refresh can outlive the registry at exit.
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<Logger>()) r.get<Logger>()->log(LogLevel::debug, text, std::move(error));
}

// A key that was never set reads as false.
bool extraSet(const RequestOptions& o, const char* key) {
    return o.extras.value(QString::fromLatin1(key)).toBool();
}

const QString kAuthorization = QStringLiteral("Authorization");
}  // namespace

// A 400 with {"error":"invalid_grant"} is a refusal; a 503, a 400 without JSON or an empty error
// text is not.
bool RefreshTokenInterceptor::isLoginRefusal(const HttpResponse& answer) {
    // OpenID Connect refuses a login with a 4xx answer naming the reason ("invalid_grant",
    // "invalid_client", "unauthorized_client" ...); anything else is the server's trouble.
    if (answer.statusCode < 400 || answer.statusCode > 499 || !answer.json) return false;
    const auto& body = *answer.json;
    return body.is_object() && body.contains("error") && body["error"].is_string() &&
           !body["error"].get<std::string>().empty();
}

RefreshTokenInterceptor::RefreshTokenInterceptor(std::shared_ptr<HttpClient> repeatClient)
    : m_repeatClient(std::move(repeatClient)) {}

QCoro::Task<HttpResponse> RefreshTokenInterceptor::repeat(RequestOptions options) {
    co_return co_await m_repeatClient->fetch(std::move(options));
}

QCoro::Task<HttpResponse> RefreshTokenInterceptor::onErrorQueued(HttpClientError e) {
    if (extraSet(e.request, "public") || extraSet(e.request, "ignoreTokenError")) throw e;
    if (!e.response || e.response->statusCode != 401) throw e;
    const QString address = e.request.fullAddress();
    debug(QStringLiteral("[RefreshTokenInterceptor] on error ") + address);

    auto auth = sl<ServiceAuth>();
    if (!auth->authData()) throw e;

    RequestOptions options = e.request;
    const QString current = QStringLiteral("Bearer ") + auth->authData()->accessToken;
    // Two calls fail with token A. The first renews it to B; the second, handled afterwards, still
    // carries A, so it is repeated with B and needs no login of its own.
    if (options.header(kAuthorization) != current) {
        debug(QStringLiteral(
                  "[RefreshTokenInterceptor] Repeat request on error, because token changed ") +
              address);
        options.setHeader(kAuthorization, current);
        co_return co_await repeat(std::move(options));
    }

    debug(QStringLiteral("[RefreshTokenInterceptor] Try refresh token on error ") + address);
    // The failure is kept for later because co_await is not allowed inside a catch handler, and
    // the repeat below needs it.
    std::exception_ptr loginFailure;
    std::optional<AuthData> fresh;
    try {
        fresh = co_await auth->getNewToken(false);
    } catch (...) {
        loginFailure = std::current_exception();
    }
    if (fresh) {
        options.setHeader(kAuthorization, QStringLiteral("Bearer ") + fresh->accessToken);
        debug(QStringLiteral("[RefreshTokenInterceptor] Repeat request after refresh token ") +
              address);
        co_return co_await repeat(std::move(options));
    }

    debug(QStringLiteral("[RefreshTokenInterceptor] Failed refresh token"), e.toString());
    // The token may have been replaced or cleared while the login was awaited. A cleared token
    // leaves this empty, which differs from the header sent, and the call is then repeated without
    // one.
    std::optional<QString> now;
    if (auth->authData()) now = QStringLiteral("Bearer ") + auth->authData()->accessToken;
    if (now != options.header(kAuthorization)) {
        debug(QStringLiteral("[RefreshTokenInterceptor] Repeat request on error after failed "
                             "refresh, because token "
                             "changed ") +
              address);
        if (now)
            options.setHeader(kAuthorization, *now);
        else
            options.removeHeader(kAuthorization);
        co_return co_await repeat(std::move(options));
    }

    debug(QStringLiteral("[RefreshTokenInterceptor] Failed refresh token ") + address);
    bool networkFailure = false;
    bool refused = false;
    // Rethrown only to sort it by type. No answer from the login server means a network failure;
    // an answered one is a refusal only if isLoginRefusal says so. Whatever else arrives leaves
    // both flags false and is marked as failed.
    try {
        std::rethrow_exception(loginFailure);
    } catch (const HttpClientError& loginError) {
        networkFailure = !loginError.response;
    } catch (const RequestException& loginError) {
        refused = isLoginRefusal(loginError.response);
    } catch (...) {
    }
    // Only a login the server really refused may cost the token; an outage costs nothing.
    e.request.extras.insert(tokenRenewalExtra, refused ? renewalRefused : renewalFailed);
    // With the login server unreachable the original 401 is reported; otherwise the login error
    // is, since it tells more about the cause.
    if (networkFailure) {
        m_reporter.report(e);
    } else {
        sl<ErrorReportingClient>()->captureException(ErrorValue::fromException(loginFailure));
    }
    // Carries the mark set above, so the insert into the extras has to come before this.
    throw e;
}
