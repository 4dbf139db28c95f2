#pragma once

#include "support/libs/rest/request_exception.h"

// Turns an HTTP error answer into the exception the user sees.
class RequestExceptionMapperBase {
public:
    virtual ~RequestExceptionMapperBase() = default;
    virtual RequestException instanceException(const HttpResponse& response) const = 0;
};
