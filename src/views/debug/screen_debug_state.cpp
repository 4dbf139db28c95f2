/*
 * Stands between the debug screen and the services that hold its settings: getters ask a service
 * each time, and changes are passed on to it. The constructor listens to design updates and to the
 * debug service and turns both into `changed`, and the destructor takes the listeners off again.
 * Setters run inside `guardEntry` under their own name. `loadConfig` is the one that outlives its
 * call, so it checks that the object still exists before signalling.
 */
#include "views/debug/screen_debug_state.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include "app/libs/orvane_core/models/orvane_events.h"
#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_debug.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/service_auth.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_storage.h"
#include "support/utils/packaged_assets.h"
#include "support/utils/run_detached.h"

namespace {
const QString kDefault = QStringLiteral("Default");

// Used where the result is tested for null; plain `sl` calls here are dereferenced at once.
template <class T>
std::shared_ptr<T> lookup() {
    return sl<T>();
}

void postDesignUpdate() {
    if (auto bus = lookup<ToolsEventBus>()) bus->post(EventDesignUpdate{});
}
}  // namespace

ScreenDebugState::ScreenDebugState(QObject* parent) : QObject(parent) {
    if (auto bus = lookup<ToolsEventBus>()) {
        m_bus = bus;
        // Both callbacks capture `this`, so they must be removed before the object goes; the
        // destructor does that.
        m_designSubscription = bus->subscribe<EventDesignUpdate>(
            [this](const EventDesignUpdate&) { Q_EMIT changed(); });
    }
    if (auto d = lookup<ServiceOrvaneDebug>()) {
        m_debug = d;
        m_listener = d->addListener([this] { Q_EMIT changed(); });
    }
}

ScreenDebugState::~ScreenDebugState() {
    // The services are held weakly and may be gone already, in which case there is nothing left to
    // remove.
    if (auto bus = m_bus.lock(); bus && m_designSubscription)
        bus->unsubscribe(m_designSubscription);
    if (auto d = m_debug.lock()) d->removeListener(m_listener);
}

// Callers use the result without a null check, so the debug service must be registered before any
// of them runs.
std::shared_ptr<ServiceOrvaneDebug> ScreenDebugState::debug() const {
    return sl<ServiceOrvaneDebug>();
}

QStringList ScreenDebugState::presetChips() {
    return {kDefault, QStringLiteral("basic"), QStringLiteral("classic"), QStringLiteral("modern")};
}

QStringList ScreenDebugState::themeChips() {
    return {kDefault, QStringLiteral("light"), QStringLiteral("dark")};
}

QString ScreenDebugState::currentPreset() const {
    auto design = lookup<ServiceOrvaneDesign>();
    // This is the preset in force, "basic" when the configuration names none. `presetChoice` tells
    // what was picked by hand and gives "Default" when nothing was.
    return design ? design->designConfig().preset().value_or(QStringLiteral("basic")) : QString();
}

QString ScreenDebugState::currentTheme() const {
    auto design = lookup<ServiceOrvaneDesign>();
    if (!design) return {};
    return DesignSwitch::isDark() ? QStringLiteral("dark") : QStringLiteral("light");
}

QString ScreenDebugState::presetChoice() const {
    auto design = lookup<ServiceOrvaneDesign>();
    return design ? design->presetChoice().value_or(kDefault) : kDefault;
}

QString ScreenDebugState::themeChoice() const {
    auto design = lookup<ServiceOrvaneDesign>();
    return design ? design->colorThemeChoice().value_or(kDefault) : kDefault;
}

bool ScreenDebugState::useDefaultConfig() const {
    return debug()->isUseDefaultConfig();
}

QString ScreenDebugState::storedConfigUrl() const {
    return sl<ToolsStorage>()->getString(ServiceOrvaneBuildConfig::keyDebugUrl);
}

namespace {
// Where a request to `url` would go, as the fetch upgrades it.
QString origin(const QString& url) {
    // Only host and port count; path and query are dropped. A host "Alpha" without a port gives
    // "alpha:443". An address without a host gives an empty text, which callers must not take for
    // a match.
    const QUrl u(ServiceOrvaneBuildConfig::secureUrl(url.trimmed()));
    if (!u.isValid() || u.host().isEmpty()) return {};
    return u.host().toLower() + u':' + QString::number(u.port(443));
}
}  // namespace

QString ScreenDebugState::keyOnFileFor(const QString& url) {
    const QString target = origin(url);
    // Without this return an unreadable address would equal the empty origin of an unset stored
    // address, and a stored key would be given out for it.
    if (target.isEmpty()) return {};
    auto storage = sl<ToolsStorage>();
    const QString storedUrl = storage->getString(ServiceOrvaneBuildConfig::keyDebugUrl);
    const QString storedKey = storage->getString(ServiceOrvaneBuildConfig::keyDebugSecret);
    // The stored key is tried before the configured one, and each is returned only for its own
    // host and port.
    if (!storedKey.isEmpty() && origin(storedUrl) == target) return storedKey;
    auto config = lookup<Config>();
    if (config && origin(config->configEndpoint()) == target) return config->configKey();
    return {};
}

