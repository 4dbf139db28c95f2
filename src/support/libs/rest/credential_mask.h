#pragma once

#include <QString>

#include "support/libs/records/json_serializable_model.h"
#include "support/libs/rest/http_client.h"

// The one way credentials are written in logs and reports: as a fixed mask.
namespace CredentialMask {
inline const QString mask = QStringLiteral("***");

bool isSecretHeader(const QString& name);
bool isSecretField(const QString& name);
// JSON value with every "password", "access_token" and "refresh_token" value masked.
ordered_json maskJson(ordered_json value);
// The compact text of maskJson(value), written only as far as `limit` characters: a long
// body costs what is kept of it, not its whole size. Longer than `limit` when cut; the caller
// cuts and marks it.
QString maskedJsonText(const ordered_json& value, qsizetype limit);
// Text that may hold JSON or form fields, with those values masked.
QString maskText(const QString& text);
HeaderList maskHeaders(const HeaderList& headers);
// "{name: value, name: value}" with the secret headers masked.
QString requestHeadersText(const HeaderList& headers);
// The body of a request as the log and the reports write it, masked.
QString requestBodyText(const RequestBody& body);
}  // namespace CredentialMask
