/*
 * Logs requests, responses and failures as text with headers and bodies passed through
 * CredentialMask, and can hold back chosen responses. A call passes onRequest() first, then
 * onResponse() or onError(), and the latter throws the error on after logging it. The slow-down
 * settings are static, so they apply to all instances and are read afresh for each response.
 */
#include "support/libs/rest/compact_log_interceptor.h"

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/rest/credential_mask.h"

namespace {
const QString kTag = QStringLiteral("Request");

void info(const QString& text) {
    // HTTP can run before the logger is wired (start-up) and after it is gone (exit).
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<Logger>()) r.get<Logger>()->info(kTag, text);
}

void error(const QString& text) {
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<Logger>()) r.get<Logger>()->error(kTag, text);
}

QString target(const RequestOptions& o) {
    return o.method + u' ' + o.fullAddress();
}
}  // namespace

// Masking comes before grouping. Names keep the order of their first appearance and are compared
// case-sensitively: A=1, B=2, A=3 gives "A: 1, 3; B: 2".
QString CompactLogInterceptor::responseHeadersText(const HeaderList& headers) {
    // Repeated names are joined into one entry, like a multi-map prints.
    QList<QPair<QString, QStringList>> grouped;
    // A plain pair, not a structured binding: clang before 16 cannot capture those.
    for (const auto& header : CredentialMask::maskHeaders(headers)) {
        const QString& name = header.first;
        auto it = std::find_if(grouped.begin(), grouped.end(),
                               [&name](const auto& g) { return g.first == name; });
        if (it == grouped.end()) {
            grouped.append({name, {header.second}});
        } else {
            it->second << header.second;
        }
    }
    QStringList parts;
    for (const auto& [k, values] : grouped)
        parts << k + QStringLiteral(": ") + values.join(QStringLiteral(", "));
    return parts.join(QStringLiteral("; "));
}

QString CompactLogInterceptor::responseBodyText(const HttpResponse& response) {
    if (response.json) {
        const auto& j = *response.json;
        bool asJson = j.is_object();
        if (j.is_array()) {
            // all_of holds for an empty list, so "[]" is written as JSON. One plain element, as in
            // [1, {"a": 2}], sends the body to maskText() instead.
            asJson = std::all_of(j.begin(), j.end(),
                                 [](const ordered_json& e) { return e.is_object(); });
        }
        if (asJson) return jsonText(CredentialMask::maskJson(j));
        if (j.is_string()) return QString::fromStdString(j.get<std::string>());
    }
    return CredentialMask::maskText(response.bodyText());
}

QCoro::Task<void> CompactLogInterceptor::onRequest(RequestOptions& o) {
    // A request without a body shows as data[null].
    info(QStringLiteral("=> [") + target(o) + QStringLiteral("] headers[") +
         CredentialMask::requestHeadersText(o.headers) + QStringLiteral("] data[") +
         CredentialMask::requestBodyText(o.body) + u']');
    co_return;
}

QCoro::Task<void> CompactLogInterceptor::onResponse(HttpResponse& r) {
    // Both settings must be on, and the address matches by substring regardless of case: "/menu"
    // with 2000 delays a response from "/Menu/list" by two seconds.
    const QString address = r.request.fullAddress();
    if (!slowRequestsUrl.isEmpty() && slowRequestsMs > 0 &&
        address.toLower().contains(slowRequestsUrl.toLower())) {
        error(QStringLiteral("!= [") + target(r.request) + QStringLiteral("] headers[") +
              responseHeadersText(r.headers) + QStringLiteral("] Запрос замедлен!"));
        // Suspends only this coroutine. The response is held by reference, so the caller must keep
        // it alive through the wait. The regular line below is written after the delay.
        co_await sl<Scheduler>()->sleep(Millis(slowRequestsMs));
    }
    info(QStringLiteral("<= [") + target(r.request) + QStringLiteral("] code[") +
         QString::number(r.statusCode) + QStringLiteral("] headers[") +
         responseHeadersText(r.headers) + QStringLiteral("] data[") + responseBodyText(r) + u']');
}

QCoro::Task<HttpResponse> CompactLogInterceptor::onError(HttpClientError e) {
    const QString head = QStringLiteral("<= [") + target(e.request) + u']';
    if (!e.response) {
        QString text = e.toString();
        // The pair "\r\n" goes first; replacing "\n" alone would leave a stray "\r" in the line.
        // "a\r\nb" becomes "a, b".
        text.replace(QStringLiteral("\r\n"), QStringLiteral(", "))
            .replace(u'\n', QStringLiteral(", "));
        error(head + QStringLiteral(" headers[") +
              CredentialMask::requestHeadersText(e.request.headers) +
              QStringLiteral("] Exception [HttpClientError] [") + CredentialMask::maskText(text) +
              u']');
    } else {
        // The head and the headers come from the error's request, the second address from the
        // request stored in the response, so a difference between them shows in the log.
        const HttpResponse& r = *e.response;
        error(head + QStringLiteral(" ERROR ") + QString::number(r.statusCode) +
              QStringLiteral(" headers[") + CredentialMask::requestHeadersText(e.request.headers) +
              QStringLiteral("] [") + target(r.request) + QStringLiteral("] code[") +
              QString::number(r.statusCode) + QStringLiteral("] data[") + responseBodyText(r) +
              u']');
    }
    // Logging does not handle the failure; the caller still receives it.
    throw e;
}
