// Without any credential store (no D-Bus session at all): the fallback is never silent.
#include <QFile>
#include <QtTest>

#include "support/tools/secret_store_keychain.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
// ToolsStorage treats this key as a credential and hands its value to the secret store instead of
// the preferences file; the first test depends on that routing.
const QString kAuthKey = QStringLiteral("ServiceAuth.keyStorageAuthData");
}

class TestSecretStoreFallback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test, so the unusable bus address is set before a
    // store tries to connect. Otherwise a developer's own desktop session could answer and the
    // fallback would not be exercised.
    void initTestCase() {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/guest-screen-test-bus");
        qunsetenv("DISPLAY");
    }

    void memoryOnlyIsLoggedAndKeepsNothingOnDisk() {
        TestServices services;
        const QString prefs = services.dir() + QStringLiteral("/prefs.ini");
        auto store = std::make_shared<SecretStoreKeychain>(QStringLiteral("guest-screen-test"));
        ToolsStorage storage(store, prefs);
        awaitTask(storage.init(), &services.scheduler());
        QVERIFY(!store->isAvailable());
        QVERIFY(services.logContains(QStringLiteral("[E]")));
        QVERIFY(services.logContains(QStringLiteral("credentials are kept in memory only")));
        storage.putString(kAuthKey, QStringLiteral("tok-memory"));
        QCOMPARE(storage.getString(kAuthKey), QStringLiteral("tok-memory"));
        QFile file(prefs);
        // The preferences file may be absent, but if it exists it must open and must not hold the
        // token. A file that cannot be opened fails the check instead of passing unread.
        QVERIFY(!file.exists() ||
                (file.open(QIODevice::ReadOnly) && !file.readAll().contains("tok-memory")));
    }

    // Plain text needs both the explicit plainFile mode and a path. The warning is expected twice
    // over, on loading and again on writing a credential.
    void plainFileOnlyWhenAllowedAndLoudly() {
        TestServices services;
        const QString plain = services.dir() + QStringLiteral("/credentials-plain.ini");
        auto store = std::make_shared<SecretStoreKeychain>(
            QStringLiteral("guest-screen-test"), SecretStoreKeychain::Fallback::plainFile, plain);
        awaitTask(store->load(ToolsStorage::credentialKeys()), &services.scheduler());
        QVERIFY(services.logContains(QStringLiteral("IN PLAIN TEXT in [") + plain));
        store->write(kAuthKey, QStringLiteral("tok-plain"));
        QVERIFY(services.logContains(
            QStringLiteral("credential [ServiceAuth.keyStorageAuthData] written IN PLAIN TEXT")));

        // A second store object shares no memory with the first, so the token it returns must have
        // come from the file. Nothing flushes the first store in between, so the write has to
        // reach the disk without help.
        auto again = std::make_shared<SecretStoreKeychain>(
            QStringLiteral("guest-screen-test"), SecretStoreKeychain::Fallback::plainFile, plain);
        awaitTask(again->load(ToolsStorage::credentialKeys()), &services.scheduler());
        QCOMPARE(again->read(kAuthKey).value_or(QString()), QStringLiteral("tok-plain"));
    }
};

QTEST_GUILESS_MAIN(TestSecretStoreFallback)
#include "test_secret_store_fallback.moc"
