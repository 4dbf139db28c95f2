/*
 * Derives the invitation's texts and colours from the current order's loyalty data, holding no
 * state of its own. The loyalty text is cut into digit and plain runs by `styledRuns()`;
 * `loyaltyRuns()` and `loyaltyMarkup()` both build on that split and on `runColor()`, so the two
 * forms agree.
 */
#include "views/guest/widget_anonym_state.h"

#include <QRegularExpression>

#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/translate/app_translates.h"
#include "views/design.h"

WidgetAnonymState::WidgetAnonymState(QObject* parent) : GuestViewState(parent) {}

bool WidgetAnonymState::shown() const {
    if (!context()) return false;
    // The code to scan does not count here: with both texts empty the invitation stays hidden even
    // if `qrData()` has a value.
    return !greeting().isEmpty() || !loyaltyText().isEmpty();
}

QString WidgetAnonymState::greeting() const {
    return UpperCaseExtension::toUpperCaseIfDefault(order().loyalty.anonymousGreetingText);
}

QString WidgetAnonymState::loyaltyText() const {
    return UpperCaseExtension::toUpperCaseIfDefault(order().loyalty.anonymousLoyaltyText);
}

QString WidgetAnonymState::qrData() const {
    return order().loyalty.anonymousQrData;
}

// "Get 10% of 500" gives "Get ", "10", "% of " and "500", with the second and fourth marked as
// digits. `at` is the end of the last match, so text between matches is added only when there is
// some. Empty input gives an empty list.
QList<WidgetAnonymState::Run> WidgetAnonymState::styledRuns(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QList<Run> runs;
    qsizetype at = 0;
    for (auto it = digits.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart() > at) runs.append({text.mid(at, m.capturedStart() - at), false});
        runs.append({m.captured(), true});
        at = m.capturedEnd();
    }
    // Text after the last number, or the whole text when it has no digits.
    if (at < text.size()) runs.append({text.mid(at), false});
    return runs;
}

QColor WidgetAnonymState::cardColor() {
    return Design::instance()->roleColor(QStringLiteral("plain_1"));
}

QColor WidgetAnonymState::greetingColor() {
    return Design::instance()->readableOn(
        Design::instance()->color(QStringLiteral("plain_2"), QStringLiteral("plain_1"),
                                  QStringLiteral("plain_1")),
        cardColor());
}

// Plain runs share the greeting's colour; digit runs start from `general` and are fitted to the
// same card colour.
QColor WidgetAnonymState::runColor(bool digits) {
    if (digits) {
        // The runs are drawn in the `name` style: large enough on most screens for 3:1.
        const QFont font = Design::toFont(
            DesignSwitch::scaledTextStyle(Design::instance()->roleStyle(QStringLiteral("name"))));
        return Design::instance()->readableOn(
            Design::instance()->roleColor(QStringLiteral("general")), cardColor(), font);
    }
    return greetingColor();
}

QVariantList WidgetAnonymState::loyaltyRuns() const {
    QVariantList out;
    for (const Run& run : styledRuns(loyaltyText()))
        out.append(QVariantMap{{QStringLiteral("text"), run.text},
                               {QStringLiteral("digits"), run.digits},
                               {QStringLiteral("color"), runColor(run.digits)}});
    return out;
}

QString WidgetAnonymState::loyaltyMarkup() const {
    // Escaping comes before line breaks are turned into tags, otherwise the added <br> would be
    // escaped as well. One `arg` call fills both places, so a percent sign in the text is not
    // taken for a placeholder.
    QString markup;
    for (const Run& run : styledRuns(loyaltyText())) {
        // Outside text: escaped, so it can never become markup of its own.
        markup += QStringLiteral("<font color=\"%1\">%2</font>")
                      .arg(runColor(run.digits).name(QColor::HexArgb),
                           run.text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    }
    return markup;
}
