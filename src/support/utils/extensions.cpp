/*
 * Turns a loosely typed value into true, false or nothing, so a caller can tell an unreadable
 * value from a real false.
 */
#include "support/utils/extensions.h"

std::optional<bool> asBool(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::QString: {
            const QString t = value.toString().toLower();
            if (t == u"true" || t == u"1" || t == u"yes" || t == u"on") return true;
            if (t == u"false" || t == u"0" || t == u"no" || t == u"off") return false;
            return std::nullopt;
        }
        default:
            break;
    }
    bool ok = false;
    // Numbers must match exactly: 1 gives true, 0 gives false, 2 or 0.5 gives none.
    const double d = value.toDouble(&ok);
    if (ok && d == 1.0) return true;
    if (ok && d == 0.0) return false;
    return std::nullopt;
}
