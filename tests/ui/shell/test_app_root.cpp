// The program's one root, started as `main` starts it against the stand-in back end: every
// service it wires resolves, and a registration left out stops the start with its name.
#include <cxxabi.h>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app/app.h"
#include "app/wired_services.h"
#include "backend_stub.h"
#include "test_support.h"

Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
template <class T>
QString nameOf() {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : typeid(T).name());
    std::free(name);
    return result;
}

// Looks every wired type up once, as the program would; the failures, by type.
template <class... Ts>
QStringList resolveEach(ServiceList<Ts...>) {
    QStringList failures;
    const auto resolve = [&failures]<class T>() {
        try {
            if constexpr (std::is_same_v<T, UtilsTimer>)
                (void)ServiceRegistry::instance().get<UtilsTimer, Millis, UtilsTimer::Callback>(
                    Millis(1000), UtilsTimer::Callback([](UtilsTimer&) {}));
            else if (!ServiceRegistry::instance().get<T>())
                failures << nameOf<T>() + QStringLiteral(": null");
        } catch (const AppError& e) {
            failures << nameOf<T>() + QStringLiteral(": ") + e.toString();
        } catch (const std::exception& e) {
            failures << nameOf<T>() + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    };
    (resolve.template operator()<Ts>(), ...);
    return failures;
}

// Takes each wired type out of a fresh wiring in turn and starts; what did not fail by name.
template <class... Ts>
QStringList startWithoutEach(ServiceList<Ts...>) {
    QStringList wrong;
    const auto without = [&wrong]<class T>() {
        TestServices services;
        ServiceRegistry::instance().unregister<T>();
        try {
            awaitTask(App::init(), &services.scheduler());
            wrong << nameOf<T>() + QStringLiteral(": the start went on without it");
        } catch (const ServiceNotRegisteredError& e) {
            if (!e.toString().contains(nameOf<T>()))
                wrong << nameOf<T>() + QStringLiteral(": named otherwise: ") + e.toString();
        }
    };
    (without.template operator()<Ts>(), ...);
    return wrong;
}
}  // namespace

class TestAppRoot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsAsMainDoesAndEveryServiceResolves() {
        BackendStub stub;
        TestServices services(TestConfig::forStub(stub));
        awaitTask(App::start(services.config(), {}, services.overrides()), &services.scheduler(),
                  30000, 10);
        QQmlApplicationEngine* engine = App::engine();
        QVERIFY(!engine->rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().constLast());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        // The picture providers the screens ask for are on the engine the root built.
        QVERIFY(engine->imageProvider(QStringLiteral("dish")));
        QVERIFY(engine->imageProvider(BaseCacheManager::providerId));

        const QStringList failures = resolveEach(WiredServices{});
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QVERIFY(!services.logContains(QStringLiteral("Invalid image provider")));
        QVERIFY(!services.logContains(QStringLiteral("is not registered")));
    }

    void aMissingRegistrationStopsTheStartWithItsName() {
        const QStringList wrong = startWithoutEach(WiredServices{});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }
};

QTEST_MAIN(TestAppRoot)
#include "test_app_root.moc"
