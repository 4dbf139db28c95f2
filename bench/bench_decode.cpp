// Decode cost of a large app context: the JSON parse alone against parse + AppContext reader
// (and the whole broker message), median over many runs. Run the Release build for figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/models/app_context.h"
#include "app/models/rabbit.h"

namespace {
// Quantity is a JSON number while price and cost are decimal texts, so the reader meets both
// forms. For i = 2 both amounts are "12.50".
ordered_json modifier(int i) {
    return {{"name", "Добавка " + std::to_string(i)},
            {"quantity", 1},
            {"price", std::to_string(10 + i) + ".50"},
            {"cost", std::to_string(10 + i) + ".50"}};
}

// Mixes forms on purpose of load: quantity is a text running through "1", "2", "3", price a
// floating-point number and cost a decimal text. With i = 4 they are "2", 203.9 and "404.80".
ordered_json product(int i, int modifiers) {
    ordered_json mods = ordered_json::array();
    for (int m = 0; m < modifiers; ++m) mods.push_back(modifier(m));
    return {{"name", "Блюдо номер " + std::to_string(i) + " с длинным названием"},
            {"quantity", std::to_string(1 + i % 3)},
            {"price", 199.9 + i},
            {"cost", std::to_string(400 + i) + ".80"},
            {"modifiers", mods}};
}

// Builds the same text on each call, so runs can be compared. The 50 lines hold 60 products, as
// every fifth line has a secondary one, and 260 modifiers: 150 in the primaries, 10 in the
// secondaries and 100 on the lines themselves.
std::string largeContextMessage() {
    ordered_json lines = ordered_json::array();
    for (int i = 0; i < 50; ++i) {
        ordered_json line = {{"itemType", i % 2}, {"primary", product(i, 3)}};
        if (i % 5 == 0) line["secondary"] = product(i + 100, 1);
        ordered_json mods = ordered_json::array();
        // The offset of 10 gives the line's own modifiers other names and prices than the
        // product's: "20.50" and "21.50" against "10.50" to "12.50".
        for (int m = 0; m < 2; ++m) mods.push_back(modifier(m + 10));
        line["modifiers"] = mods;
        lines.push_back(line);
    }
    ordered_json promotions = ordered_json::array();
    ordered_json recommendations = ordered_json::array();
    for (int i = 0; i < 20; ++i) {
        // The doubled backslash puts a backslash and the letter n into the name, not a line break,
        // and dump escapes that backslash once more. The decoded name therefore still holds the
        // two characters.
        promotions.push_back(
            {{"name", "Акция {{promo}} номер " + std::to_string(i) + "\\nвторая строка"},
             {"tags", {"скидка", "новинка"}},
             {"imageUrl", "http://127.0.0.1:8080/promo/" + std::to_string(i) + ".png"}});
        recommendations.push_back(
            {{"name", "Рекомендация " + std::to_string(i)},
             {"tags", {"хит"}},
             {"imageUrl", "http://127.0.0.1:8080/dish/" + std::to_string(i) + ".jpg"},
             {"price", std::to_string(250 + i) + ".00"},
             {"weight", 150},
             {"weightType", "г"}});
    }
    ordered_json loyalty = {{"recommendations", recommendations},
                            {"promotions", promotions},
                            {"anonymousGreetingText", "Присоединяйтесь к программе лояльности"},
                            {"anonymousLoyaltyText", "Копите баллы"},
                            {"anonymousQrData", "https://127.0.0.1/join?t=0123456789abcdef"},
                            {"clientGreetingMessage", "Добрый день"},
                            {"clientPointsTotal", 1520},
                            {"clientPointsAvailable", 1200},
                            {"orderPointsSpent", 150.5},
                            {"orderPointsEarned", 42},
                            {"promotionsApplied", 3},
                            {"bonusEarnEnabled", true},
                            {"loyaltyEnabled", true}};
    ordered_json order = {{"orderItems", lines},
                          {"id", "3f1c2b9e-0000-4000-8000-000000000001"},
                          {"number", "1042"},
                          {"loyalty", loyalty},
                          {"client",
                           {{"name", "Анна"},
                            {"surname", "Иванова"},
                            {"phoneNumber", "+70000000000"},
                            {"cardNumber", "0000 1111"},
                            {"imageUrl", ""}}},
                          {"discountAmount", "125.40"},
                          {"status", "New"}};
    ordered_json context = {
        {"terminalId", "pos-1"},
        {"greetingText", "Добро пожаловать"},
        {"roundingRule", "Down"},
        {"greetingPromoImages", {"http://127.0.0.1/g1.png", "http://127.0.0.1/g2.png"}},
        {"currentIikoScreen", "OrderEditScreen"},
        {"orderOpened", true},
        {"order", order}};
    // The envelope around the context; main takes the context back out through data and payload,
    // so those two keys must stay in step with it.
    ordered_json message = {{"method", "create_task"},
                            {"data",
                             {{"id", "task-1"},
                              {"terminal_id", "display-1"},
                              {"component_key", "guest-screen-app"},
                              {"relative_expiration", 60},
                              {"method", "gs_update_context"},
                              {"payload", context},
                              {"created_at", "2026-01-15T12:00:00.123Z"}}}};
    return message.dump();
}

// Sorts its own copy and takes the element at n / 2, the upper of the two middle ones for an even
// count: index 1000 of 2000. It needs at least one sample, which main ensures by asking for no
// fewer than one run.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double micros(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since)
        .count();
}

