#pragma once

#include "support/libs/rest/request_exception_mapper_base.h"

// Error key and display text from the back end's error body.
class RequestExceptionMapper : public RequestExceptionMapperBase {
public:
    RequestException instanceException(const HttpResponse& response) const override;
};
