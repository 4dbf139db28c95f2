/*
 * Keeps the token record in memory and in storage in step: setAuthData() writes or removes both,
 * and login answers and clear() go through it. init() restores the stored record at start, and
 * getNewToken() turns the several ways a request can fail into one thrown exception.
 */
#include "app/services/service_auth.h"

#include "app/api/auth_rest_client.h"
#include "app/api/request.h"
#include "app/models/errors.h"
#include "app/services/service_payloads.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/records/bounded_json.h"
#include "support/libs/rest/credential_mask.h"
#include "support/tools/tools_storage.h"

QString ServiceAuth::maskedText(const AuthData& data) {
    return jsonText(CredentialMask::maskJson(data.toJson()));
}

void ServiceAuth::init() {
    auto storage = sl<ToolsStorage>();
    const auto stored = storage->getStringNullable(keyStorageAuthData);
    if (!stored) return;
    try {
        const auto json = bounded_json::parse(*stored);
        m_authData = AuthData::fromJson(json);
    } catch (const std::exception& e) {
        // A token that cannot be read is worth nothing: forget it and log in again later.
        logE(QStringLiteral("stored token record could not be read, removed"), e);
        m_authData.reset();
        storage->remove(keyStorageAuthData);
    }
}

void ServiceAuth::setAuthData(const std::optional<AuthData>& data) {
    // The log gets the masked text; the storage below gets the full record, which init() must be
    // able to read back.
    logI(QStringLiteral("Вызван ") + (data ? maskedText(*data) : QStringLiteral("null")));
    m_authData = data;
    auto storage = sl<ToolsStorage>();
    if (data) {
        storage->putString(keyStorageAuthData, jsonText(data->toJson()));
    } else {
        storage->remove(keyStorageAuthData);
    }
}

void ServiceAuth::clearApp() {
    // The hook runs last, so it already sees the token and the payload cleared.
    clear();
    auto& r = ServiceRegistry::instance();
    r.get<ServicePayloads>()->clear();
    if (clearAppHook) clearAppHook();
}

bool ServiceAuth::isContainsToken() const {
    // Either token is enough, so a record with only a refresh token counts. Expiry is not looked
    // at.
    return m_authData &&
           (!m_authData->accessToken.isEmpty() || !m_authData->refreshToken.isEmpty());
}

QCoro::Task<AuthData> ServiceAuth::getNewToken(bool withProgress) {
    auto request = std::make_shared<Request<AuthData>>(
        [] {
            auto config = sl<Config>();
            return sl<AuthRestClient>()->getToken(
                config->servicePassword(), QStringLiteral("master"), config->serviceUsername());
        },
        false, false);
    if (withProgress) request->withProgressDialog();
    // The answer is stored through this callback, so callers need not pass the returned record to
    // setAuthData() themselves.
    request->onResponse([this](const AuthData& answer) { setAuthData(answer); });
    const ResponseDetails<AuthData> d = co_await request->send();
    if (!d.isError) co_return *d.data;
    // An API error wins over a network error, and that over an internal one. Where the original
    // exception was kept it is rethrown, so the caller can still catch it by its own type;
    // otherwise its text is wrapped in an AppError.
    if (d.apiError) throw *d.apiError;
    for (const auto* e : {&d.networkError, &d.internalError}) {
        if (!*e) continue;
        if ((*e)->error) std::rethrow_exception((*e)->error);
        throw AppError((*e)->text);
    }
    // Reached when the answer is marked as an error but carries none of the three.
    throw ApiUnknownError(QStringLiteral("Failed auth.getToken"));
}