// Runs a and b alternately so both see the same machine load; medians in microseconds.
template <class A, class B>
std::pair<double, double> medianPair(int runs, A&& a, B&& b) {
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        a();
        ta.push_back(micros(start));
        // Read afresh, so that storing a's sample is not charged to b.
        start = std::chrono::steady_clock::now();
        b();
        tb.push_back(micros(start));
    }
    return {median(ta), median(tb)};
}
}  // namespace

int main(int argc, char** argv) {
    // Zero, a negative number or text that is no number all become 1, which keeps median from
    // getting an empty list.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const std::string text = largeContextMessage();
    // Cuts the context out of the message and writes it as text again, so the context figures
    // carry none of the envelope's cost.
    const std::string contextText = ordered_json::parse(text)["data"]["payload"].dump();
    // Each measured call adds something from its result here. Accesses to a volatile cannot be
    // dropped, which keeps the optimiser from removing work whose result nobody else uses.
    volatile std::size_t sink = 0;

    // Untimed passes over the whole message, so the first samples do not pay for cold caches and a
    // fresh heap.
    for (int i = 0; i < 50; ++i)
        sink = sink + RabbitMessage::fromJson(ordered_json::parse(text)).method.size();

    // Both halves parse the same text and only the second also runs the reader, so the gap between
    // the medians is roughly the reader's share. Reading through order without a check relies on
    // the sample context having one.
    const auto [parseContext, decodeContext] = medianPair(
        runs, [&] { sink = sink + ordered_json::parse(contextText).size(); },
        [&] {
            sink = sink +
                   AppContext::fromJson(ordered_json::parse(contextText)).order->orderItems.size();
        });
    const auto [parseMessage, decodeMessage] = medianPair(
        runs, [&] { sink = sink + ordered_json::parse(text).size(); },
        [&] { sink = sink + RabbitMessage::fromJson(ordered_json::parse(text)).method.size(); });
    // Parsed once outside the clock, so the next pair times the reader without the parse.
    const auto parsed = ordered_json::parse(contextText);
    const AppContext ctx = AppContext::fromJson(parsed);
    // Two unrelated figures share one call here: the reader on ready JSON, and the total price of
    // an order already decoded. They are not meant to be compared with each other.
    const auto [readerOnly, total] = medianPair(
        runs, [&] { sink = sink + AppContext::fromJson(parsed).greetingPromoImages.size(); },
        [&] { sink = sink + static_cast<std::size_t>(ctx.order->getTotalPrice().scale()); });

    // The counts of lines, promotions and recommendations are fixed text and must be changed
    // together with the loops in largeContextMessage. The size is in bytes, and a Cyrillic letter
    // takes two of them in UTF-8.
    std::printf(
        "context: %zu bytes JSON, 50 lines, 20 promotions, 20 recommendations; %d runs, median\n",
        contextText.size(), runs);
    std::printf("  nlohmann::json::parse alone        %8.1f us\n", parseContext);
    // The factor is the full decode over the bare parse: 300 us against 200 us would print x1.50.
    std::printf("  parse + AppContext::fromJson       %8.1f us  (x%.2f)\n", decodeContext,
                decodeContext / parseContext);
    std::printf("  AppContext::fromJson on parsed     %8.1f us\n", readerOnly);
    std::printf("message: %zu bytes JSON (create_task around the context)\n", text.size());
    std::printf("  nlohmann::json::parse alone        %8.1f us\n", parseMessage);
    std::printf("  parse + RabbitMessage::fromJson    %8.1f us  (x%.2f)\n", decodeMessage,
                decodeMessage / parseMessage);
    std::printf("Order::getTotalPrice                 %8.1f us\n", total);
    // Reads the sum one last time, so the collected results have a use in the exit code.
    return sink == 0xFFFFFFFF ? 1 : 0;
}