bool ScreenDebugState::canUseBuiltInConfig() const {
    auto config = lookup<ServiceOrvaneBuildConfig>();
    if (!config || !config->isDevMode()) return false;
    try {
        // The content is not used; the call only shows whether the packaged file can be loaded,
        // and an exception means it cannot.
        PackagedAssets::load(ServiceOrvaneBuildConfig::fileName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ScreenDebugState::slowRequests() const {
    return debug()->isSlowRequests();
}

QString ScreenDebugState::slowRequestsUrl() const {
    return debug()->getSlowRequestsUrl();
}

QString ScreenDebugState::slowRequestsMs() const {
    return debug()->getSlowRequestsMs();
}

bool ScreenDebugState::savedLogsInFile() const {
    return debug()->isSavedLogsInFile();
}

void ScreenDebugState::choosePreset(const QString& chip) {
    guardEntry("ScreenDebugState.choosePreset", [&] {
        // "Default" is a label of the chips, not a preset, so it is passed on as no choice at all.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(
            chip == kDefault ? std::nullopt : std::optional<QString>(chip));
        Q_EMIT changed();
    });
}

void ScreenDebugState::chooseTheme(const QString& chip) {
    guardEntry("ScreenDebugState.chooseTheme", [&] {
        sl<ServiceOrvaneDesign>()->setDesignConfigColor(
            chip == kDefault ? std::nullopt : std::optional<QString>(chip));
        Q_EMIT changed();
    });
}

void ScreenDebugState::setUseDefaultConfig(bool value) {
    guardEntry("ScreenDebugState.setUseDefaultConfig", [&] {
        // Choosing the value already set ends here, without a design update or a signal.
        if (value == debug()->isUseDefaultConfig()) return;
        // The flag changes before the design service and the listeners are told, so that anyone
        // who reads it in response finds the new value.
        debug()->setUseDefaultConfig(value);
        sl<ServiceOrvaneDesign>()->onBuildConfigUpdate();
        postDesignUpdate();
        Q_EMIT changed();
    });
}

void ScreenDebugState::loadConfig(const QString& url, const QString& typedSecret) {
    // A typed key is used for whatever address was entered; only an empty one falls back to the
    // key on file.
    const QString secret = typedSecret.isEmpty() ? keyOnFileFor(url) : typedSecret;
    if (secret.isEmpty()) {
        // The key on file belongs to its own host; it is not handed to whatever address the
        // field holds.
        logE(QStringLiteral("Ключ конфигурации не отправлен: адрес на другом хосте host[") +
             QUrl(ServiceOrvaneBuildConfig::secureUrl(url.trimmed())).host() + u']');
        if (auto flushbar = lookup<ToolsFlushbar>()) flushbar->showError(messageKeyNeeded);
        return;
    }
    // The screen may be closed while the request runs. The weak pointer tells whether `self` still
    // exists without keeping it alive.
    std::weak_ptr<const bool> alive = m_alive;
    // The lambda captures nothing and takes all it needs as parameters: these are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    runDetached([](QString url, QString secret, std::weak_ptr<const bool> alive,
                   ScreenDebugState* self) -> QCoro::Task<void> {
        const bool ok = co_await sl<ServiceOrvaneBuildConfig>()->switchToDevelopment(url, secret);
        if (auto flushbar = lookup<ToolsFlushbar>()) {
            if (ok) {
                flushbar->showMessage(messageConfigUpdated);
            } else {
                flushbar->showError(messageConfigFailed);
            }
        }
        // Signalled after success and failure alike, but only while the object lives; the messages
        // above do not touch it and appear either way.
        if (alive.lock()) Q_EMIT self->changed();
    }(url, secret, alive, this));
}

void ScreenDebugState::useBuiltInConfig() {
    guardEntry("ScreenDebugState.useBuiltInConfig", [&] {
        sl<ServiceOrvaneBuildConfig>()->returnToPackaged();
        // Both signals go out before closing starts, so the screen can still clear its fields.
        Q_EMIT configFieldsCleared();
        Q_EMIT changed();
        // A `closeApplication` that is set replaces quitting the event loop.
        if (closeApplication) {
            closeApplication();
        } else {
            // After this turn of the loop, so the packaged configuration is on its way.
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
    });
}

void ScreenDebugState::setSlowRequests(bool value) {
    guardEntry("ScreenDebugState.setSlowRequests", [&] { debug()->setSlowRequests(value); });
}

void ScreenDebugState::setSlowRequestsUrl(const QString& text) {
    guardEntry("ScreenDebugState.setSlowRequestsUrl", [&] { debug()->setSlowRequestsUrl(text); });
}

// The delay is passed on as typed; nothing here checks that it is a number.
void ScreenDebugState::setSlowRequestsMs(const QString& text) {
    guardEntry("ScreenDebugState.setSlowRequestsMs", [&] { debug()->setSlowRequestsMs(text); });
}

void ScreenDebugState::switchSavedLogsInFile() {
    // This flips the current state and takes no value, so the new one has to be read from
    // `savedLogsInFile`.
    guardEntry("ScreenDebugState.switchSavedLogsInFile", [&] { debug()->switchSavedLogsInFile(); });
}

void ScreenDebugState::resetApp() {
    guardEntry("ScreenDebugState.resetApp", [&] { sl<ServiceAuth>()->clearApp(); });
}
