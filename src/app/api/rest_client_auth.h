#pragma once

#include "support/libs/rest/http_client.h"

// Request configuration of the terminals and payloads clients: the bearer token, unless
// the call is marked "not_auth".
void configureAuthorizedRequest(RequestOptions& options);
// Builds the repeat client the token renewal sends through: same configuration, compact log
// and the error-reporting integration, but no renewal of its own.
std::shared_ptr<HttpClient> instanceRepeatClient(const QString& baseUrl);
