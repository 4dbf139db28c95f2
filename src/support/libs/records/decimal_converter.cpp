/*
 * Turns a JSON value into a Decimal according to its JSON type. Integers go straight to a
 * constructor, while reals and texts go through Decimal::tryParse, which decides what counts as a
 * number. Lookup and errors come from json_read, so a bad amount fails like other fields do.
 */
#include "support/libs/records/decimal_converter.h"

Decimal DecimalConverter::read(const ordered_json& obj, const char* key) {
    const ordered_json* v = json_read::find(obj, key);
    return v ? fromJson(*v, key) : Decimal();
}

Decimal DecimalConverter::fromJson(const ordered_json& value, const char* key) {
    switch (value.type()) {
        case ordered_json::value_t::null:
            return Decimal();
        case ordered_json::value_t::number_integer:
            return Decimal(value.get<long long>());
        case ordered_json::value_t::number_unsigned:
            return Decimal(value.get<unsigned long long>());
        case ordered_json::value_t::number_float: {
            // The shortest text that reads back as the same real: 12.5 stays 12.5, not 12.4999...
            const std::string text = value.dump();
            // dump() writes NaN and infinity as null, which tryParse refuses, so they end in the
            // failure below.
            if (auto d = Decimal::tryParse(text)) return *d;
            json_read::fail(key, QStringLiteral("is not a finite decimal number"));
        }
        case ordered_json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            if (auto d = Decimal::tryParse(text)) return *d;
            // Amounts are not secret; the text helps whoever reads the log.
            QString shown = QString::fromStdString(text.substr(0, 64));
            if (text.size() > 64) shown += QStringLiteral("...");
            // Counts all characters, not just digits, and only picks the wording; both ways fail.
            // Since fail() never returns, no break is needed after it.
            if (text.size() > Decimal::maxDigits) {
                json_read::fail(
                    key, QStringLiteral("is not a decimal number of at most %1 digits: \"%2\"")
                             .arg(Decimal::maxDigits)
                             .arg(shown));
            }
            json_read::fail(key, QStringLiteral("is not a decimal number: \"%1\"").arg(shown));
        }
        default:
            json_read::wrongType(key, "a decimal number", value);
    }
}
