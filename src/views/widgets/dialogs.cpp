/*
 * Shows QML content in frames on a dialog layer and ties each dialog to a route of ToolsNavigator.
 * openEntry() builds the frame and the content, lists the entry and pushes the route, handing
 * takeOff() to the navigator as the callback. closeEntry() pops the route, and takeOff() drops the
 * entry and tells the frame to close. The result travels through the route: C++ callers await it
 * in a coroutine, QML callers get a Promise. A layer has to be attached before a dialog can open.
 */
#include "views/widgets/dialogs.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"

namespace {
// Carries a C++ callback to a QML signal of the content.
class SignalRelay : public QObject {
    Q_OBJECT
public:
    SignalRelay(std::function<void()> callback, QObject* parent)
        : QObject(parent), m_callback(std::move(callback)) {}
public Q_SLOTS:
    void fire() {
        if (m_callback) m_callback();
    }

private:
    std::function<void()> m_callback;
};

// JS null and undefined both mean "closed without a value".
QVariant normalized(const QVariant& value) {
    // A JS null can come as a QVariant of type Nullptr or still wrapped in a QJSValue, so both
    // forms are tested. Values such as 0, false or an empty string are results and are kept.
    if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr) return {};
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        const auto js = value.value<QJSValue>();
        if (js.isUndefined() || js.isNull()) return {};
        return js.toVariant();
    }
    return value;
}
}  // namespace

// One open dialog. It is shared because a running close or a waiting coroutine can still need it
// after it has left m_entries; the frame is a guarded pointer, as the layer may delete it first.
struct Dialogs::Entry {
    int id = 0;
    QString name;
    bool isCancelable = true;
    QPointer<QQuickItem> frame;
    RouteHandle route;
};

namespace {
// Throws instead of returning null, so openEntry() stops before it builds a frame or content.
std::shared_ptr<ToolsNavigator> navigator() {
    // Dialogs is a QML singleton: it outlives the registry at exit and in a restart, as do the
    // look-ups below.
    auto& r = ServiceRegistry::instance();
    if (!r.isRegistered<ToolsNavigator>())
        throw DialogHostError(QStringLiteral("Нет навигатора для диалогов"));
    return r.get<ToolsNavigator>();
}
}  // namespace

// A Promise gives its resolve function only to its executor, so a small script stores it and
// returns both: element 0 goes to QML, element 1 stays here. An open route resolves the promise
// when it is popped; a null or closed one resolves it at once, so the caller does not wait
// forever. Without an engine the result is undefined.
QJSValue routePromise(QJSEngine* engine, const RouteHandle& route) {
    if (!engine) return {};
    const QJSValue factory =
        engine->evaluate(QStringLiteral("(function () { var r; var p = new Promise(function (res) "
                                        "{ r = res; }); return [p, r]; })"));
    const QJSValue pair = factory.call();
    QJSValue resolve = pair.property(1);
    if (!route || !route->isOpen()) {
        resolve.call({route ? engine->toScriptValue(route->result()) : QJSValue()});
    } else {
        // The route may be popped after the engine is destroyed, and converting the result needs a
        // live engine.
        QPointer<QJSEngine> alive = engine;
        route->onPopped([alive, resolve](const QVariant& result) mutable {
            if (alive && resolve.isCallable()) resolve.call({alive->toScriptValue(result)});
        });
    }
    return pair.property(0);
}

Dialogs* Dialogs::instance() {
    static Dialogs* dialogs = [] {
        auto* d = new Dialogs();
        if (QCoreApplication::instance()) d->setParent(QCoreApplication::instance());
        return d;
    }();
    return dialogs;
}

Dialogs* Dialogs::create(QQmlEngine*, QJSEngine*) {
    Dialogs* d = instance();
    QQmlEngine::setObjectOwnership(d, QQmlEngine::CppOwnership);
    return d;
}

QStringList Dialogs::openNames() const {
    QStringList names;
    for (const auto& e : m_entries) names << e->name;
    return names;
}

