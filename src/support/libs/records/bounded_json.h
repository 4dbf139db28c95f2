#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

#include "support/libs/records/json_serializable_model.h"

// The one door for JSON from outside (broker, HTTP, stored preferences, configuration files,
// technicians' input). Depth and length are checked on the raw text before a tree exists, so
// nothing later (copy, mask, log, draw) can be driven into unbounded recursion or memory.
namespace bounded_json {

// Far beyond any real payload; deep enough for every record we read.
constexpr int kMaxDepth = 64;
// A context with a few hundred lines is well under a megabyte.
constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;

// Deepest nesting of arrays and objects in `text`, counted outside strings; stops counting
// once `limit` is passed (returns limit + 1).
int nestingDepth(std::string_view text, int limit = kMaxDepth);

// Parses or throws JsonDecodeError (too deep, too long) or the parser's own error.
ordered_json parse(std::string_view text, int maxDepth = kMaxDepth);
inline ordered_json parse(const QByteArray& bytes, int maxDepth = kMaxDepth) {
    return parse(std::string_view(bytes.constData(), size_t(bytes.size())), maxDepth);
}
inline ordered_json parse(const QString& text, int maxDepth = kMaxDepth) {
    return parse(text.toUtf8(), maxDepth);
}

// The same, with every failure as a discarded value.
ordered_json tryParse(std::string_view text, int maxDepth = kMaxDepth) noexcept;
inline ordered_json tryParse(const QByteArray& bytes, int maxDepth = kMaxDepth) noexcept {
    return tryParse(std::string_view(bytes.constData(), size_t(bytes.size())), maxDepth);
}
inline ordered_json tryParse(const QString& text, int maxDepth = kMaxDepth) noexcept {
    return tryParse(text.toUtf8(), maxDepth);
}

}  // namespace bounded_json
