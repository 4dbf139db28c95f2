#include "views/widgets/dialogs.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include "support/libs/logger/logger.h"
#include "support/utils/completer.h"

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
    if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr) return {};
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        const auto js = value.value<QJSValue>();
        if (js.isUndefined() || js.isNull()) return {};
        return js.toVariant();
    }
    return value;
}
}  // namespace

struct Dialogs::Entry {
    int id = 0;
    QString name;
    bool isCancelable = true;
    QPointer<QQuickItem> frame;
    Completer done;
    QVariant result;
    bool closed = false;
    QJSValue resolve;
    QPointer<QJSEngine> engine;
};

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
    if (!layer || layer == m_layer) return;
    if (m_layer) logW(QStringLiteral("второй слой диалогов заменяет первый"));
    m_layer = layer;
    connect(layer, &QObject::destroyed, this, [this, layer] { detachLayer(layer); });
    Q_EMIT layerChanged();
}

void Dialogs::detachLayer(QQuickItem* layer) {
    if (layer != m_layer && !m_layer.isNull()) return;
    if (m_layer.isNull() && m_entries.empty()) return;
    m_layer = nullptr;
    // The window is going: whoever waits gets "no value", the frames go with the layer.
    auto entries = std::move(m_entries);
    m_entries.clear();
    for (auto& e : entries) {
        e->resolve = QJSValue();
        closeEntry(e, {});
    }
    Q_EMIT openNamesChanged();
    Q_EMIT layerChanged();
}

std::shared_ptr<Dialogs::Entry> Dialogs::openEntry(const QString& name, const QVariant& content,
                                                   const QVariantMap& props, bool isCancelable,
                                                   std::function<void()> onButtonTap) {
    if (!m_layer) throw DialogHostError(QStringLiteral("Нет слоя диалогов для [%1]").arg(name));
    QQmlEngine* engine = qmlEngine(m_layer);
    auto* frameComponent = qvariant_cast<QQmlComponent*>(m_layer->property("frameComponent"));
    if (!engine || !frameComponent)
        throw DialogHostError(QStringLiteral("Слой диалогов не готов для [%1]").arg(name));

    QQmlComponent* component = qobject_cast<QQmlComponent*>(content.value<QObject*>());
    std::unique_ptr<QQmlComponent> owned;
    if (!component) {
        owned = std::make_unique<QQmlComponent>(engine, content.toUrl());
        component = owned.get();
    }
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
         {QStringLiteral("isCancelable"), isCancelable}});
    auto* frame = qobject_cast<QQuickItem*>(frameObject);
    if (!frame) {
        delete frameObject;
        throw DialogHostError(QStringLiteral("Рамка диалога [%1] не собрана: %2")
                                  .arg(name, frameComponent->errorString()));
    }
    QQmlEngine::setObjectOwnership(frame, QQmlEngine::CppOwnership);
    frame->setParent(m_layer);
    frame->setParentItem(m_layer);
    connect(frame, SIGNAL(finished()), frame, SLOT(deleteLater()));
    entry->frame = frame;

    QObject* object = component->createWithInitialProperties(props);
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
        auto* relay = new SignalRelay(std::move(onButtonTap), item);
        if (!connect(item, SIGNAL(buttonTapped()), relay, SLOT(fire())))
            logE(QStringLiteral("у содержимого [") + name + QStringLiteral("] нет buttonTapped"));
    }

    m_entries.push_back(entry);
    logI(QStringLiteral("открыт диалог [") + name + u']');
    Q_EMIT openNamesChanged();
    return entry;
}

void Dialogs::closeEntry(std::shared_ptr<Entry> entry, const QVariant& result) {
    if (entry->closed) return;
    entry->closed = true;
    entry->result = normalized(result);
    const auto it = std::find(m_entries.begin(), m_entries.end(), entry);
    if (it != m_entries.end()) {
        m_entries.erase(it);
        Q_EMIT openNamesChanged();
    }
    logI(QStringLiteral("закрыт диалог [") + entry->name + u']');
    if (entry->frame) entry->frame->setProperty("closing", true);
    // Waiters resume from the event loop, never inside the tap handler that closed it.
    QMetaObject::invokeMethod(
        this,
        [entry] {
            entry->done.complete();
            if (entry->engine && entry->resolve.isCallable()) {
                entry->resolve.call({entry->engine->toScriptValue(entry->result)});
            }
            entry->resolve = QJSValue();
        },
        Qt::QueuedConnection);
}

QCoro::Task<QVariant> Dialogs::awaitEntry(std::shared_ptr<Entry> entry) {
    co_await entry->done;
    co_return entry->result;
}

QCoro::Task<QVariant> Dialogs::show(QString name, QVariant content, QVariantMap props,
                                    bool isCancelable) {
    auto entry = openEntry(name, content, props, isCancelable);
    co_return co_await awaitEntry(std::move(entry));
}

std::shared_ptr<Dialogs::Entry> Dialogs::openAlertEntry(const QVariantMap& props, bool isCancelable,
                                                        std::function<void()> onButtonTap) {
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
    co_return co_await awaitEntry(std::move(entry));
}

void Dialogs::close(const QVariant& result) {
    if (m_entries.empty()) {
        logD(QStringLiteral("нет открытых диалогов"));
        return;
    }
    closeEntry(m_entries.back(), result);
}

bool Dialogs::backAction() {
    if (m_entries.empty()) return false;
    auto top = m_entries.back();
    if (top->isCancelable) closeEntry(top, {});
    return true;
}

void Dialogs::dismiss(int dialogId) {
    for (const auto& e : m_entries) {
        if (e->id != dialogId) continue;
        if (e->isCancelable) closeEntry(e, true);
        return;
    }
}

QJSValue Dialogs::promiseFor(const std::shared_ptr<Entry>& entry) {
    QJSEngine* engine = qmlEngine(m_layer);
    const QJSValue factory =
        engine->evaluate(QStringLiteral("(function () { var r; var p = new Promise(function (res) "
                                        "{ r = res; }); return [p, r]; })"));
    const QJSValue pair = factory.call();
    entry->resolve = pair.property(1);
    entry->engine = engine;
    return pair.property(0);
}

QJSValue Dialogs::open(const QString& name, const QVariant& content, const QVariantMap& props,
                       bool isCancelable) {
    try {
        return promiseFor(openEntry(name, content, props, isCancelable));
    } catch (const AppError& e) {
        logE(QStringLiteral("диалог не открыт"), e);
        if (auto* engine = qjsEngine(this)) engine->throwError(e.toString());
        return {};
    }
}

QJSValue Dialogs::alert(const QJSValue& params, bool isCancelable) {
    QVariantMap props;
    for (const char* key :
         {"title", "message", "debugMessage", "buttonText", "secondaryButtonText"}) {
        const QJSValue v = params.property(QLatin1String(key));
        props.insert(QLatin1String(key), v.isUndefined() || v.isNull() ? QString() : v.toString());
    }
    props.insert(QStringLiteral("isError"), params.property(QStringLiteral("isError")).toBool());
    props.insert(QStringLiteral("buttonTapResult"),
                 normalized(params.property(QStringLiteral("buttonTapResult")).toVariant()));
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
