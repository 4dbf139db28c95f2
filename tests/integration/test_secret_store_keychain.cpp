// Runs inside a private D-Bus session with gnome-keyring (see
// tests/support/with_secret_service.sh).
#include <QFile>
#include <QUuid>
#include <QtTest>

#include "support/tools/secret_store_keychain.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
const QString kAuthKey = QStringLiteral("ServiceAuth.keyStorageAuthData");

// The keyring outlives a single test, so a name with a random part gives each test an empty area
// of its own. Id128 yields 32 hex digits without braces or hyphens.
QString freshService() {
    return QStringLiteral("guest-screen-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// Returns a store whose load has finished. Being a new object, it knows nothing of values held by
// earlier stores, so what it reads for a service name had been saved in the keyring.
std::shared_ptr<SecretStoreKeychain> loadedStore(TestServices& services, const QString& service) {
    auto store = std::make_shared<SecretStoreKeychain>(service);
    awaitTask(store->load(ToolsStorage::credentialKeys()), &services.scheduler());
    return store;
}
}  // namespace

// Both tests prove persistence the same way: write through one object, flush, then read through
// another built with the same service name.
class TestSecretStoreKeychain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripThroughSecretService() {
        TestServices services;
        const QString service = freshService();
        auto first = loadedStore(services, service);
        QVERIFY2(first->isAvailable(), "the Secret Service of the test session must answer");
        // Nothing is stored under a fresh name yet, so the value found later can only come from
        // the write below.
        QVERIFY(!first->read(kAuthKey));
        first->write(kAuthKey, QStringLiteral("value-1"));
        // Writes are carried out as queued jobs. Without waiting for them, the second store could
        // load before the value has arrived.
        awaitTask(first->flush(), &services.scheduler());

        auto second = loadedStore(services, service);
        QCOMPARE(second->read(kAuthKey).value_or(QString()), QStringLiteral("value-1"));
        // A write followed at once by a removal must end removed: jobs run in order.
        second->write(kAuthKey, QStringLiteral("value-2"));
        second->remove(kAuthKey);
        awaitTask(second->flush(), &services.scheduler());
        // Read by a third store, so the check covers the keyring itself and not just what the
        // second store remembers. Jobs run in the wrong order would leave "value-2" here.
        QVERIFY(!loadedStore(services, service)->read(kAuthKey));
        QVERIFY(!services.logContains(QStringLiteral("credential store unavailable")));
    }

    void storageKeepsCredentialsOutOfPreferences() {
        TestServices services;
        const QString service = freshService();
        const QString prefs = services.dir() + QStringLiteral("/prefs.ini");
        // The fixed "tok-" prefix is what the file and log searches below look for; the random
        // part makes the value unique to this run.
        const QString secret = QStringLiteral(R"({"access_token":"tok-)") +
                               QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(R"("})");
        {
            // The inner scope destroys the first storage and its store before the file is
            // inspected, and the flush at its end makes sure the credential has been saved by
            // then.
            auto store = std::make_shared<SecretStoreKeychain>(service);
            ToolsStorage storage(store, prefs);
            awaitTask(storage.init(), &services.scheduler());
            storage.putString(kAuthKey, secret);
            storage.putString(QStringLiteral("ServicePayloads.keyPayload"),
                              QStringLiteral("plain-payload"));
            QCOMPARE(storage.getString(kAuthKey), secret);
            awaitTask(store->flush(), &services.scheduler());
        }
        QFile file(prefs);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString onDisk = QString::fromUtf8(file.readAll());
        // Finding the ordinary value proves the file was really written, so the missing token in
        // the next check means something.
        QVERIFY(onDisk.contains(QStringLiteral("plain-payload")));
        QVERIFY2(!onDisk.contains(QStringLiteral("tok-")), qPrintable(onDisk));
        QVERIFY(!services.logLines().join(u'\n').contains(QStringLiteral("tok-")));

        // A new store under the same service name plus the same preferences path stands for a
        // restart of the app; the credential must come back from the keyring.
        ToolsStorage reopened(std::make_shared<SecretStoreKeychain>(service), prefs);
        awaitTask(reopened.init(), &services.scheduler());
        QCOMPARE(reopened.getString(kAuthKey), secret);
    }
};

QTEST_GUILESS_MAIN(TestSecretStoreKeychain)
#include "test_secret_store_keychain.moc"
