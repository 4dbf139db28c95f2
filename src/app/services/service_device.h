#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The device name sent with connect and subscribe.
class ServiceDevice {
public:
    static inline const QString keyDeviceName = QStringLiteral("ServiceDevice.keyDeviceName");

    void init();
    QCoro::Task<QString> getDeviceName();
    const std::optional<QString>& deviceName() const { return m_deviceName; }

private:
    std::optional<QString> m_deviceName;
};
