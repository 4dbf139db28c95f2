/*
 * Builds the exception for a failed response by reading its JSON body twice, once for an error key
 * and once for a text to display. The body comes already decoded or is parsed from the raw bytes.
 */
#include "app/api/request_exception_mapper.h"

#include "app/api/request_texts.h"
#include "support/libs/records/bounded_json.h"

namespace {
std::optional<QString> nonBlankText(const ordered_json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>());
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;  // shown as it came, untrimmed
}
}  // namespace

RequestException RequestExceptionMapper::instanceException(const HttpResponse& response) const {
    std::optional<ordered_json> body = response.json;
    // Bytes that do not parse leave body empty, and the raw text then becomes the key.
    if (!body && !response.bodyBytes.isEmpty()) {
        auto parsed = bounded_json::tryParse(response.bodyBytes);
        if (!parsed.is_discarded()) body = std::move(parsed);
    }
    const QString fallback = RequestTexts::current()->errorUnknown();

    std::optional<QString> key;
    if (body && body->is_object() && body->contains("error_code")) {
        // A null error_code leaves the key unset and does not fall back to the whole body.
        const auto& v = (*body)["error_code"];
        if (v.is_string())
            key = QString::fromStdString(v.get<std::string>());
        else if (!v.is_null())
            key = jsonText(v);
    } else if (body) {
        key =
            body->is_string() ? QString::fromStdString(body->get<std::string>()) : jsonText(*body);
    } else if (!response.bodyBytes.isEmpty()) {
        key = response.bodyText();
    }

    QString display = fallback;
    if (body && body->is_object()) {
        // A blank or non-text error gives way to detail: {"error": " ", "detail": "Closed"}
        // displays Closed.
        if (auto e = nonBlankText(*body, "error"))
            display = *e;
        else if (auto d = nonBlankText(*body, "detail"))
            display = *d;
    }
    return RequestException(response, display, key);
}
