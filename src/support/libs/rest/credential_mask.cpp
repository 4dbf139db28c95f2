#include "support/libs/rest/credential_mask.h"

#include <QRegularExpression>

namespace CredentialMask {

bool isSecretHeader(const QString& name) {
    return name.compare(QStringLiteral("authorization"), Qt::CaseInsensitive) == 0;
}

bool isSecretField(const QString& name) {
    // The settings PIN guards the technician's screens: it is a credential too.
    return name == u"password" || name == u"access_token" || name == u"refresh_token" ||
           name == u"settings_pin";
}

ordered_json maskJson(ordered_json value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretField(QString::fromStdString(it.key())) && !it.value().is_null()) {
                it.value() = mask.toStdString();
            } else {
                it.value() = maskJson(std::move(it.value()));
            }
        }
    } else if (value.is_array()) {
        for (auto& e : value) e = maskJson(std::move(e));
    }
    return value;
}

QString maskText(const QString& text) {
    const auto parsed = ordered_json::parse(text.toStdString(), nullptr, false);
    if (!parsed.is_discarded() && (parsed.is_object() || parsed.is_array()))
        return jsonText(maskJson(parsed));
    // JSON-looking text that did not parse (a body cut short, say): every field named like a
    // secret, with a text or bare value, also one cut off inside its value.
    static const QRegularExpression jsonField(QStringLiteral(
        R"re("((?:[^"\\]|\\.)*)"\s*:\s*("(?:[^"\\]|\\.)*(?:"|$)|[^,{}\[\]\s"]+))re"));
    QString out;
    qsizetype copied = 0;
    for (auto it = jsonField.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (!isSecretField(m.captured(1))) continue;
        out += QStringView(text).mid(copied, m.capturedStart(2) - copied);
        out += u'"' + mask + u'"';
        copied = m.capturedEnd(2);
    }
    out += QStringView(text).mid(copied);
    // Url-encoded forms.
    static const QRegularExpression formField(
        QStringLiteral(R"re((^|[&?\s])(password|access_token|refresh_token)=[^&\s]*)re"));
    out.replace(formField, QStringLiteral("\\1\\2=") + mask);
    return out;
}

HeaderList maskHeaders(const HeaderList& headers) {
    HeaderList out = headers;
    for (auto& h : out) {
        if (isSecretHeader(h.first)) h.second = mask;
    }
    return out;
}

QString requestHeadersText(const HeaderList& headers) {
    QStringList parts;
    for (const auto& [k, v] : maskHeaders(headers)) parts << k + QStringLiteral(": ") + v;
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

QString requestBodyText(const RequestBody& body) {
    switch (body.kind) {
        case RequestBody::Kind::None:
            return QStringLiteral("null");
        case RequestBody::Kind::Json:
            return jsonText(maskJson(body.json));
        case RequestBody::Kind::Form: {
            RequestBody copy = body;
            for (auto& f : copy.form) {
                if (isSecretField(f.first)) f.second = mask;
            }
            // Written decoded, so the mask stays readable.
            QStringList parts;
            for (const auto& [k, v] : copy.form) parts << k + u'=' + v;
            return parts.join(u'&');
        }
        case RequestBody::Kind::Raw:
            return maskText(QString::fromUtf8(body.raw));
    }
    return {};
}

}  // namespace CredentialMask
