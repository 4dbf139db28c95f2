// The payment overlay as the guest sees it: waiting, then paid with the points earned.
#include <QtQml/QQmlExtensionPlugin>

#include "app/libs/orvane_core/translate/translate.h"
#include "guest_fixture.h"
#include "views/texts.h"

// In a static build a QML module's plugin has to be imported by name, or its types cannot be found
// when the overlay is loaded.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
const QByteArray overlay = "GS.DialogPayment { anchors.fill: parent }";

// Builds the context in the single-quoted JSON that GuestView::setContext turns into real JSON, so
// no value may contain a quote of either kind. `client` holds the fields inside the client object:
// an empty string leaves the whole key out (an anonymous order), while "'name': ''" keeps a client
// whose name is empty. The total of 99000 points is fixed so that a test can look for "99" in
// texts where it must not appear.
QString context(const QString& screen, const QString& status, const QString& client,
                qint64 earned) {
    // The comma after the client object belongs to the optional part, so the JSON stays valid
    // without it. The first arg() call fills %1 to %3 in one pass and leaves %4 for the points.
    return QStringLiteral(
               "{'orderOpened': true, 'currentIikoScreen': '%1', 'order': {'id': 'o', "
               "'status': '%2', 'orderItems': [], %3 'loyalty': {'orderPointsEarned': "
               "%4, 'clientPointsTotal': 99000}}}")
        .arg(screen, status,
             client.isEmpty() ? QString() : QStringLiteral("'client': {%1},").arg(client))
        .arg(earned);
}

// Reads what the item shows at this moment without waiting. The overlay must be loaded and the
// name must match one of its items.
QString text(GuestView& v, const char* name) {
    return v.item(QString::fromLatin1(name))->property("text").toString();
}
QColor colour(GuestView& v, const char* name) {
    return v.item(QString::fromLatin1(name))->property("color").value<QColor>();
}
// The highlight role, or the nearest role a guest can read on the card at the number's size.
QColor highlight(GuestView& v) {
    // Worked out from the card's current colour and the number's own font, so the expected value
    // moves with the preset and theme instead of being a fixed colour.
    QQuickItem* amount = v.item(QStringLiteral("DialogPayment_bonusAmount"));
    return Design::instance()->readableOn(Design::instance()->roleColor(QStringLiteral("general")),
                                          colour(v, "DialogPayment_card"),
                                          amount->property("font").value<QFont>());
}
// Resolved against the preset and theme in force at the time of the call, so call it only after
// the GuestView has set them.
QColor role(const QString& key) {
    return Design::instance()->roleColor(key);
}
}  // namespace

