// Time to parse and fit 100 promotion names: the markup into text items and spans, then the
// size search that lays each name out in a card's name box. Five runs; run the Release build
// for figures.
#include <QFont>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>

#include "app/libs/orvane_core/tools/tools_rich_text.h"
#include "app/models/app_context.h"
#include "views/promo/widget_promo_name.h"

namespace {
double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Name i takes shape i % 5 with i in place of %1, so i = 7 gives the third shape with the number
// 7. In the fourth shape repeated(16) applies to the second literal alone, so %1 still occurs
// once. The doubled backslash hands the parser a backslash and an n, not a line break.
QStringList names() {
    const QStringList shapes{
        QStringLiteral("Скидка @GENERAL@%1%@GENERAL@ на пиццу"),
        QStringLiteral("!code!SALE%1!code! Второй кофе за полцены\\nтолько сегодня"),
        QStringLiteral("Комбо №%1 !hide!служебное!hide! @GREEN@бургер@GREEN@ и напиток"),
        QStringLiteral("%1 ") + QStringLiteral("Очень длинное название акции ").repeated(16),
        QStringLiteral("🍕 @TERTIARY@Пицца %1 🔥@TERTIARY@ /nв подарок @ERROR@без@ERROR@ условий")};
    QStringList out;
    for (int i = 0; i < 100; ++i) out << shapes[i % shapes.size()].arg(i);
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    // Must come before the QGuiApplication constructor, which picks the platform plugin; offscreen
    // lets the run work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList all = names();
    const QSizeF box(300, 160);
    const double base = 32;
    const QFont font(QStringLiteral("DejaVu Sans"));
    for (int run = 1; run <= 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        // Starts empty in each run, so every run parses all 100 names again instead of reusing
        // earlier spans.
        QList<QList<RichTextSpan>> parsed;
        for (const QString& name : all) {
            Promotion promotion;
            promotion.name = name;
            auto spans = ToolsRichText::buildSpans(promotion.getNameTextItems(3), 0xFF202020, true,
                                                   DesignSwitch::Preset::basic);
            for (auto& span : spans) span.colorRole.clear();  // no design in a benchmark
            parsed << spans;
        }
        const double parse = millisSince(start);

        // The clock restarts here, after the parse time has been taken, so the fit figure holds
        // none of the parsing.
        start = std::chrono::steady_clock::now();
        double sizes = 0;
        for (const auto& spans : parsed) {
            // The search decides which sizes to try and calls the lambda for each; every call lays
            // the name out afresh, so the fit time grows with the number of tries.
            sizes += ToolsRichText::_calculateFontSize(base, 1.0, [&](double size) {
                QFont f = font;
                // Pixel sizes are whole numbers, so the candidate is cut down: 31.9 is measured as
                // 31. It is set on a copy, which leaves the shared font as it was for the next
                // try.
                f.setPixelSize(int(size));
                return WidgetPromoName::fits(
                    WidgetPromoName::layoutSpans(spans, f, 1.2, Qt::AlignLeft, box.width(), 3,
                                                 false),
                    box.width(), box.height());
            });
        }
        const double fit = millisSince(start);
        std::printf(
            "100 names  run %d  parse %8.3f ms  fit %9.3f ms  total %9.3f ms  (mean size "
            "%.1f)\n",
            run, parse, fit, parse + fit, sizes / parsed.size());
    }
    return 0;
}
