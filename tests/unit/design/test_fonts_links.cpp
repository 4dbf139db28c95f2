/*
 * Checks how branding fonts and links are resolved: link joining, collecting the font families a
 * configuration names, and finding a file for each family. The font tests lay out temporary asset
 * and document folders, point PackagedAssets at the first, run the loader, then read the outcome
 * from the log and from QFont's substitution table. The asset root has to be set before the loader
 * runs. That root and the substitutions are shared by the whole process; cleanup() resets the root
 * alone.
 */
#include <QFontDatabase>
#include <QFontMetrics>
#include <QtTest>

#include "app/libs/orvane_core/tools/fonts_loader.h"
#include "app/libs/orvane_core/tools/tools_links.h"
#include "branding_fixture.h"
#include "support/utils/packaged_assets.h"

namespace {
// Each test font is a copy of this one file under another name, so a family that resolves to
// DejaVu Sans proves that the copy was loaded.
const QString systemFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// QFile::copy() does not overwrite, hence the removal first. A failed QVERIFY leaves this helper
// and not the test that called it, which runs on with the failure recorded.
void copyFont(const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    QVERIFY(QFile::copy(systemFont, to));
}

// QCoro's waitFor does not come back from a task that fails before it suspends.
QCoro::Task<bool> fails(QCoro::Task<void> task) {
    try {
        // A task can be moved but not copied. Errors other than AppError pass through to the
        // caller.
        co_await std::move(task);
    } catch (const AppError&) {
        co_return true;
    }
    co_return false;
}

// Puts each family under its own text style, so a repeated family stays in the configuration
// twice. There are four style keys, so pass at most four families.
BuildConfig configNaming(const QStringList& families) {
    ordered_json basic = ordered_json::object();
    const char* keys[] = {"small", "small_2", "medium", "name"};
    for (int i = 0; i < families.size(); ++i)
        basic[keys[i]] = {{"font_family", families[i].toStdString()}};
    return BuildConfig::fromJson(
        {{"general_config", {{"config", {{"design_config_basic", basic}}}}}});
}
}  // namespace

class TestFontsLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The temporary folders are deleted when their test ends, so the root must not go on pointing
    // at one.
    void cleanup() { PackagedAssets::setRoot({}); }

    void links_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("global");
        QTest::addColumn<QString>("design");
        // The global form simply joins the two strings and keeps the double slash; the design form
        // leaves one slash at the join.
        QTest::newRow("relative with slashes") << "/img/a.png"
                                               << "https://h/"
                                               << "https://h//img/a.png"
                                               << "https://h/img/a.png";
        QTest::newRow("relative") << "img/a.png"
                                  << "https://h/"
                                  << "https://h/img/a.png"
                                  << "https://h/img/a.png";
        // The scheme is recognised in capitals too, and the link comes back unchanged, without the
        // base.
        QTest::newRow("absolute any case") << "HTTPS://x/a.png"
                                           << "https://h/"
                                           << "HTTPS://x/a.png"
                                           << "HTTPS://x/a.png";
        // An empty link stays empty and does not turn into the bare base address.
        QTest::newRow("empty") << ""
                               << "https://h/"
                               << ""
                               << "";
        QTest::newRow("triple slash folded") << "/a.png"
                                             << "https:/"
                                             << "https://a.png"
                                             << "https:/a.png";
    }
    void links() {
        QFETCH(QString, link);
        QFETCH(QString, base);
        QFETCH(QString, global);
        QFETCH(QString, design);
        QCOMPARE(useGlobalLinkIfNeed(link, base), global);
        QCOMPARE(useGlobalLinkIfNeedDesign(link, base), design);
    }

    void endpointIsAlwaysTls() {
        QCOMPARE(
            ServiceOrvaneBuildConfig::secureUrl(QStringLiteral("http://h/api/v01/config-app/x/")),
            QStringLiteral("https://h/api/v01/config-app/x/"));
    }

    // "fonts/B.ttf" is reduced to "B" and the second "A" is dropped. "C" comes last because
    // families from the localizations follow those of the general configuration.
    void familiesAreCollectedInOrder() {
        BrandingServices s;
        BuildConfig c =
            configNaming({QStringLiteral("A"), QStringLiteral("fonts/B.ttf"), QStringLiteral("A")});
        Localization l;
        l.config = DesignConfig::fromJson(
            ordered_json::parse("{\"design_config_modern\": {\"languages\": {\"ru\": {\"big\": "
                                "{\"font_family\": \"C\"}}}}}"));
        c.localizations.push_back(l);
        QCOMPARE(FontsLoader::collectFamilies(c), (QStringList{"A", "B", "C"}));
        QVERIFY(s.logContains(QStringLiteral("Founded fonts A, B, C")));
    }

    // One family for each way through the loader. "Skipped" is declared in the manifest and
    // "Helsa" is part of a declared name, so both are passed over. "Packaged" is found among the
    // assets as Packaged-Regular.ttf, and "LocalOnly" is found only in the documents folder.
    void manifestPackagedAndLocal() {
        QTemporaryDir assets, documents;
        writeTestFile(assets.path() + QStringLiteral("/assets/FontManifest.json"),
                      "[{\"family\": \"Helsa Display\"}, {\"family\": \"Skipped\"}]");
        copyFont(assets.path() + QStringLiteral("/assets/fonts/Packaged-Regular.ttf"));
        copyFont(documents.path() + QStringLiteral("/Packaged.ttf"));
        copyFont(documents.path() + QStringLiteral("/LocalOnly.ttf"));
        // This file is counted among the three local files, yet must not be reported as a found
        // font.
        copyFont(documents.path() + QStringLiteral("/Two.dots.ttf"));
        PackagedAssets::setRoot(assets.path());
        BrandingServices s;
        const auto c = configNaming({"Skipped", "Packaged", "LocalOnly", "Helsa"});
        QCoro::waitFor(FontsLoader::loadFonts(c, documents.path()));

        QVERIFY(s.logContains(QStringLiteral("Skip font family Skipped from FontManifest")));
        QVERIFY(s.logContains(QStringLiteral(
            "Skip font family Helsa from FontManifest")));  // substring of a declared family
        QVERIFY(!s.logContains(QStringLiteral("Not found asset for font family Packaged")));
        QVERIFY(s.logContains(
            QStringLiteral("Not found asset for font family LocalOnly trying load in local")));
        QVERIFY(s.logContains(QStringLiteral("Found local file for font family LocalOnly.ttf")));
        QVERIFY(s.logContains(QStringLiteral("Found 3 files in local dir")));
        QVERIFY(!s.logContains(QStringLiteral("Found font Two.dots.ttf")));
        // The font inside the file calls itself DejaVu Sans, so the configured name works only
        // through a substitution. Substitutions last for the whole process; a new test should use
        // a family name that no other test loads.
        QVERIFY(QFont::substitutes(QStringLiteral("Packaged"))
                    .contains(QStringLiteral("DejaVu Sans"), Qt::CaseInsensitive));
        QVERIFY(QFont::substitutes(QStringLiteral("LocalOnly"))
                    .contains(QStringLiteral("DejaVu Sans"), Qt::CaseInsensitive));
    }

    void prefixMatchesALongerPackagedFamily() {
        QTemporaryDir assets, documents;
        // The manifest is empty on purpose: had it declared "Helsa Display", "Helsa" would be
        // skipped and no file looked up, as in the test above.
        writeTestFile(assets.path() + QStringLiteral("/assets/FontManifest.json"), "[]");
        copyFont(assets.path() + QStringLiteral("/assets/fonts/Helsa Display.ttf"));
        PackagedAssets::setRoot(assets.path());
        BrandingServices s;
        QCoro::waitFor(FontsLoader::loadFonts(configNaming({"Helsa"}), documents.path()));
        QVERIFY(!s.logContains(QStringLiteral("Not found asset for font family Helsa")));
        QVERIFY(QFont::substitutes(QStringLiteral("Helsa"))
                    .contains(QStringLiteral("DejaVu Sans"), Qt::CaseInsensitive));
    }

    void shippedManifestMapsThePresetFamilies() {
        BrandingServices s;
        FontsLoader::applySubstitutions();
        for (const char* family : {"Pragmatica", "Helsa Display", "Roboto"}) {
            // The family is passed as the message, so a failure tells which turn of the loop it
            // was.
            QVERIFY2(!QFont::substitutes(QString::fromLatin1(family)).isEmpty(), family);
        }
        // Every preset face ends in a font with Cyrillic and the rouble sign.
        QFont font(QStringLiteral("Pragmatica"));
        QFontMetrics metrics(font);
        // U+20BD is the rouble sign and U+0416 the Cyrillic letter Ж.
        QVERIFY(metrics.inFontUcs4(0x20BD));
        QVERIFY(metrics.inFontUcs4(0x0416));
    }

    // An empty object names no brands, so download() has to end in an AppError, which fails()
    // turns into true.
    void downloadNeedsBrands() {
        BrandingServices s;
        QVERIFY(QCoro::waitFor(
            fails(FontsLoader::download(QStringLiteral("127.0.0.1"), ordered_json::object()))));
    }
};

// Font loading and metrics need a GUI application object, so the guiless main would not do here.
QTEST_MAIN(TestFontsLinks)
#include "test_fonts_links.moc"
