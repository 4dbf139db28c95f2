// The guest panel as the guest sees it: the client's card and the invitation with its code.
#include <QtQml/QQmlExtensionPlugin>

#include "guest_fixture.h"
#include "views/guest/widget_anonym_state.h"
#include "views/guest/widget_profile_image_state.h"

// Checks the guest's two cards, the client's and the invitation, as they end up on screen. A test
// builds a GuestView, shows a line of QML in it, feeds it an order context, then reads item
// properties, grabbed pixels and, for the invitation, the code scanned back from the picture.
// Slots ending in _data supply the rows for the slot of the same name. The view is built first
// because the expected colours come from the shared Design instance. The macro imports the
// statically linked QML plugin, without which its types are not found.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// Both cards sit at 20, 20 and are 560 wide. The widths and scene positions expected below are
// worked out from these numbers, so a change here must be carried into them.
const QByteArray anonymCard = "GS.WidgetAnonym { x: 20; y: 20; width: 560 }";
const QByteArray clientCard = "GS.WidgetClient { x: 20; y: 20; width: 560 }";

// Builds a context with no client in it, which is what the invitation is shown for. The texts are
// spliced in as they are, so they must not contain a single quote. The three go in by one arg()
// call: a "%2" inside a greeting would stay text, where chained calls would replace it.
QString anonymContext(const QString& greeting, const QString& text, const QString& qr) {
    return QStringLiteral(
               "{'orderOpened': true, 'order': {'id': 'o', 'status': 'New', "
               "'orderItems': [], 'loyalty': {'anonymousGreetingText': '%1', "
               "'anonymousLoyaltyText': '%2', 'anonymousQrData': '%3'}}}")
        .arg(greeting, text, qr);
}

// Both arguments are the inside of an object, key and value pairs without the braces. An empty
// string therefore gives an empty object, not a missing key.
QString clientContext(const QString& client, const QString& loyalty) {
    return QStringLiteral(
               "{'orderOpened': true, 'order': {'id': 'o', 'status': 'New', "
               "'orderItems': [], 'client': {%1}, 'loyalty': {%2}}}")
        .arg(client, loyalty);
}

// Looks the colour up at the moment of the call, so it must run after the test has built its
// GuestView with the preset and theme it wants.
QColor role(const char* key) {
    return Design::instance()->roleColor(QString::fromLatin1(key));
}

// Stops at exactly 300 characters, since one is added at a time. The fixed part is 38 long, so 262
// letters follow: ten full alphabets and then "ab".
QString longUrl() {
    QString url = QStringLiteral("https://loyalty.example.com/join?card=");
    for (int i = 0; url.size() < 300; ++i) url += QChar(u'a' + i % 26);
    return url;
}
}  // namespace

