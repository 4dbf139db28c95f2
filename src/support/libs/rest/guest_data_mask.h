#pragma once

#include <QString>

#include "support/libs/records/json_serializable_model.h"

// The guest's personal data as logs, pushed logs, error reports and shared debug texts write
// it: phone and card numbers keep their last four digits, surnames their initial. The guest
// panel on glass draws the data itself and never passes through here.
namespace GuestDataMask {
enum class Kind { none, number, surname };

// What a JSON key or a label names: "phoneNumber", "card_number", "surname", "lastName".
Kind kindOf(const QString& key);
// "+7 912 345-67-89" -> "***6789"; "Иванова" -> "И.".
QString maskValue(Kind kind, const QString& value);
// A JSON value with every guest field masked, JSON texts inside texts included. Walks the
// tree with its own stack: outside data of any depth cannot exhaust the call stack.
ordered_json maskJson(ordered_json value);
// A log line or any text: `"key": value` pairs (plain or escaped inside another JSON text),
// `key=value` and `key[value]` of guest fields masked; everything else left as it is.
QString maskText(const QString& text);
}  // namespace GuestDataMask
