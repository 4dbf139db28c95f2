#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <memory>
#include <vector>

#include "support/libs/records/json_serializable_model.h"

// One named value of the data inspector: a text, or a list of child values.
struct DebugValue {
    enum class Kind { simple, list };

    Kind kind = Kind::simple;
    QString name;
    QString value;                                            // simple values only
    std::vector<std::shared_ptr<const DebugValue>> children;  // lists only
    // Matching ignores case: the lower-cased forms are made once.
    QString lowerName;
    QString lowerValue;

    static std::shared_ptr<const DebugValue> simple(const QString& name, const QString& value);
    static std::shared_ptr<const DebugValue> list(
        const QString& name, std::vector<std::shared_ptr<const DebugValue>> children);

    // `search` lower-cased and not empty: a simple value by its name or value, a list by its
    // name or any descendant.
    bool contains(const QString& search) const;
    // The shared text of this value (empty search: everything).
    QString filteredText(const QString& search) const;
};
using DebugValuePtr = std::shared_ptr<const DebugValue>;

struct DebugItem {
    QString name;
    std::vector<DebugValuePtr> values;
};

// A snapshot of named values a screen offers to the data inspector. Credentials never enter
// it in the clear: every secret field is masked while converting, the settings PIN the way
// the PIN entry masks it.
class DebugPayload {
public:
    explicit DebugPayload(QString title = {}) : m_title(std::move(title)) {}

    const QString& title() const { return m_title; }

    // Putting a name again replaces that item in its place.
    void put(const QString& name, const ordered_json& value);
    void put(const QString& name, const JsonSerializableModel& value) { put(name, value.toJson()); }
    void put(const QString& name, const QString& value) {
        put(name, ordered_json(value.toStdString()));
    }
    void put(const QString& name, const char* value) { put(name, QString::fromUtf8(value)); }

    const std::vector<DebugItem>& getItems() const { return m_items; }
    QString toFilteredText(const QString& search) const;

    // A value as the tree shows it, masked.
    static DebugValuePtr convert(const QString& name, const ordered_json& value);

private:
    QString m_title;
    std::vector<DebugItem> m_items;
};

// Hands a payload through QML untouched (an opaque value between C++ calls).
struct DebugPayloadRef {
    std::shared_ptr<const DebugPayload> payload;
};
Q_DECLARE_METATYPE(DebugPayloadRef)

// The technician's screens draw on black in the toolkit's plain colours.
namespace DebugColors {
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor yellow{0xFF, 0xEB, 0x3B};
inline const QColor blue{0x21, 0x96, 0xF3};
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor lightGrey{0xE0, 0xE0, 0xE0};
inline const QColor white{0xFF, 0xFF, 0xFF};
}  // namespace DebugColors

// Rich text of `text` with every case-insensitive occurrence of `search` on a red
// background (and bold when asked); the rest escaped as plain text.
QString debugHighlightHtml(const QString& text, const QString& search, bool bold = false);
