// Feeds arbitrary bytes to the readers of broker messages and app contexts. A decode error is
// the expected answer to bad input; anything else (a crash, a sanitizer report, an escaping
// exception of another kind, or a record that does not read back what it wrote) is a bug.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/models/app_context.h"
#include "app/models/rabbit.h"
#include "app/tools/tools_mapper.h"
#include "app/tools/tools_mapper_decimal.h"
#include "support/libs/records/bounded_json.h"
#include "support/libs/records/json_reader.h"

namespace {
[[noreturn]] void bug(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// Written form must read back to the same written form.
template <class T>
void checkRoundTrip(const T& record, const char* name) {
    const ordered_json once = record.toJson();
    try {
        const ordered_json twice = T::fromJson(once).toJson();
        if (once.dump() != twice.dump())
            bug(name, "round trip changed " + once.dump() + " into " + twice.dump());
    } catch (const JsonDecodeError& e) {
        bug(name,
            "cannot read what it wrote: " + e.toString().toStdString() + " in " + once.dump());
    }
}

void exerciseContext(const AppContext& c) {
    checkRoundTrip(c, "AppContext");
    const ToolsMapperDecimal mapper;
    if (c.order) {
        const Decimal total = c.order->getTotalPrice();
        (void)mapper.roundPrice_optionalDot(mapper.roundByRule(total, c.roundingRule));
        (void)mapper.decimalPlaces(total - c.order->discountAmount);
        (void)ToolsMapper().roundPrice_optionalDot(c.order->loyalty.orderPointsSpent);
        for (const auto& line : c.order->orderItems) (void)line.primary.isEmpty();
    }
    (void)c.isPaymentScreen();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The product's own door for outside JSON: depth and length bounded before a tree exists.
    const auto json =
        bounded_json::tryParse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (json.is_discarded()) {
        // Not JSON: still a fair test of the decimal text reader.
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        if (auto d = Decimal::tryParse(text)) {
            if (Decimal::parse(d->toStdString()) != *d)
                bug("Decimal", "canonical text does not read back");
        }
        return 0;
    }
    try {
        const RabbitMessage m = RabbitMessage::fromJson(json);
        checkRoundTrip(m, "RabbitMessage");
        if (const auto* task = m.createTaskData()) exerciseContext(task->payload);
        (void)m.isGsUpdateContext();
    } catch (const JsonDecodeError&) {
    }
    try {
        exerciseContext(AppContext::fromJson(json));
    } catch (const JsonDecodeError&) {
    }
    return 0;
}
