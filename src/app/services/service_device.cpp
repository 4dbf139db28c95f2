#include "app/services/service_device.h"

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_storage.h"

void ServiceDevice::init() {
    m_deviceName = sl<ToolsStorage>()->getStringNullable(keyDeviceName);
    logI(QStringLiteral("Вызван ") + m_deviceName.value_or(QStringLiteral("null")));
}

QCoro::Task<QString> ServiceDevice::getDeviceName() {
    // The platform lookup on the desktop yields nothing, at once: the stored name or "".
    if (!m_deviceName) m_deviceName = QString();
    co_return *m_deviceName;
}