// The class has no members and each test slot builds its own view, so a row can be run alone.
class TestGuestPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void invitationCodeReadsBackFromTheScreen_data() {
        QTest::addColumn<QString>("qr");
        // Letters and a currency sign outside ASCII must come back unchanged, so this row covers
        // the text encoding of the code as well as its drawing.
        QTest::newRow("Cyrillic") << QStringLiteral(
            "https://пример.рф/клуб?имя=Гость&бонус=500₽");
        // More data needs more modules in the same 168 pixels, so this row has the smallest
        // modules of the three.
        QTest::newRow("URL of 300 characters") << longUrl();
        // Takes the other branch of the test: the invitation still shows, but without a code.
        QTest::newRow("empty") << QString();
    }
    void invitationCodeReadsBackFromTheScreen() {
        QFETCH(QString, qr);
        GuestView v;
        v.show(anonymCard);
        v.setContext(anonymContext(QStringLiteral("Добро пожаловать!"),
                                   QStringLiteral("Вступите в клуб"), qr));
        // Waits for the card to appear; the sizes and pixels read after this depend on it being
        // there.
        QTRY_VERIFY(v.shown(QStringLiteral("WidgetAnonym_card")));
        // 208 equals the 168 of the code plus 40 of padding. It is expected in the empty row too,
        // so the card does not shrink when there is no code.
        QCOMPARE(v.item(QStringLiteral("WidgetAnonym_card"))->height(), 208.0);
        // The whole card is scanned, not the code's item. The code must be found among the texts,
        // and in the empty row nothing on the card may read as one.
        const ZXing::Result read =
            scan(v.grab(QStringLiteral("WidgetAnonym_card")), ZXing::BarcodeFormat::QRCode);
        if (qr.isEmpty()) {
            // Both are needed: the item must be hidden, and the pixels must hold no readable code
            // either.
            QVERIFY(!v.shown(QStringLiteral("WidgetAnonym_code")));
            QVERIFY(!read.isValid());
            // The texts take the whole card: its width less the padding.
            QCOMPARE(v.item(QStringLiteral("WidgetAnonym_texts"))->width(), 560.0 - 40);
        } else {
            QVERIFY(v.shown(QStringLiteral("WidgetAnonym_code")));
            // The side is the same for the short and the long data; the modules get smaller, not
            // the code larger.
            QCOMPARE(v.item(QStringLiteral("WidgetAnonym_code"))->width(), 168.0);
            // Comes before the text comparison so that a failed scan reports the reader's own
            // reason instead of an empty string.
            QVERIFY2(read.isValid(), qPrintable(QString::fromStdString(read.error().msg())));
            QCOMPARE(QString::fromStdString(read.text()), qr);
            // The code takes its 168 and a gap of 20 from the texts: 560 - 40 - 168 - 20 leaves
            // 332.
            QCOMPARE(v.item(QStringLiteral("WidgetAnonym_texts"))->width(), 560.0 - 40 - 168 - 20);
        }
        // The greeting went in with small letters, so the text property itself must hold capitals;
        // capitals applied by the font alone would fail here.
        QCOMPARE(v.item(QStringLiteral("WidgetAnonym_greeting"))->property("text").toString(),
                 QStringLiteral("ДОБРО ПОЖАЛОВАТЬ!"));
        GS_VERIFY_NO_QML_WARNINGS(v.warnings);
    }

    // Walks one view through three states: no context, a context with only a code, and one with a
    // single text.
    void invitationNeedsAContextAndSomeText() {
        GuestView v;
        v.show(anonymCard);
        // A hidden card must also ask for no height, or a layout around it would keep an empty
        // gap.
        QCOMPARE(v.item(QStringLiteral("WidgetAnonym"))->implicitHeight(), 0.0);
        QVERIFY(!v.shown(QStringLiteral("WidgetAnonym_card")));
        // Data for a code is not enough: with both texts empty the invitation stays hidden.
        v.setContext(anonymContext({}, {}, QStringLiteral("https://example.com")));
        QVERIFY(!v.shown(QStringLiteral("WidgetAnonym_card")));
        // Greeting empty, loyalty text present: shown, the first line empty.
        v.setContext(anonymContext({}, QStringLiteral("Копите баллы"), {}));
        QTRY_VERIFY(v.shown(QStringLiteral("WidgetAnonym_card")));
        // A null QString compares equal to an empty one, so this accepts either.
        QCOMPARE(v.item(QStringLiteral("WidgetAnonym_greeting"))->property("text").toString(),
                 QString());
        QVERIFY(v.shown(QStringLiteral("WidgetAnonym_loyalty")));
        GS_VERIFY_NO_QML_WARNINGS(v.warnings);
    }

    // A run is a stretch of text in one colour. The expected list holds the text and the kind of
    // each run in one string, so the sample texts must not contain '#' themselves.
    void loyaltyTextRunsColourTheDigits_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("runs");  // digit runs marked with a leading '#'
        const QString text = QStringLiteral("Копите 500 баллов и получайте 10% скидки");
        // The percent sign belongs to the plain run after "10", not to the digits. The spaces
        // around the numbers stay in the plain runs too, so the joined runs give back the whole
        // text.
        const QStringList runs{QStringLiteral("КОПИТЕ "), QStringLiteral("#500"),
                               QStringLiteral(" БАЛЛОВ И ПОЛУЧАЙТЕ "), QStringLiteral("#10"),
                               QStringLiteral("% СКИДКИ")};
        // The preset changes the colours but not the split, hence one list of runs for all three.
        for (const char* preset : {"basic", "classic", "modern"})
            QTest::addRow("%s", preset) << QString::fromLatin1(preset) << text << runs;
        // With digits at both ends there must be no empty plain run before the first number or
        // after the last.
        QTest::newRow("digits first and last")
            << "basic" << QStringLiteral("500 баллов за 1")
            << QStringList{QStringLiteral("#500"), QStringLiteral(" БАЛЛОВ ЗА "),
                           QStringLiteral("#1")};
        // One highlighted run and no plain one; this is the row in which the plain colour must be
        // missing from the screen.
        QTest::newRow("digits only") << "basic" << QStringLiteral("2026") << QStringList{"#2026"};
        QTest::newRow("no digits")
            << "basic" << QStringLiteral("Без цифр") << QStringList{QStringLiteral("БЕЗ ЦИФР")};
    }
    void loyaltyTextRunsColourTheDigits() {
        QFETCH(QString, preset);
        QFETCH(QString, text);
        QFETCH(QStringList, runs);
        GuestView v(preset);
        v.show(anonymCard);
        v.setContext(anonymContext(QStringLiteral("Привет"), text, {}));
        // The state object is a child of the QML item, so the runs can be read from C++ before
        // looking at how they are painted.
        auto* state = v.item(QStringLiteral("WidgetAnonym"))->findChild<WidgetAnonymState*>();
        QVERIFY(state);
        // The table's roles, or the nearest readable one where a role cannot be read on the card.
        const auto onCard = [](const QColor& c) {
            return Design::instance()->readableOn(c, role("plain_1"));
        };
        // In classic and modern the table names plain_1, which is also the colour of the card.
        // Text in that colour would be invisible, so the expected value has to be what readableOn
        // picks in its place.
        const QColor plain = onCard(preset == u"basic" ? role("plain_2") : role("plain_1"));
        // The highlight at the runs' own size: large text reads at 3:1.
        const QColor highlight = Design::instance()->readableOn(
            role("general"), role("plain_1"),
            v.item(QStringLiteral("WidgetAnonym_loyalty"))->property("font").value<QFont>());
        QStringList drawn;
        // Turns the runs back into the marked form of the data row while checking each run's
        // colour, so that the split, the order and the kinds are compared in one go.
        for (const QVariant& run : state->loyaltyRuns()) {
            const QVariantMap r = run.toMap();
            const bool digits = r.value("digits").toBool();
            // An empty run would draw nothing, so it could go unnoticed on screen; it is refused
            // here.
            QVERIFY(!r.value("text").toString().isEmpty());
            QCOMPARE(r.value("color").value<QColor>(), digits ? highlight : plain);
            drawn << (digits ? u'#' + r.value("text").toString() : r.value("text").toString());
        }
        QCOMPARE(drawn, runs);
        QCOMPARE(v.item(QStringLiteral("WidgetAnonym_greeting"))->property("color").value<QColor>(),
                 plain);
        // A point in the left padding at half the height of 208, where no text is drawn, so it
        // shows the card's own colour.
        QCOMPARE(v.pixel(QStringLiteral("WidgetAnonym_card"), {4, 104}), role("plain_1"));
        if (preset == u"basic") {
            // On screen: the highlight colour appears exactly when there are digits.
            QTRY_VERIFY(v.shown(QStringLiteral("WidgetAnonym_loyalty")));
            const QImage shot = v.grab(QStringLiteral("WidgetAnonym_loyalty"));
            // Any '#' in the joined list means a digit run is expected.
            const bool hasDigits = runs.join(QString()).contains(u'#');
            // The threshold of 20 keeps a few stray pixels from counting as text.
            QCOMPARE(countColour(shot, highlight) > 20, hasDigits);
            // Plain text is expected when there are several runs, as digit runs and plain runs
            // alternate, or when the one run has no digits. "2026" is one digit run, so both
            // conditions are false.
            QCOMPARE(countColour(shot, plain) > 20, runs.size() > 1 || !hasDigits);
        }
        GS_VERIFY_NO_QML_WARNINGS(v.warnings);
    }

    // An empty `bottom` means that the lower part of the card is absent, and the height goes with
    // it: 100 without it, 208 with it. The heights are written as doubles because a row's values
    // must match the column's type exactly.
    void clientCardLayout_data() {
        QTest::addColumn<QString>("loyalty");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("bottom");
        QTest::addColumn<bool>("bonus");
        // The points are there but earning is switched off, so the bonus column must stay hidden:
        // the flag decides, not the number.
        QTest::newRow("no message, bonus off")
            << "'bonusEarnEnabled': false, 'clientPointsTotal': 1200" << 100.0 << QString()
            << false;
        QTest::newRow("no message, bonus on")
            << "'bonusEarnEnabled': true, 'clientPointsTotal': 1200" << 100.0 << QString() << true;
        QTest::newRow("message, bonus on")
            << "'bonusEarnEnabled': true, 'clientPointsTotal': 1200, "
               "'clientGreetingMessage': 'Рады видеть вас снова'"
            << 208.0 << QStringLiteral("РАДЫ ВИДЕТЬ ВАС СНОВА") << true;
        // The headline about recommendations takes the place of the greeting message, although a
        // message is given. The bonus keys are left out, which counts as off.
        QTest::newRow("recommendations, no promotions")
            << "'clientGreetingMessage': 'Привет', 'recommendations': [{'name': 'Чай'}, "
               "{'name': 'Кофе'}]"
            << 208.0 << QStringLiteral("РЕКОМЕНДУЕМ\nПОПРОБОВАТЬ") << false;
        // Once there are promotions as well, the recommendations no longer bring up the headline,
        // and the card keeps its low form.
        QTest::newRow("recommendations beside promotions")
            << "'recommendations': [{'name': 'Чай'}], 'promotions': [{'name': '2+1'}]" << 100.0
            << QString() << false;
    }
    void clientCardLayout() {
        QFETCH(QString, loyalty);
        QFETCH(double, height);
        QFETCH(QString, bottom);
        QFETCH(bool, bonus);
        GuestView v;
        v.show(clientCard);
        v.setContext(
            clientContext(QStringLiteral("'name': 'Анна', 'surname': 'Петрова'"), loyalty));
        QTRY_VERIFY(v.shown(QStringLiteral("WidgetClient_card")));
        QCOMPARE(v.item(QStringLiteral("WidgetClient_card"))->height(), height);
        QCOMPARE(v.item(QStringLiteral("WidgetClient_card"))->width(), 560.0);
        // The first name only, in capitals as the design asks.
        QCOMPARE(v.item(QStringLiteral("WidgetClient_name"))->property("text").toString(),
                 QStringLiteral("АННА"));
        QCOMPARE(v.item(QStringLiteral("WidgetClient_greeting"))->property("text").toString(),
                 QStringLiteral("Привет,"));
        // The divider must come and go with the bonus column, or a lone line would be left on the
        // card.
        QCOMPARE(v.shown(QStringLiteral("WidgetClient_bonus")), bonus);
        QCOMPARE(v.shown(QStringLiteral("WidgetClient_bonusDivider")), bonus);
        if (bonus) {
            // 1200 is grouped in thousands with a no-break space, so the number cannot be split
            // across two lines.
            QCOMPARE(v.item(QStringLiteral("WidgetClient_points"))->property("text").toString(),
                     QStringLiteral("1\u00A0200"));
            QCOMPARE(v.item(QStringLiteral("WidgetClient_bonusLabel"))->property("text").toString(),
                     QStringLiteral("Баллов"));
            QVERIFY(v.item(QStringLiteral("WidgetClient_bonus"))->width() >= 100);
            // The points column ends at the card's inner right edge.
            QQuickItem* column = v.item(QStringLiteral("WidgetClient_bonus"));
            // In scene coordinates the card starts at 20 and is 560 wide; less its padding of 20
            // the column must end at 560.
            QCOMPARE(column->mapToScene(QPointF(column->width(), 0)).x(), 20.0 + 560 - 20);
        }
        // Text and divider are checked in rows without a bottom text too, where both must be
        // hidden.
        QCOMPARE(v.shown(QStringLiteral("WidgetClient_bottomText")), !bottom.isEmpty());
        QCOMPARE(v.shown(QStringLiteral("WidgetClient_bottomDivider")), !bottom.isEmpty());
        if (!bottom.isEmpty()) {
            QCOMPARE(v.item(QStringLiteral("WidgetClient_bottomText"))->property("text").toString(),
                     bottom);
            QQuickItem* divider = v.item(QStringLiteral("WidgetClient_bottomDivider"));
            QQuickItem* top = v.item(QStringLiteral("WidgetClient_top"));
            // The divider lies 20 below the end of the upper part. Both points are mapped to the
            // scene because the two items need not share a parent.
            QCOMPARE(divider->mapToScene({0, 0}).y(), top->mapToScene({0, top->height()}).y() + 20);
        }
        GS_VERIFY_NO_QML_WARNINGS(v.warnings);
    }

    // The context is spelled out here because clientContext() writes a client object even when
    // given nothing, while this case needs the key to be missing altogether.
    void noClientNoCard() {
        GuestView v;
        v.show(clientCard);
        v.setContext(
            QStringLiteral("{'orderOpened': true, 'order': {'id': 'o', 'status': 'New', "
                           "'orderItems': [], 'loyalty': {}}}"));
        QVERIFY(!v.shown(QStringLiteral("WidgetClient_card")));
        QCOMPARE(v.item(QStringLiteral("WidgetClient"))->implicitHeight(), 0.0);
    }

    // Colours of the card's texts by the design tables, in every preset and theme.
    void clientAndInvitationColours_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("bottomRole");
        QTest::addColumn<QString>("labelRole");
        // Three presets in two themes make six rows. The role names depend on the preset alone;
        // the theme changes the colours behind them.
        for (const char* theme : {"light", "dark"}) {
            QTest::addRow("basic %s", theme) << "basic" << theme << "plain_2"
                                             << "basic_3";
            QTest::addRow("classic %s", theme) << "classic" << theme << "plain_1"
                                               << "basic_1";
            QTest::addRow("modern %s", theme) << "modern" << theme << "plain_1"
                                              << "basic_3";
        }
    }
    void clientAndInvitationColours() {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, bottomRole);
        QFETCH(QString, labelRole);
        GuestView v(preset, theme);
        // Both cards are in one scene. The client card, 208 high from 20, ends at 228, so the
        // invitation at 300 does not overlap it.
        v.show(QByteArray(clientCard) + "\n" + "GS.WidgetAnonym { x: 20; y: 300; width: 560 }");
        v.setContext(
            clientContext(QStringLiteral("'name': 'Анна'"),
                          QStringLiteral("'bonusEarnEnabled': true, 'clientPointsTotal': 1250, "
                                         "'clientGreetingMessage': 'Рады видеть вас снова'")));
        QTRY_VERIFY(v.shown(QStringLiteral("WidgetClient_card")));
        // The table's roles where they read on the card, else the nearest readable role.
        const QColor card = role("plain_1");
        // These roles come from the row as QString, so they are looked up directly instead of
        // through role().
        const QColor bottom =
            Design::instance()->readableOn(Design::instance()->roleColor(bottomRole), card);
        const QColor label =
            Design::instance()->readableOn(Design::instance()->roleColor(labelRole), card);
        // Checks the expected colours themselves. If the palette offered nothing readable, the
        // comparisons below could still agree with each other; 4.5 is the usual minimum contrast
        // for text of normal size.
        QVERIFY(Design::contrast(bottom, card) >= 4.5 && Design::contrast(label, card) >= 4.5);
        auto colour = [&](const char* name) {
            return v.item(QString::fromLatin1(name))->property("color").value<QColor>();
        };
        QCOMPARE(colour("WidgetClient_card"), role("plain_1"));
        // A point in the left padding of the lower part: the painted pixel must match, not just
        // the property.
        QCOMPARE(v.pixel(QStringLiteral("WidgetClient_card"), {4, 150}), role("plain_1"));
        QCOMPARE(colour("WidgetClient_bottomText"), bottom);
        QCOMPARE(colour("WidgetClient_greeting"), label);
        QCOMPARE(colour("WidgetClient_bonusLabel"), label);
        QCOMPARE(colour("WidgetClient_name"), label);
        QCOMPARE(colour("WidgetClient_points"), label);
        v.screenshot(QStringLiteral("guest-client-%1-%2").arg(preset, theme));

        // The second context replaces the first in the same view: the client is gone and the
        // invitation takes over.
        v.setContext(anonymContext(QStringLiteral("Добро пожаловать"),
                                   QStringLiteral("Получите 500 баллов за первый заказ"),
                                   QStringLiteral("https://example.com/join")));
        QTRY_VERIFY(v.shown(QStringLiteral("WidgetAnonym_card")));
        QCOMPARE(colour("WidgetAnonym_card"), role("plain_1"));
        // The greeting follows the same role as the bottom text of the client card.
        QCOMPARE(colour("WidgetAnonym_greeting"), bottom);
        // The code is scanned in each preset and theme, since it must stay readable on a dark card
        // as well.
        QVERIFY(scan(v.grab(QStringLiteral("WidgetAnonym_card")), ZXing::BarcodeFormat::QRCode)
                    .isValid());
        v.screenshot(QStringLiteral("guest-invitation-%1-%2").arg(preset, theme));
        GS_VERIFY_NO_QML_WARNINGS(v.warnings);
    }

    void clientPhoto_data() {
        QTest::addColumn<QString>("path");   // on the stub; empty: `address` as it is
        QTest::addColumn<QString>("fault");  // scripted on the stub
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("photo");
        // The full address is put together in the test, because the stub's base address is known
        // once the view exists.
        QTest::newRow("served by the back end") << "/photos/anna.png"
                                                << ""
                                                << "" << true;
        QTest::newRow("broken") << "/photos/broken.png"
                                << "malformed"
                                << "" << false;
        QTest::newRow("missing") << "/photos/gone.png"
                                 << "status"
                                 << "" << false;
        // A well-formed address that must still end in an error and the placeholder.
        QTest::newRow("local file") << ""
                                    << ""
                                    << "file:///etc/hostname" << false;
        // With no address there is no load to wait for, and no failure to be logged.
        QTest::newRow("none") << ""
                              << ""
                              << "" << false;
    }
    void clientPhoto() {
        QFETCH(QString, path);
        QFETCH(QString, fault);
        QFETCH(QString, address);
        QFETCH(bool, photo);
        GuestView v;
        if (!path.isEmpty()) address = v.stub.baseUrl() + path;
        // The fault has to be in place before the context is set, as the context is what makes the
        // photo load.
        if (!fault.isEmpty()) v.stub.fault(path, fault, 404);
        v.show(clientCard);
        v.setContext(clientContext(QStringLiteral("'name': 'Анна', 'imageUrl': '%1'").arg(address),
                                   QString()));
        QTRY_VERIFY(v.shown(QStringLiteral("WidgetClient_card")));
        // Both items are looked up in each row, so they exist even when hidden; what changes is
        // which one is visible.
        QQuickItem* placeholder = v.item(QStringLiteral("WidgetProfileImage_placeholder"));
        QQuickItem* shown = v.item(QStringLiteral("WidgetProfileImage_photo"));
        QCOMPARE(placeholder->width(), 50.0);
        if (photo) {
            QTRY_COMPARE_WITH_TIMEOUT(shown->property("status").toString(), QStringLiteral("ready"),
                                      15000);
        } else if (!address.isEmpty()) {
            // Waits for the failure itself. Checking the placeholder sooner could pass while the
            // photo was still loading.
            QTRY_COMPARE_WITH_TIMEOUT(shown->property("status").toString(), QStringLiteral("error"),
                                      15000);
        }
        QCOMPARE(shown->isVisible(), photo);
        QCOMPARE(placeholder->isVisible(), !photo);
        // What the guest sees at the middle of the circle, and outside it at the corner.
        const QColor middle = v.pixel(QStringLiteral("WidgetProfileImage_placeholder"), {25, 25});
        // The circle has a radius of 25, and this corner is about 34 from its centre, so the card
        // must show through here.
        const QColor corner = v.pixel(QStringLiteral("WidgetProfileImage_placeholder"), {1, 1});
        QCOMPARE(corner, role("plain_1"));
        if (photo) {
            // The placeholder's item gives just the place on screen: it is hidden in this row, and
            // the pixel there must be the photo's.
            QCOMPARE(middle, QColor(0x2E, 0x86, 0xC1));
        } else {
            QVERIFY(middle != QColor(0x2E, 0x86, 0xC1));
            // The default placeholder: the packaged picture tinted basic_1 on general. That
            // picture brings its own disc, so the tint fills the circle.
            const QImage circle = v.grab(QStringLiteral("WidgetProfileImage_placeholder"));
            // A circle 50 wide covers about 1963 pixels, so more than 1500 means the tint fills
            // roughly three quarters of it.
            QVERIFY(countColour(circle, role("basic_1")) > 1500);
        }
        if (!address.isEmpty() && !photo)
            QVERIFY(v.services.logContains(QStringLiteral("Failed show")));
        v.screenshot(QStringLiteral("guest-photo-") +
                     QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        // Warnings are gone through instead of being forbidden, because a photo that fails to load
        // can make the engine warn; one that names the photo's address is accepted.
        const QStringList warnings = v.warnings.take();
        for (const QString& w : warnings) QVERIFY2(w.contains(address), qPrintable(w));
    }

    void placeholderFollowsTheDesign_data() {
        QTest::addColumn<QString>("design");  // design configuration, JSON
        QTest::addColumn<QString>("asset");
        QTest::addColumn<bool>("tinted");
        QTest::addColumn<QString>("ground");
        // Without avatar keys the packaged picture is used, tinted and on the general colour.
        QTest::newRow("no avatar keys") << "{}"
                                        << "assets/images/profile_male.svg" << true << "general";
        // Of the address only the file name is kept and looked for among the packaged images, so
        // nothing has to be fetched.
        QTest::newRow("neutral named")
            << R"({"avatar_placeholder_neutral": "https://cdn.example.com/img/neutral_face.png"})"
            << "assets/images/neutral_face.png" << false << "basic_1";
        // The male key does not change the picture, but its presence turns the tint off and
        // changes the ground.
        QTest::newRow("only male named") << R"({"avatar_placeholder_male": "img/male.svg"})"
                                         << "assets/images/profile_male.svg" << false << "basic_1";
    }
    void placeholderFollowsTheDesign() {
        QFETCH(QString, design);
        QFETCH(QString, asset);
        QFETCH(bool, tinted);
        QFETCH(QString, ground);
        // The row's JSON is put in as a whole object: "{}" becomes {"general_config": {"config":
        // {}}}. The string is declared before the view and outlives it, so the pointer passed in
        // stays valid.
        const std::string config =
            "{\"general_config\": {\"config\": " + design.toStdString() + "}}";
        GuestView v(QStringLiteral("basic"), {}, config.c_str());
        // The state is used directly, without QML, and is created after the view so that the
        // configured design is in place.
        WidgetProfileImageState state;
        QCOMPARE(state.placeholderAsset(), asset);
        // Stays empty in all three rows, even the one that names a web address.
        QCOMPARE(state.placeholderAddress(), QString());
        // An invalid colour stands for "draw the picture as it is".
        QCOMPARE(state.placeholderTint().isValid(), tinted);
        if (tinted) QCOMPARE(state.placeholderTint(), role("basic_1"));
        QCOMPARE(state.placeholderGround(), Design::instance()->roleColor(ground));
    }
};

// The test class is declared in a source file, so the moc output has to be included after it,
// below.
QTEST_MAIN(TestGuestPanel)
#include "test_guest_panel.moc"