void Dialogs::attachLayer(QQuickItem* layer) {
    // Attaching the current layer again returns early, so its destroyed signal is not connected a
    // second time.
    if (!layer || layer == m_layer) return;
    if (m_layer) logW(QStringLiteral("второй слой диалогов заменяет первый"));
    m_layer = layer;
    connect(layer, &QObject::destroyed, this, [this, layer] { detachLayer(layer); });
    Q_EMIT layerChanged();
}

void Dialogs::detachLayer(QQuickItem* layer) {
    // Also reached from destroyed, when the guarded m_layer has already turned null, so a null
    // m_layer passes this check. A layer that was replaced earlier does not match the current one
    // and is ignored. The argument is only compared, never followed, since the object may be half
    // destroyed.
    if (layer != m_layer && !m_layer.isNull()) return;
    // After an explicit detach the later destroyed signal ends here, and the change signals are
    // not sent twice.
    if (m_layer.isNull() && m_entries.empty()) return;
    // Cleared before the entries are closed, so a waiter that resumes and tries to open another
    // dialog gets an error and not a frame on the departing layer.
    m_layer = nullptr;
    // The window is going: whoever waits gets "no value", the frames go with the layer.
    const auto entries = m_entries;
    // closeEntry() leads to takeOff(), which erases from m_entries, so the loop runs over a copy.
    for (const auto& e : entries) closeEntry(e, {});
    m_entries.clear();
    Q_EMIT openNamesChanged();
    Q_EMIT layerChanged();
}

