#pragma once

#include "support/errors/app_error.h"
#include "support/libs/rest/http_client.h"

// A success answer that does not carry the record it should.
class AnswerFormatError : public AppError {
public:
    using AppError::AppError;
};

// The answer's JSON object, or AnswerFormatError naming the record.
inline const ordered_json& requireJsonObject(const HttpResponse& r, const QString& record) {
    if (!r.json || !r.json->is_object()) {
        throw AnswerFormatError(record + QStringLiteral(": the answer of ") + r.request.method +
                                u' ' + r.request.uri().path() +
                                QStringLiteral(" is not a JSON object"));
    }
    return *r.json;
}
