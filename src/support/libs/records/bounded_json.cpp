/*
 * Refuses JSON text that is too long or too deeply nested before nlohmann builds a tree from it.
 * Both parsers test the byte length first and scan the brackets second, so the scan never covers
 * more than kMaxBytes. One reports a refusal by exception, the other by a discarded value.
 */
#include "support/libs/records/bounded_json.h"

#include "support/libs/records/json_reader.h"

namespace bounded_json {

int nestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skipping the escaped character keeps \" from ending the string, so a bracket after
            // it still counts as text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    // With a limit of 2, "[[[[" returns 3 at the third bracket.
                    if (deepest > limit) return deepest;
                }
                break;
            case ']':
            case '}':
                // Stray closers must not take depth below zero, or "]][[" would count as 0 deep
                // instead of 2.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

ordered_json parse(std::string_view text, int maxDepth) {
    if (qsizetype(text.size()) > kMaxBytes) {
        throw JsonDecodeError(
            QString(),
            QStringLiteral("JSON text longer than %1 bytes (%2)").arg(kMaxBytes).arg(text.size()));
    }
    if (nestingDepth(text, maxDepth) > maxDepth) {
        throw JsonDecodeError(QString(),
                              QStringLiteral("JSON nested deeper than %1 levels").arg(maxDepth));
    }
    return ordered_json::parse(text.begin(), text.end());
}

ordered_json tryParse(std::string_view text, int maxDepth) noexcept {
    try {
        if (qsizetype(text.size()) > kMaxBytes || nestingDepth(text, maxDepth) > maxDepth)
            return ordered_json(ordered_json::value_t::discarded);
        return ordered_json::parse(text.begin(), text.end(), nullptr, false);
    } catch (...) {
        // Out of memory and the like: as unreadable as a syntax error.
        return ordered_json(ordered_json::value_t::discarded);
    }
}

}  // namespace bounded_json
