// Cost of reading one amount from a broker message: a plain 10^3-digit amount (the most we
// accept) and an absurd 10^6-digit one (refused), each as a bare text and inside an app
// context. Five runs each; run the Release build for figures.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/models/app_context.h"
#include "support/libs/records/decimal.h"

namespace {
double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void measure(const char* label, const std::string& amount) {
    const std::string message = R"({"order": {"id": "1", "discountAmount": ")" + amount + R"("}})";
    for (int run = 1; run <= 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        const bool parsed = Decimal::tryParse(amount).has_value();
        const double bare = millisSince(start);

        start = std::chrono::steady_clock::now();
        bool decoded = true;
        try {
            AppContext::fromJson(ordered_json::parse(message));
        } catch (const std::exception&) {
            decoded = false;
        }
        const double context = millisSince(start);
        std::printf("%-28s run %d  parse %9.3f ms (%s)  context %9.3f ms (%s)\n", label, run, bare,
                    parsed ? "read" : "refused", context, decoded ? "decoded" : "decode error");
    }
}
}  // namespace

int main() {
    measure("10^3 digits: 0.1 + zeros", "0.1" + std::string(998, '0'));
    measure("10^6 digits: 0.1 + zeros", "0.1" + std::string(999998, '0'));
    measure("10^6 integer digits", std::string(1000000, '9'));
    return 0;
}
