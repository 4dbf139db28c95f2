/*
 * Turns a failed HTTP call into a report and passes the failure on. onError calls report and then
 * rethrows, so reporting never replaces the error the caller sees. report sends a failure without
 * an answer as a plain exception, and one with an answer as the detailed event that buildEvent
 * puts together from the request, the response and a few search tags.
 */
#include "app/api/failed_request_interceptor.h"

#include <QUrl>

#include "support/app/service_registry.h"
#include "support/libs/records/bounded_json.h"
#include "support/libs/rest/credential_mask.h"

namespace {
std::string s(const QString& t) {
    return t.toStdString();
}

// Gives nothing when the body is not an object, the key is absent or the value is not a string, so
// a numeric code such as 17 yields no tag. The object check comes first because the body may be
// the result of a failed parse.
std::optional<QString> textField(const ordered_json& body, const char* key) {
    if (!body.is_object()) return std::nullopt;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}
}  // namespace

// The limits are inclusive: small takes 4000 and refuses 4001. buildEvent passes QString lengths,
// so the unit is UTF-16 code units, not bytes, and a body over the limit is left out whole rather
// than cut.
bool FailedRequestInterceptor::fits(MaxBodySize limit, qsizetype size) {
    switch (limit) {
        case MaxBodySize::never:
            return false;
        case MaxBodySize::small:
            return size <= smallLimit;
        case MaxBodySize::medium:
            return size <= mediumLimit;
        case MaxBodySize::always:
            return true;
    }
    // Reached only by a value outside the enumerators, which counts as never.
    return false;
}

ReportEvent FailedRequestInterceptor::buildEvent(const HttpClientError& e) const {
    // Needs an error that carries a response; report checks this before calling buildEvent.
    const HttpResponse& r = *e.response;
    const RequestOptions& o = e.request;
    ReportEvent ev;
    ev.exceptionType = QStringLiteral("HttpClientError");
    ev.exceptionValue = QStringLiteral("Failed ") + o.method + u' ' + o.fullAddress() +
                        QStringLiteral(",  status code: ") + QString::number(r.statusCode);
    ev.mechanismType = mechanismType;
    ev.mechanismDescription = e.toString();
    ev.handled = true;

    const QUrl url = o.uri();
    // The query is reported apart from the address: "/a?b=1" gives a url ending in "/a" and the
    // query string "b=1". A missing or empty query becomes null.
    QUrl bare = url;
    bare.setQuery(QString());
    ordered_json request = ordered_json::object();
    request["url"] = s(bare.toString(QUrl::FullyEncoded));
    request["query_string"] = url.hasQuery() && !url.query().isEmpty()
                                  ? ordered_json(s(url.query(QUrl::FullyEncoded)))
                                  : ordered_json(nullptr);
    ordered_json headers = ordered_json::object();
    for (const auto& [k, v] : CredentialMask::maskHeaders(o.headers)) headers[s(k)] = s(v);
    request["headers"] = headers;
    request["method"] = s(o.method);
    if (o.body.kind != RequestBody::Kind::None) {
        // The limit is tested on the masked text, which is what would be sent.
        const QString body = CredentialMask::requestBodyText(o.body);
        if (fits(m_maxRequestBodySize, body.size())) request["data"] = s(body);
    }
    ev.request = request;

    ordered_json response = ordered_json::object();
    response["status_code"] = r.statusCode;
    const QString body = r.json ? jsonText(CredentialMask::maskJson(*r.json))
                                : CredentialMask::maskText(r.bodyText());
    if (fits(m_maxResponseBodySize, body.size())) response["data"] = s(body);
    bool sizeOk = false;
    // This is the size the server declared, not the length of the body text. A missing or
    // unreadable header fails the conversion and gives null, so it can't be mistaken for a size of
    // 0.
    const qlonglong size =
        r.header(QStringLiteral("content-length")).value_or(QString()).toLongLong(&sizeOk);
    response["body_size"] = sizeOk ? ordered_json(size) : ordered_json(nullptr);
    ev.response = response;

    ev.transaction = url.path();

    ordered_json parsed = r.json ? *r.json : bounded_json::tryParse(r.bodyBytes);
    if (auto detail = textField(parsed, "detail"))
        ev.tags.append({QStringLiteral("error_message"), *detail});
    // Both keys feed the same tag and "code" wins; "error_code" is tried when "code" is missing or
    // not a string.
    if (auto code = textField(parsed, "code")) {
        ev.tags.append({QStringLiteral("error_code"), *code});
    } else if (auto errorCode = textField(parsed, "error_code")) {
        ev.tags.append({QStringLiteral("error_code"), *errorCode});
    }
    ev.tags.append({QStringLiteral("status_code"), QString::number(r.statusCode)});
    return ev;
}

void FailedRequestInterceptor::report(const HttpClientError& e) const {
    auto client = sl<ErrorReportingClient>();
    if (!e.response) {
        client->captureException(ErrorValue::of(e));
        return;
    }
    client->captureEvent(buildEvent(e));
}

QCoro::Task<HttpResponse> FailedRequestInterceptor::onError(HttpClientError e) {
    report(e);
    throw e;
}