// Each test function runs once per row of its _data partner, with a new GuestView each time. The
// tests change the context and read the overlay's items by name, and they finish by checking that
// QML logged no warnings.
class TestDialogPayment : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void waitingAndPaid_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("bonus");  // empty: no bonus line
        // Heights of the two gaps, which change together with the bonus line: 20 and 80 without
        // it, 36 and 52 with it.
        QTest::addColumn<double>("above");
        QTest::addColumn<double>("below");
        // 150 points are already in the context here, but the bonus line must stay away until the
        // order is paid.
        QTest::newRow("waiting") << context("OrderPayScreen", "New", "'name': 'Анна'", 150)
                                 << "ОПЛАТА ЗАКАЗА"
                                 << "Пожалуйста, оплатите заказ"
                                 << "" << 20.0 << 80.0;
        // Points without a client: nobody to credit, so there is no bonus line and the thanks are
        // general.
        QTest::newRow("paid, anonymous")
            << context("OrderScreen", "Closed", "", 150) << "ЗАКАЗ ОПЛАЧЕН"
            << "Спасибо за заказ!"
            << "" << 20.0 << 80.0;
        // The surname is given to show that the message uses the first name only.
        QTest::newRow("paid, client, 150 points")
            << context("OrderScreen", "Closed", "'name': 'Анна', 'surname': 'Петрова'", 150)
            << "ЗАКАЗ ОПЛАЧЕН"
            << "Анна, вам начислено"
            << "+150 баллов" << 36.0 << 52.0;
        // Zero points hide the bonus line but leave the personal message as it is.
        QTest::newRow("paid, client, no points")
            << context("OrderScreen", "Closed", "'name': 'Анна'", 0) << "ЗАКАЗ ОПЛАЧЕН"
            << "Анна, вам начислено"
            << "" << 20.0 << 80.0;
        // An empty name falls back to the general thanks, yet the points still show: the bonus
        // line depends on there being a client, not on the name.
        QTest::newRow("paid, client without a name")
            << context("OrderScreen", "Closed", "'name': ''", 3) << "ЗАКАЗ ОПЛАЧЕН"
            << "Спасибо за заказ!"
            << "+3 балла" << 36.0 << 52.0;
    }
    void waitingAndPaid() {
        QFETCH(QString, context);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, bonus);
        QFETCH(double, above);
        QFETCH(double, below);
        GuestView v;
        // The context is set before the overlay is loaded, so this covers the first evaluation of
        // its bindings. The other tests load the overlay first and cover updates.
        v.setContext(context);
        v.show(overlay);
        // Taken from the expected title, so this literal must change together with the titles in
        // the rows.
        const bool paid = title == u"ЗАКАЗ ОПЛАЧЕН";
        QCOMPARE(text(v, "DialogPayment_title"), title);
        QCOMPARE(text(v, "DialogPayment_message"), message);
        QCOMPARE(v.shown(QStringLiteral("DialogPayment_bonus")), !bonus.isEmpty());
        // The amount carries the plus sign and the word its leading space, so "+150" and " баллов"
        // join into "+150 баллов".
        if (!bonus.isEmpty())
            QCOMPARE(text(v, "DialogPayment_bonusAmount") + text(v, "DialogPayment_bonusWord"),
                     bonus);
        QCOMPARE(v.item(QStringLiteral("DialogPayment_gapAbove"))->height(), above);
        QCOMPARE(v.item(QStringLiteral("DialogPayment_gapBelow"))->height(), below);
        QCOMPARE(v.shown(QStringLiteral("DialogPayment_done")), paid);
        // The check mark and the progress indicator exclude each other: exactly one is shown in
        // either state.
        QCOMPARE(v.shown(QStringLiteral("DialogPayment_progress")), !paid);
        // No amount of money anywhere: the only number is the points earned.
        for (const char* name : {"DialogPayment_title", "DialogPayment_message"})
            QVERIFY(!text(v, name).contains(QStringLiteral("99")));
        QQuickItem* card = v.item(QStringLiteral("DialogPayment_card"));
        QVERIFY(card->width() >= 350);
        // Centred on the screen.
        const QPointF middle = card->mapToScene({card->width() / 2, card->height() / 2});
        // 512 and 384 are half of the 1024 × 768 window. One pixel of slack allows for rounding
        // when the card's size is odd.
        QVERIFY(qAbs(middle.x() - 512) <= 1 && qAbs(middle.y() - 384) <= 1);
        if (paid) {
            // The check mark is drawn in the success colour.
            const QImage icon = v.grab(QStringLiteral("DialogPayment_done"));
            // Only exact matches count, and smoothed edge pixels are blends, so the test asks for
            // a minimum and not for an exact number.
            QVERIFY(countColour(icon, role(QStringLiteral("success"))) > 50);
        }
        GS_VERIFY_NO_QML_WARNINGS(v.warnings);
    }

    // The Russian form goes by the last digit, except that numbers ending in 11 take the third
    // form: 21 gives "балл" and 22 "балла", but 11 and 111 give "баллов".
    void pointsEarnedTakeTheirPluralForm_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("word");
        QTest::newRow("1") << 1 << "балл";
        QTest::newRow("2") << 2 << "балла";
        QTest::newRow("5") << 5 << "баллов";
        QTest::newRow("11") << 11 << "баллов";
        QTest::newRow("21") << 21 << "балл";
        QTest::newRow("22") << 22 << "балла";
        QTest::newRow("111") << 111 << "баллов";
    }
    void pointsEarnedTakeTheirPluralForm() {
        QFETCH(int, points);
        QFETCH(QString, word);
        GuestView v;
        v.show(overlay);
        v.setContext(context("OrderScreen", "Closed", "'name': 'Анна'", points));
        // The overlay was loaded without an order, so wait for the line to appear before reading
        // its parts.
        QTRY_VERIFY(v.shown(QStringLiteral("DialogPayment_bonus")));
        QCOMPARE(text(v, "DialogPayment_bonusAmount"), u'+' + QString::number(points));
        QCOMPARE(text(v, "DialogPayment_bonusWord"), u' ' + word);
        // The number in the highlight colour (or the nearest role that reads on the card), 24/20
        // of the message size, on the word's baseline.
        QCOMPARE(colour(v, "DialogPayment_bonusAmount"), highlight(v));
        // Only the number is highlighted; the word keeps the colour of the message.
        QCOMPARE(colour(v, "DialogPayment_bonusWord"), colour(v, "DialogPayment_message"));
        const QFont number =
            v.item(QStringLiteral("DialogPayment_bonusAmount"))->property("font").value<QFont>();
        const QFont message =
            v.item(QStringLiteral("DialogPayment_message"))->property("font").value<QFont>();
        // Pixel sizes are whole numbers, so the product is rounded: a message of 20 px gives 24,
        // one of 28 px gives 33.6 and so 34.
        QCOMPARE(number.pixelSize(), qRound(message.pixelSize() * 24.0 / 20));
        QQuickItem* amount = v.item(QStringLiteral("DialogPayment_bonusAmount"));
        QQuickItem* wordItem = v.item(QStringLiteral("DialogPayment_bonusWord"));
        // Each baseline offset is measured from its own item's top, and the two fonts differ in
        // size, so both are mapped to the scene before they are compared.
        QVERIFY(qAbs(amount->mapToScene({0, amount->baselineOffset()}).y() -
                     wordItem->mapToScene({0, wordItem->baselineOffset()}).y()) < 0.5);
        // The property alone would not prove that the number is painted, so its pixels are counted
        // as well.
        QVERIFY(countColour(v.grab(QStringLiteral("DialogPayment_bonusAmount")), highlight(v)) >
                10);
        GS_VERIFY_NO_QML_WARNINGS(v.warnings);
    }

    // A context that turns paid switches the overlay in place.
    void followsTheContext() {
        GuestView v;
        v.show(overlay);
        v.setContext(context("OrderPayScreen", "New", "'name': 'Анна'", 7));
        QTRY_VERIFY(v.shown(QStringLiteral("DialogPayment")));
        QCOMPARE(text(v, "DialogPayment_title"), QStringLiteral("ОПЛАТА ЗАКАЗА"));
        v.setContext(context("OrderScreen", "Closed", "'name': 'Анна'", 7));
        // Once the title has changed the overlay has taken in the new context, so the word after
        // it is read without waiting.
        QTRY_COMPARE(text(v, "DialogPayment_title"), QStringLiteral("ЗАКАЗ ОПЛАЧЕН"));
        QCOMPARE(text(v, "DialogPayment_bonusWord"), QStringLiteral(" баллов"));
        GS_VERIFY_NO_QML_WARNINGS(v.warnings);
    }

    // With the language set to English the guest reads English texts and English plurals.
    void inEnglish_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("word");  // empty: no bonus line
        QTest::newRow("waiting") << context("OrderPayScreen", "New", "'name': 'Anna'", 5)
                                 << "ORDER PAYMENT"
                                 << "Please pay for your order"
                                 << "";
        QTest::newRow("paid, anonymous") << context("OrderScreen", "Closed", "", 5) << "ORDER PAID"
                                         << "Thank you for your order!"
                                         << "";
        // English has one singular, so 21 gives "points" where Russian returns to the singular.
        // That shows the plural rule changes with the language, not just the words. The first pair
        // is spelled out because it fixes the element type for the braced ones after it.
        for (const auto& [points, word] :
             {std::pair{1, "point"}, {2, "points"}, {5, "points"}, {11, "points"}, {21, "points"}})
            QTest::newRow(qPrintable(QStringLiteral("paid, %1 points").arg(points)))
                << context("OrderScreen", "Closed", "'name': 'Anna'", points) << "ORDER PAID"
                << "Anna, you have earned" << QString::fromLatin1(word);
    }
    void inEnglish() {
        QFETCH(QString, context);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, word);
        GuestView v;
        // The display set up for another language, started again.
        const auto speak = [&](const char* language) {
            // The order matters: the language is stored before the restart so that the new start
            // can read it, and Translate::init() is awaited before notifyChanged() so that the
            // views are not told to reread texts that are still loading.
            v.config->values.insert(QStringLiteral("ui/language"), QString::fromLatin1(language));
            v.restart();
            // Set again after the restart, with the same empty object the fixture uses by default.
            sl<ServiceOrvaneBuildConfig>()->setBuildConfig(
                BuildConfig::fromJson(ordered_json::parse("{}")));
            awaitTask(sl<Translate>()->init());
            Texts::instance()->notifyChanged();
        };
        speak("en");
        v.show(overlay);
        v.setContext(context);
        QTRY_COMPARE(text(v, "DialogPayment_title"), title);
        QCOMPARE(text(v, "DialogPayment_message"), message);
        QCOMPARE(v.shown(QStringLiteral("DialogPayment_bonus")), !word.isEmpty());
        if (!word.isEmpty()) QCOMPARE(text(v, "DialogPayment_bonusWord"), u' ' + word);
        // One row is enough for a picture. The tag must match the name built in inEnglish_data();
        // QByteArray makes this a comparison of contents, not of pointers.
        if (QByteArray(QTest::currentDataTag()) == "paid, 21 points")
            v.screenshot(QStringLiteral("payment-paid-en"));
        // Checked while the overlay is still open, so that closing it and switching the language
        // back do not count.
        GS_VERIFY_NO_QML_WARNINGS(v.warnings);
        // Back to the default for the tests that follow in this process.
        v.view.close();
        // Runs after the view is closed, so no overlay is bound to the services while they
        // restart.
        speak("ru");
    }

    // Rows name colour roles, not colours, so they hold as long as the mapping of roles does,
    // whatever the palette. The veil's alpha is out of 255: 102 is 40 % and 204 is 80 %.
    void coloursInEveryPresetAndTheme_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("veilRole");
        QTest::addColumn<int>("veilAlpha");
        QTest::addColumn<QString>("cardRole");
        QTest::addColumn<QString>("textRole");
        QTest::newRow("basic light") << "basic"
                                     << "light"
                                     << "plain_2" << 102 << "plain_1"
                                     << "basic_3";
        QTest::newRow("basic dark") << "basic"
                                    << "dark"
                                    << "plain_2" << 102 << "plain_1"
                                    << "basic_3";
        QTest::newRow("classic light") << "classic"
                                       << "light"
                                       << "superdark" << 204 << "basic_3"
                                       << "basic_2";
        QTest::newRow("classic dark") << "classic"
                                      << "dark"
                                      << "superdark" << 204 << "basic_3"
                                      << "basic_2";
        // Modern is the one preset here whose card and text swap roles between themes: basic_3
        // under basic_1 when light, the reverse when dark.
        QTest::newRow("modern light") << "modern"
                                      << "light"
                                      << "plain_1" << 102 << "basic_3"
                                      << "basic_1";
        QTest::newRow("modern dark") << "modern"
                                     << "dark"
                                     << "plain_1" << 102 << "basic_1"
                                     << "basic_3";
    }
    void coloursInEveryPresetAndTheme() {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, veilRole);
        QFETCH(int, veilAlpha);
        QFETCH(QString, cardRole);
        QFETCH(QString, textRole);
        GuestView v(preset, theme);
        // Confirms that the theme took effect first; otherwise the role() calls below would
        // resolve against the wrong palette and could still agree with the overlay.
        QCOMPARE(Design::instance()->isDark(), theme == u"dark");
        v.show(overlay);
        v.setContext(context("OrderPayScreen", "New", "'name': 'Анна'", 40));
        QColor veil = role(veilRole);
        // QColor equality includes alpha, so the expected veil needs the row's alpha before it is
        // compared.
        veil.setAlpha(veilAlpha);
        QCOMPARE(colour(v, "DialogPayment"), veil);
        QCOMPARE(colour(v, "DialogPayment_card"), role(cardRole));
        // Inside the card's padding the card colour is what the guest sees.
        QCOMPARE(v.pixel(QStringLiteral("DialogPayment_card"), {15, 60}), role(cardRole));
        QCOMPARE(colour(v, "DialogPayment_title"), role(textRole));
        QCOMPARE(colour(v, "DialogPayment_message"), role(textRole));
        v.screenshot(QStringLiteral("payment-waiting-%1-%2").arg(preset, theme));

        v.setContext(context("OrderScreen", "Closed", "'name': 'Анна'", 40));
        // Wait for the paid state, then check that the card has kept its role and that the
        // highlight is readable on it.
        QTRY_VERIFY(v.shown(QStringLiteral("DialogPayment_done")));
        QCOMPARE(colour(v, "DialogPayment_card"), role(cardRole));
        QCOMPARE(colour(v, "DialogPayment_bonusAmount"), highlight(v));
        // Preset and theme are part of the name, as in payment-paid-classic-dark, so that rows do
        // not overwrite each other's pictures.
        v.screenshot(QStringLiteral("payment-paid-%1-%2").arg(preset, theme));
        GS_VERIFY_NO_QML_WARNINGS(v.warnings);
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included below it.
QTEST_MAIN(TestDialogPayment)
#include "test_dialog_payment.moc"
