// The language setting: which column of the translation table the texts come from, the
// fallback to "ru" key by key, and the plural rules of the language.
#include <QtTest>

#include "app/libs/orvane_core/translate/app_translates.h"
#include "branding_fixture.h"
#include "support/utils/packaged_assets.h"
#include "views/texts.h"

namespace {
// The branding services with the texts in `language`, the table read.
struct TextsIn : BrandingServices {
    // Replaces the registered Translate with one for the wanted language and reads the table at
    // once. A test with its own table must therefore call PackagedAssets::setRoot() before it
    // creates this object. The old registration is removed first so that the new one takes its
    // place.
    explicit TextsIn(const QString& language) {
        auto& r = ServiceRegistry::instance();
        r.unregister<Translate>();
        r.registerSingleton<Translate>(std::make_shared<Translate>(language));
        QCoro::waitFor(sl<Translate>()->init());
    }
};
}  // namespace

// Each test creates its own TextsIn or plain settings object, so no language carries over from the
// test before. Where a test sets no asset root, the table that ships with the program is read.
class TestTextLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without this the next test would look for its table in a temporary folder that is already
    // deleted.
    void cleanup() { PackagedAssets::setRoot({}); }

    void columnOfTheLanguageWithFallbackToRu() {
        QTemporaryDir dir;
        writeTestFile(dir.path() + QStringLiteral("/assets/translate.txt"),
                      "Ключ\tru\ten\n"
                      "orderTitle\tЗаказ\tOrder\n"
                      "orderSummaryTotal\tИтого\t\n"  // no English text
                      "alertAccept\tПонятно\n");      // no English cell at all
        PackagedAssets::setRoot(dir.path());
        // The blanks and capitals are deliberate: the setting is trimmed and put in lower case, so
        // " EN " selects the "en" column.
        TextsIn en(QStringLiteral(" EN "));
        QCOMPARE(sl<Translate>()->language, QStringLiteral("en"));
        QCOMPARE(toString(AppTranslates::orderTitle), QStringLiteral("Order"));
        // The fallback works for one key at a time: this text is Russian although the title above
        // came from the English column. An empty cell and a missing cell are treated alike.
        QCOMPARE(toString(AppTranslates::orderSummaryTotal), QStringLiteral("Итого"));
        QCOMPARE(toString(AppTranslates::alertAccept), QStringLiteral("Понятно"));
        // Not in the table: the built-in text.
        QCOMPARE(toString(AppTranslates::alertRepeat), defaultText(AppTranslates::alertRepeat));
        // Gaps in a language column are normal and are not reported as problems.
        QVERIFY(sl<Translate>()->problems().isEmpty());
    }

    void languageWithoutAColumnShowsRuAndSaysSo() {
        QTemporaryDir dir;
        writeTestFile(dir.path() + QStringLiteral("/assets/translate.txt"),
                      "Ключ\tru\ten\norderTitle\tЧек\tBill\n");
        PackagedAssets::setRoot(dir.path());
        TextsIn de(QStringLiteral("de"));
        QCOMPARE(toString(AppTranslates::orderTitle), QStringLiteral("Чек"));
        // A whole column that is missing does count as a problem, unlike a single empty cell. The
        // texts are still shown, in Russian.
        QVERIFY(sl<Translate>()->problems().contains(QStringLiteral("no \"de\" column")));
        QVERIFY(de.logContains(QStringLiteral("is malformed")));
    }

    void emptySettingMeansRu() {
        // An empty name must not reach the column search, where it would match no language.
        QCOMPARE(Translate(QString()).language, QStringLiteral("ru"));
        FakeConfig config;
        QCOMPARE(config.uiLanguage(), QStringLiteral("ru"));
        config.values.insert(QStringLiteral("ui/language"), QStringLiteral("en"));
        QCOMPARE(config.uiLanguage(), QStringLiteral("en"));
    }

    void theShippedTableHasEnglishForEveryKey() {
        TextsIn en(QStringLiteral("en"));
        QVERIFY2(sl<Translate>()->problems().isEmpty(), qPrintable(sl<Translate>()->problems()));
        // Ё and ё lie outside the ranges А-Я and а-я in Unicode, so they are listed separately.
        static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
        for (auto key : AppTranslatesKeys::all()) {
            const QString text = toString(key);
            QVERIFY2(!text.isEmpty() && !cyrillic.match(text).hasMatch(),
                     qPrintable(keyName(key) + QStringLiteral(": ") + text));
            // Placeholders survive the translation.
            QCOMPARE(text.count(QStringLiteral("%s")),
                     defaultText(key).count(QStringLiteral("%s")));
        }
        QCOMPARE(toString(AppTranslates::dialogPaymentTitle), QStringLiteral("Order payment"));
    }

    // What the payment overlay binds to: GS.Texts.keys and the plural word it writes after
    // the points earned.
    void viewTextsFollowTheLanguage() {
        TextsIn en(QStringLiteral("en"));
        Texts* texts = Texts::instance();
        // The Texts object is shared by the process and may still hold the texts of an earlier
        // language, so it is told to read them again after the switch.
        texts->notifyChanged();
        const auto key = [&](const char* name) {
            return texts->keys()->value(QString::fromLatin1(name)).toString();
        };
        QCOMPARE(key("dialogPaymentTitle"), QStringLiteral("Order payment"));
        QCOMPARE(key("dialogPaymentMessage"), QStringLiteral("Please pay for your order"));
        QCOMPARE(key("dialogPaymentSuccessTitle"), QStringLiteral("Order paid"));
        // The view receives the text with its "%s" still in place and fills in the client's name
        // itself, as done here.
        QCOMPARE(key("dialogPaymentSuccessMessageClientName")
                     .replace(QStringLiteral("%s"), QStringLiteral("Anna")),
                 QStringLiteral("Anna, you have earned"));
        QCOMPARE(texts->pluralBonus(150).toLower(), QStringLiteral("points"));
        QCOMPARE(texts->pluralBonus(1).toLower(), QStringLiteral("point"));
        // In Russian 21 takes the singular, so this value tells the English rule from the Russian
        // one.
        QCOMPARE(texts->pluralBonus(21).toLower(), QStringLiteral("points"));
    }

    // Overrides are tried before the table: first the one in the current language, then the
    // Russian one. "Всего" therefore wins over the English text in the table, and the empty
    // English override of alertAccept counts as absent.
    void buildConfigOverridesFollowTheLanguage() {
        TextsIn en(QStringLiteral("en"));
        en.install(R"({"texts_model": {"orderTitle": {"ru": "Чек", "en": "Bill"},
                                       "orderSummaryTotal": {"ru": "Всего"},
                                       "alertAccept": {"ru": "Ясно", "en": ""}}})");
        QCOMPARE(toString(AppTranslates::orderTitle), QStringLiteral("Bill"));
        QCOMPARE(toString(AppTranslates::orderSummaryTotal), QStringLiteral("Всего"));
        QCOMPARE(toString(AppTranslates::alertAccept), QStringLiteral("Ясно"));
    }

    // English uses the singular for 1 alone. Russian goes by the last digits: 21 ends in 1 and
    // takes the singular, 24 ends in 4 and takes the form for a few, 150 ends in 0 and takes the
    // form for many.
    void pluralFollowsTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("word");
        QTest::newRow("en 1") << "en" << 1 << "Point";
        QTest::newRow("en 2") << "en" << 2 << "Points";
        QTest::newRow("en 5") << "en" << 5 << "Points";
        QTest::newRow("en 21") << "en" << 21 << "Points";  // ru says one here
        QTest::newRow("en 150") << "en" << 150 << "Points";
        QTest::newRow("ru 21") << "ru" << 21 << "Балл";
        QTest::newRow("ru 24") << "ru" << 24 << "Балла";
        QTest::newRow("ru 150") << "ru" << 150 << "Баллов";
    }
    void pluralFollowsTheLanguage() {
        QFETCH(QString, language);
        QFETCH(int, count);
        QFETCH(QString, word);
        // Looks unused, but its constructor registers the language that pluralBonus() reads.
        TextsIn texts(language);
        QCOMPARE(pluralBonus(count), word);
    }
};

QTEST_MAIN(TestTextLanguage)
#include "test_text_language.moc"
