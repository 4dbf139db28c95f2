/*
 * Checks where a text comes from and which packaged assets count as present. A text is looked up
 * in the overrides of the build configuration, then in the translation table, then among the
 * built-in defaults; the tests take these layers one by one, down to the parser of the table file.
 * The asset tests write small folders and read the results from the service and the log. Services
 * live in a registry shared by the process, so a fixture has to exist before sl() is used.
 */
#include <QtTest>

#include "app/libs/orvane_core/translate/app_translates.h"
#include "branding_fixture.h"
#include "support/utils/packaged_assets.h"

class TestTranslatesAssets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The program's registry for rules that read a service, tables included; a test with a
    // fixture of its own wires it again, and a fresh one follows every test.
    void initTestCase() { m_services = std::make_unique<TestServices>(); }
    void cleanup() {
        // The old services have to be gone before the new ones are built. A plain assignment would
        // create the new set first and then destroy the old one, after the registry had been
        // filled again.
        m_services.reset();
        m_services = std::make_unique<TestServices>();
        PackagedAssets::setRoot({});
    }

    void keysAndDefaults() {
        // Adding or removing a key changes this number, and a key added at the end also changes
        // the name checked below.
        QCOMPARE(AppTranslatesKeys::count, 46);
        QCOMPARE(keyName(AppTranslates::errorUnknown), QStringLiteral("errorUnknown"));
        // The line separator, the line feed and the no-break space are part of the texts and are
        // compared exactly, so an ordinary space in their place fails.
        QCOMPARE(defaultText(AppTranslates::dialogConnectTitle),
                 QStringLiteral("Подключить\u2028терминал"));
        QCOMPARE(defaultText(AppTranslates::connectSuccessTitle),
                 QStringLiteral("Вы подключены\nк\u00A0терминалу"));
        QCOMPARE(keyName(AppTranslatesKeys::all().back()),
                 QStringLiteral("dialogPaymentSuccessMessageClientName"));
    }

    // 0, 1 and 2 have forms of their own. Beyond them the last digits decide: 22 ends in 2 but is
    // "few", not "two", and 111 and 112 are "many" although they end in 1 and 2, because 11 to 14
    // are exceptions.
    void plural_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("form");
        QTest::newRow("0") << 0 << "zero";
        QTest::newRow("1") << 1 << "one";
        QTest::newRow("2") << 2 << "two";
        QTest::newRow("3") << 3 << "few";
        QTest::newRow("4") << 4 << "few";
        // The range takes in 11 to 14, where going by the last digit alone would give the wrong
        // form.
        for (int n = 5; n <= 20; ++n) QTest::addRow("%d", n) << n << "many";
        QTest::newRow("21") << 21 << "one";
        QTest::newRow("22") << 22 << "few";
        QTest::newRow("24") << 24 << "few";
        QTest::newRow("111") << 111 << "many";
        QTest::newRow("112") << 112 << "many";
    }
    void plural() {
        QFETCH(int, count);
        QFETCH(QString, form);
        // The leading :: is needed because the test method of the same name hides the free
        // function.
        QCOMPARE(
            ::plural(count, u"zero"_qs, u"one"_qs, u"two"_qs, u"few"_qs, u"many"_qs, u"other"_qs),
            form);
    }

    // Three words serve all the forms: 0 shares its word with 5, and 2 shares its word with 24.
    void pluralBonusDefaults() {
        QCOMPARE(pluralBonus(0), QStringLiteral("Баллов"));
        QCOMPARE(pluralBonus(1), QStringLiteral("Балл"));
        QCOMPARE(pluralBonus(2), QStringLiteral("Балла"));
        QCOMPARE(pluralBonus(5), QStringLiteral("Баллов"));
        QCOMPARE(pluralBonus(21), QStringLiteral("Балл"));
        QCOMPARE(pluralBonus(24), QStringLiteral("Балла"));
    }

    void resolutionOrder_data() {
        QTest::addColumn<QString>("textsModel");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text override") << "{\"orderTitle\": \"Чек\"}"
                                       << "Чек";
        QTest::newRow("ru override") << "{\"orderTitle\": {\"ru\": \"Чек\", \"en\": \"Bill\"}}"
                                     << "Чек";
        // The language here is Russian, so an override with English text alone is no use and the
        // search goes on to the table.
        QTest::newRow("only en: table") << "{\"orderTitle\": {\"en\": \"Bill\"}}"
                                        << "Из таблицы";
        // An empty override does not blank the text; it counts as not given.
        QTest::newRow("empty text: table") << "{\"orderTitle\": \"\"}"
                                           << "Из таблицы";
        QTest::newRow("none: table") << "{}"
                                     << "Из таблицы";
    }
    void resolutionOrder() {
        QFETCH(QString, textsModel);
        QFETCH(QString, expected);
        BrandingServices s;
        // The entry is put straight into the map and init() is not called, so the table holds
        // nothing else. That is why orderSummaryTotal below falls through to its built-in text.
        sl<Translate>()->translates.insert(QStringLiteral("orderTitle"),
                                           QStringLiteral("Из таблицы"));
        // Kept in a variable because install() receives a pointer into it.
        const std::string json = "{\"texts_model\": " + textsModel.toStdString() + "}";
        s.install(json.c_str());
        QCOMPARE(toString(AppTranslates::orderTitle), expected);
        QCOMPARE(toString(AppTranslates::orderSummaryTotal), QStringLiteral("Итого"));
    }

    // Capitals are the default: a missing "caps" acts like true, and they are switched off by
    // false or by the word "no".
    void capitals_data() {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("expected");
        QTest::newRow("caps absent") << "{}"
                                     << "ИТОГО";
        QTest::newRow("caps true") << "{\"caps\": true}"
                                   << "ИТОГО";
        QTest::newRow("caps no") << "{\"caps\": \"no\"}"
                                 << "Итого";
        QTest::newRow("caps false") << "{\"caps\": false}"
                                    << "Итого";
    }
    void capitals() {
        QFETCH(QString, design);
        QFETCH(QString, expected);
        BrandingServices s;
        const std::string json = "{\"general_config\": {\"config\": " + design.toStdString() + "}}";
        s.install(json.c_str());
        QCOMPARE(toUpperCaseIfDefault(AppTranslates::orderSummaryTotal), expected);
        // The same rule has to hold for a plain string as for a key.
        QCOMPARE(UpperCaseExtension::toUpperCaseIfDefault(QStringLiteral("Итого")), expected);
    }

    void translationFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("ru");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("error");
        QTest::newRow("basic") << QByteArray("Ключ\tru\ten\norderTitle\tЗаказ\tOrder\n")
                               << "orderTitle"
                               << "Заказ" << 1 << "";
        // The header cell "RU " still names the "ru" column, and the carriage return must not end
        // up in the text.
        QTest::newRow("CR LF") << QByteArray("Ключ\tRU \r\norderTitle\tЗаказ\r\n") << "orderTitle"
                               << "Заказ" << 1 << "";
        // The file holds a backslash followed by the letter n, which the parser turns into a real
        // line break.
        QTest::newRow("backslash n") << QByteArray("Ключ\tru\nx\tдве\\nстроки\n") << "x"
                                     << "две\nстроки" << 1 << "";
        // Lines with a blank key are dropped without an error, so they can be used as spacing.
        QTest::newRow("blank key skipped") << QByteArray("Ключ\tru\n   \tничего\n\n") << ""
                                           << "" << 0 << "";
        QTest::newRow("blanks removed from key")
            << QByteArray("Ключ\tru\norder Title \tЗаказ\n") << "orderTitle"
            << "Заказ" << 1 << "";
        // "ru" is the third column and the row ends after the second. The row is kept with an
        // empty Russian text.
        QTest::newRow("fewer cells")
            << QByteArray("Ключ\ten\tru\norderTitle\tOrder\n") << "orderTitle"
            << "" << 1 << "";
        // A header may appear again and moves the columns for the rows after it: "ru" goes from
        // the second cell to the third, so b gives "Б". Rows read earlier are kept, which makes
        // two.
        QTest::newRow("later header wins")
            << QByteArray("Ключ\tru\na\tА\nКлюч\ten\tru\nb\tB\tБ\n") << "b"
            << "Б" << 2 << "";
        // Before a header the columns are unknown, so the line is quoted in the error and adds no
        // row. Parsing goes on after it.
        QTest::newRow("text before header") << QByteArray("orderTitle\tЗаказ\nКлюч\tru\n") << ""
                                            << "" << 0 << "Неверный формат [orderTitle\tЗаказ]\n";
    }
    void translationFile() {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, ru);
        QFETCH(int, rows);
        QFETCH(QString, error);
        const auto result = TranslatorService::parse(file);
        QCOMPARE(int(result.rows.size()), rows);
        QCOMPARE(result.error, error);
        // Rows of data without a key expect no result row, so there is nothing to look up.
        if (!key.isEmpty()) {
            const auto it = std::find_if(result.rows.begin(), result.rows.end(),
                                         [&](const auto& r) { return r.key == key; });
            QVERIFY(it != result.rows.end());
            QCOMPARE(it->texts.value(QStringLiteral("ru")), ru);
        }
    }

    void notUtf8Fails() {
        // The bytes FF and FE cannot occur in UTF-8. Such a file is refused with an exception,
        // whereas a misplaced line is merely noted in the error text.
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 TranslatorService::parse(QByteArray("Ключ\tru\nx\t\xff\xfe\n")));
    }

    void translateInitFromPackagedFile() {
        QTemporaryDir dir;
        // The key is listed twice: the later line wins, and the repetition is not reported as a
        // problem.
        writeTestFile(dir.path() + QStringLiteral("/assets/translate.txt"),
                      "Ключ\tru\norderTitle\tЧек\norderTitle\tСчёт\n");
        PackagedAssets::setRoot(dir.path());
        BrandingServices s;
        QCoro::waitFor(sl<Translate>()->init());
        QCOMPARE(*sl<Translate>()->getTranslate(QStringLiteral("orderTitle")),
                 QStringLiteral("Счёт"));
        QVERIFY(sl<Translate>()->problems().isEmpty());
    }

    // The shipped Russian texts and the built-in defaults have to be identical, so a change to one
    // needs the same change to the other.
    void theShippedTableCoversEveryKey() {
        BrandingServices s;
        QCoro::waitFor(sl<Translate>()->init());
        QVERIFY2(sl<Translate>()->problems().isEmpty(), qPrintable(sl<Translate>()->problems()));
        for (auto key : AppTranslatesKeys::all()) {
            QCOMPARE(*sl<Translate>()->getTranslate(keyName(key)), defaultText(key));
        }
    }

    void assetExists() {
        QTemporaryDir dir;
        // "gone" is listed but has no file, and pre.svg has a file but is not listed, so the two
        // ways to be absent from a correct list are both covered.
        writeTestFile(
            dir.path() + QStringLiteral("/assets/build_assets.json"),
            "{\"stub\": \"assets/images/stub.svg\", \"gone\": \"assets/images/gone.svg\"}");
        writeTestFile(dir.path() + QStringLiteral("/assets/images/stub.svg"), "<svg/>");
        writeTestFile(dir.path() + QStringLiteral("/assets/images/pre.svg"), "<svg/>");
        writeTestFile(dir.path() + QStringLiteral("/assets/FontManifest.json"), "[]");
        PackagedAssets::setRoot(dir.path());
        BrandingServices s;
        s.install(
            "{\"general_config\": {\"config\": {\"preloader_file\": \"https:/"
            "/cdn/x/pre.svg\"}}}");
        auto assets = sl<ServiceAssets>();
        QCoro::waitFor(assets->init());
        QVERIFY(assets->isAssetExists(QStringLiteral("stub")));
        QVERIFY(assets->isAssetExists(QStringLiteral("assets/images/stub.svg")));
        QVERIFY(!assets->isAssetExists(QStringLiteral("gone")));
        // Known through preloader_file: the last part of that address is the name of the packaged
        // picture.
        QVERIFY(assets->isAssetExists(QStringLiteral("assets/images/pre.svg")));
        QVERIFY(!assets->isAssetExists(QStringLiteral("unknown")));
        QVERIFY(
            s.logContains(QStringLiteral("Ошибка при загрузке файла: assets/images/gone.svg. Файл "
                                         "не существует или недоступен.")));
        // A second init() returns early and logs that it did, so repeated calls at start do no
        // harm.
        QCoro::waitFor(assets->init());
        QVERIFY(s.logContains(QStringLiteral("Skip - already init")));
    }

    void brokenAssetListIsLoggedAndStartGoesOn() {
        QTemporaryDir dir;
        // Valid JSON of the wrong kind, an array where an object is expected. init() has to log
        // the failure and return normally, leaving the asset list empty.
        writeTestFile(dir.path() + QStringLiteral("/assets/build_assets.json"),
                      "[\"not\", \"an\", \"object\"]");
        writeTestFile(dir.path() + QStringLiteral("/assets/FontManifest.json"), "[]");
        PackagedAssets::setRoot(dir.path());
        BrandingServices s;
        s.install("{}");
        QCoro::waitFor(sl<ServiceAssets>()->init());
        QVERIFY(s.logContains(QStringLiteral("Failed load assets")));
        QVERIFY(sl<ServiceAssets>()->assets.empty());
    }

private:
    // Owns the registry used by tests without a fixture of their own, and is rebuilt after each
    // test.
    std::unique_ptr<TestServices> m_services;

private Q_SLOTS:
    // The cleanup() of the last test has just built a fresh set of services, which is released
    // here.
    void cleanupTestCase() { m_services.reset(); }
};

QTEST_GUILESS_MAIN(TestTranslatesAssets)
#include "test_translates_assets.moc"