// Nothing is listed or pushed until the frame and the content both exist, so an exception while
// building them leaves m_entries and the navigator's stack as they were.
std::shared_ptr<Dialogs::Entry> Dialogs::openEntry(const QString& name, const QVariant& content,
                                                   const QVariantMap& props, bool isCancelable,
                                                   std::function<void()> onButtonTap) {
    if (!m_layer) throw DialogHostError(QStringLiteral("Нет слоя диалогов для [%1]").arg(name));
    auto stack = navigator();
    QQmlEngine* engine = qmlEngine(m_layer);
    auto* frameComponent = qvariant_cast<QQmlComponent*>(m_layer->property("frameComponent"));
    if (!engine || !frameComponent)
        throw DialogHostError(QStringLiteral("Слой диалогов не готов для [%1]").arg(name));

    // Content is either a component or is read as a URL. A component made from a URL is owned by
    // this call and dropped on return, while the item created from it stays.
    QQmlComponent* component = qobject_cast<QQmlComponent*>(content.value<QObject*>());
    std::unique_ptr<QQmlComponent> owned;
    if (!component) {
        owned = std::make_unique<QQmlComponent>(engine, content.toUrl());
        component = owned.get();
    }
    // A component that is still loading fails here too, as the item has to be created within this
    // call.
    if (!component->isReady()) {
        throw DialogHostError(
            QStringLiteral("Диалог [%1] не собран: %2").arg(name, component->errorString()));
    }

    auto entry = std::make_shared<Entry>();
    entry->id = ++m_nextId;
    entry->name = name;
    entry->isCancelable = isCancelable;

    QObject* frameObject = frameComponent->createWithInitialProperties(
        {{QStringLiteral("dialogId"), entry->id},
         {QStringLiteral("name"), name},
         {QStringLiteral("isCancelable"), isCancelable}},
        frameComponent->creationContext());
    auto* frame = qobject_cast<QQuickItem*>(frameObject);
    if (!frame) {
        // The component may have made an object that is not a QQuickItem; for null the delete does
        // nothing.
        delete frameObject;
        throw DialogHostError(QStringLiteral("Рамка диалога [%1] не собрана: %2")
                                  .arg(name, frameComponent->errorString()));
    }
    QQmlEngine::setObjectOwnership(frame, QQmlEngine::CppOwnership);
    // setParent() decides the lifetime and setParentItem() the place in the scene, so both are
    // needed.
    frame->setParent(m_layer);
    frame->setParentItem(m_layer);
    // takeOff() does not delete the frame, this signal does, so a frame can stay on screen after
    // its entry is gone. The connection goes by name because finished() is not a member of
    // QQuickItem.
    connect(frame, SIGNAL(finished()), frame, SLOT(deleteLater()));
    entry->frame = frame;

    // In the context the component was declared in: a bound component refuses any other.
    QObject* object = component->createWithInitialProperties(props, component->creationContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        delete frame;
        throw DialogHostError(QStringLiteral("Содержимое диалога [%1] не собрано: %2")
                                  .arg(name, component->errorString()));
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(frame);
    item->setParentItem(frame->property("contentSlot").value<QQuickItem*>());
    if (onButtonTap) {
        // A signal looked up by name needs a slot on a QObject, which a std::function is not. The
        // relay is a child of the content and goes with it.
        auto* relay = new SignalRelay(std::move(onButtonTap), item);
        if (!connect(item, SIGNAL(buttonTapped()), relay, SLOT(fire())))
            logE(QStringLiteral("у содержимого [") + name + QStringLiteral("] нет buttonTapped"));
    }

    // Listed before the push, so takeOff() finds the entry whenever the navigator calls back. The
    // callback holds it weakly and so does not keep a closed dialog's entry alive.
    m_entries.push_back(entry);
    std::weak_ptr<Entry> weak = entry;
    entry->route = stack->pushDialog(name, [this, weak] {
        if (auto e = weak.lock()) takeOff(e);
    });
    logI(QStringLiteral("открыт диалог [") + name + u']');
    Q_EMIT openNamesChanged();
    return entry;
}

// The route is tried first because the result reaches the waiters through it.
void Dialogs::closeEntry(const std::shared_ptr<Entry>& entry, const QVariant& result) {
    auto& r = ServiceRegistry::instance();
    if (entry->route && entry->route->isOpen() && r.isRegistered<ToolsNavigator>() &&
        r.get<ToolsNavigator>()->popRoute(entry->route, normalized(result)))
        return;
    // The navigator it was opened on is gone (a new registry): take the frame off anyway.
    takeOff(entry);
}

// One dialog can come here twice, from the navigator's callback and from closeEntry(); the second
// call finds no entry and does nothing.
void Dialogs::takeOff(const std::shared_ptr<Entry>& entry) {
    const auto it = std::find(m_entries.begin(), m_entries.end(), entry);
    if (it == m_entries.end()) return;
    m_entries.erase(it);
    logI(QStringLiteral("закрыт диалог [") + entry->name + u']');
    if (entry->frame) entry->frame->setProperty("closing", true);
    Q_EMIT openNamesChanged();
}

std::shared_ptr<Dialogs::Entry> Dialogs::entryOf(const RouteHandle& route) const {
    if (!route) return nullptr;
    for (const auto& e : m_entries) {
        if (e->route == route) return e;
    }
    return nullptr;
}

// Parameters are taken by value because a suspended coroutine can outlive the caller's variables.
// An error from openEntry() is kept in the task and reaches whoever awaits it.
QCoro::Task<QVariant> Dialogs::show(QString name, QVariant content, QVariantMap props,
                                    bool isCancelable) {
    auto entry = openEntry(name, content, props, isCancelable);
    co_return co_await ToolsNavigator::completion(entry->route);
}

std::shared_ptr<Dialogs::Entry> Dialogs::openAlertEntry(const QVariantMap& props, bool isCancelable,
                                                        std::function<void()> onButtonTap) {
    // With no layer the component stays empty and openEntry() throws on its first check, so alerts
    // report a missing layer as other dialogs do.
    const QVariant component = m_layer ? m_layer->property("alertComponent") : QVariant();
    return openEntry(QStringLiteral("alert"), component, props, isCancelable,
                     std::move(onButtonTap));
}

QCoro::Task<QVariant> Dialogs::showAlert(AlertParams params, bool isCancelable) {
    const QVariantMap props{{QStringLiteral("title"), params.title},
                            {QStringLiteral("message"), params.message},
                            {QStringLiteral("debugMessage"), params.debugMessage},
                            {QStringLiteral("isError"), params.isError},
                            {QStringLiteral("buttonText"), params.buttonText},
                            {QStringLiteral("secondaryButtonText"), params.secondaryButtonText},
                            {QStringLiteral("buttonTapResult"), params.onButtonTapResult}};
    auto entry = openAlertEntry(props, isCancelable, std::move(params.onButtonTap));
    co_return co_await ToolsNavigator::completion(entry->route);
}

void Dialogs::close(const QVariant& result) {
    auto& r = ServiceRegistry::instance();
    // Looks at the navigator's top route alone: with a page above the last dialog, entryOf() finds
    // nothing and the dialog stays.
    const auto top =
        r.isRegistered<ToolsNavigator>() ? entryOf(r.get<ToolsNavigator>()->top()) : nullptr;
    if (!top) {
        logD(QStringLiteral("нет открытых диалогов"));
        return;
    }
    closeEntry(top, result);
}

void Dialogs::closeOwn(QQuickItem* content, const QVariant& result) {
    // Climbs the visual parents until one is a listed frame, so a button deep in the content
    // closes its own dialog even when another lies above it.
    for (QQuickItem* item = content; item; item = item->parentItem()) {
        for (const auto& e : m_entries) {
            if (e->frame == item) {
                const auto entry = e;  // closing takes it out of the list
                closeEntry(entry, result);
                return;
            }
        }
    }
    logD(QStringLiteral("диалог уже закрыт"));
}

bool Dialogs::backAction() {
    auto& r = ServiceRegistry::instance();
    const auto top =
        r.isRegistered<ToolsNavigator>() ? entryOf(r.get<ToolsNavigator>()->top()) : nullptr;
    if (!top) return false;
    // A dialog that is not cancelable stays open, yet the action counts as used, so the caller
    // does not pop the page below.
    if (top->isCancelable) closeEntry(top, {});
    return true;
}

void Dialogs::dismiss(int dialogId) {
    for (const auto& e : m_entries) {
        if (e->id != dialogId) continue;
        const auto entry = e;  // closing takes it out of the list
        // Closes with true, where backAction() gives an empty value, so a waiter can tell the two
        // apart. An id that is no longer listed is ignored.
        if (entry->isCancelable) closeEntry(entry, true);
        return;
    }
}

QJSValue Dialogs::promiseFor(const std::shared_ptr<Entry>& entry) {
    return routePromise(qmlEngine(m_layer), entry->route);
}

QJSValue Dialogs::open(const QString& name, const QVariant& content, const QVariantMap& props,
                       bool isCancelable) {
    try {
        return promiseFor(openEntry(name, content, props, isCancelable));
    } catch (const AppError& e) {
        logE(QStringLiteral("диалог не открыт"), e);
        // A C++ exception must not travel through the QML engine, so it becomes a JS error that
        // the calling script can catch.
        if (auto* engine = qjsEngine(this)) engine->throwError(e.toString());
        return {};
    }
}

QJSValue Dialogs::alert(const QJSValue& params, bool isCancelable) {
    QVariantMap props;
    for (const char* key :
         {"title", "message", "debugMessage", "buttonText", "secondaryButtonText"}) {
        // Tested before the conversion because toString() would turn a missing text into the word
        // "undefined" and a null into "null".
        const QJSValue v = params.property(QLatin1String(key));
        props.insert(QLatin1String(key), v.isUndefined() || v.isNull() ? QString() : v.toString());
    }
    props.insert(QStringLiteral("isError"), params.property(QStringLiteral("isError")).toBool());
    props.insert(QStringLiteral("buttonTapResult"),
                 normalized(params.property(QStringLiteral("buttonTapResult")).toVariant()));
    // The action stays a JS function and goes to the content as a property, so no C++ callback is
    // passed below and no relay is made.
    const QJSValue action = params.property(QStringLiteral("buttonTapAction"));
    if (action.isCallable())
        props.insert(QStringLiteral("buttonTapAction"), QVariant::fromValue(action));
    try {
        return promiseFor(openAlertEntry(props, isCancelable, nullptr));
    } catch (const AppError& e) {
        logE(QStringLiteral("окно ошибки не открыто"), e);
        if (auto* engine = qjsEngine(this)) engine->throwError(e.toString());
        return {};
    }
}

#include "dialogs.moc"
