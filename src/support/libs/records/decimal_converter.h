#pragma once

#include "support/libs/records/decimal.h"
#include "support/libs/records/json_reader.h"

// JSON form of a Decimal: read from an integer exactly, from a real through its shortest
// round-trip text, from a decimal text; written as a text holding the exact plain value.
struct DecimalConverter {
    // Missing or null gives 0; anything that is not a decimal number fails with the key named.
    static Decimal read(const ordered_json& obj, const char* key);
    static Decimal fromJson(const ordered_json& value, const char* key = "");
    static ordered_json toJson(const Decimal& value) { return value.toStdString(); }
};
