#pragma once

#include <QString>
#include <optional>

#include "app/models/payload.h"

// Keeps the start payload that names the POS terminal this display is paired with.
class ServicePayloads {
public:
    static inline const QString keyPayload = QStringLiteral("ServicePayloads.keyPayload");

    // Keeps and stores the payload, or forgets it and removes the stored one.
    void setData(std::optional<RootPayload> data);
    void clear() { setData(std::nullopt); }

    const std::optional<RootPayload>& payload() const { return m_payload; }

private:
    std::optional<RootPayload> m_payload;
};
