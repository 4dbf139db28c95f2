#pragma once

#include <QVariant>
#include <optional>

// Lenient boolean reading of stored or configured values; anything unclear gives none.
std::optional<bool> asBool(const QVariant& value);
