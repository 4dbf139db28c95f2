/*
 * Finds text in a shown window that a person could not read, and describes each finding in a
 * string. problems() collects the texts, below the topmost modal if one is open, and grabs the
 * window with and without them; the pixels that differ are the ink. Contrast, missing glyphs, text
 * leaving its card and colliding texts are judged on that ink, while broken words are found by
 * laying the text out again. The grabs need the texts' opacities changed for a moment, and each
 * step puts them back before the next one reads the scene.
 */
#include "legibility.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace legibility {
namespace {

// Dialogs and overlays that cover everything below them: a guest reads only the topmost.
const QStringList kModals = {QStringLiteral("WidgetGeneralDialog"), QStringLiteral("WidgetAlert"),
                             QStringLiteral("DialogPayment"), QStringLiteral("ProgressDialog")};
// Items whose bounds are the room a text has before a word must break.
const QStringList kPanels = {
    QStringLiteral("homeLeftPanel"),      QStringLiteral("WidgetOrder"),
    QStringLiteral("DialogPayment_card"), QStringLiteral("WidgetGeneralDialog_panel"),
    QStringLiteral("WidgetAlert"),        QStringLiteral("WidgetIdle")};
// A pixel whose colour moves less than this when the texts go is background.
constexpr int kGlyphDelta = 24;

// Turns one sRGB channel from 0..255 into linear light from 0 to 1, as the WCAG formula needs: 0
// gives 0, 128 about 0.216 and 255 gives 1.
double channel(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(QRgb c) {
    // The weights add up to 1, so white has luminance 1 and black 0.
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}
// The largest change in a single channel, not the sum: from #101010 to #202830 the steps are 16,
// 24 and 32, so the result is 32 and the pixel counts as ink.
int delta(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// One text as collect() found it. The item belongs to the scene, so a Text is of use only while
// the window's items live.
struct Text {
    QQuickItem* item;
    QString label;
    QString plain;
    QRectF painted;  // where the glyphs are laid out, in the scene
    QRect visible;   // the painted part left by clipping and the window, in pixels
};

bool isText(const QQuickItem* item) {
    // Matching by class name avoids a need for Qt Quick's private headers.
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
           item->inherits("QQuickTextEdit");
}

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString describe(const QQuickItem* item, const QString& text) {
    QString name = item->objectName();
    // An unnamed item borrows the name of its nearest named ancestor, marked with "/…"; the loop
    // stops once a name is found. Without one, the class name has to do.
    for (const QQuickItem* i = item->parentItem(); name.isEmpty() && i; i = i->parentItem()) {
        if (!i->objectName().isEmpty()) name = i->objectName() + QStringLiteral("/…");
    }
    if (name.isEmpty()) name = QString::fromLatin1(item->metaObject()->className());
    return name + QStringLiteral(" \"") + text.left(32) + u'"';
}

QString plainText(const QQuickItem* item) {
    // A text input draws displayText, which in a password field holds the mask characters and not
    // what was typed.
    QString text =
        item->property(item->inherits("QQuickTextInput") ? "displayText" : "text").toString();
    // Markup is not drawn, so "<b>Tea</b>" has to be checked as "Tea".
    if (text.contains(u'<')) text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// The box the glyphs take inside the item, after alignment.
QRectF paintedRect(const QQuickItem* item) {
    const double w = item->width(), h = item->height();
    double cw = item->property("contentWidth").toDouble();
    double ch = item->property("contentHeight").toDouble();
    if (item->property("elide").toInt() != 0) cw = std::min(cw, w);
    // The effective alignment takes right-to-left mirroring into account, so it is preferred where
    // the item has it.
    const int hAlign = item->property("effectiveHorizontalAlignment").isValid()
                           ? item->property("effectiveHorizontalAlignment").toInt()
                           : item->property("horizontalAlignment").toInt();
    const int vAlign = item->property("verticalAlignment").toInt();
    // Left and top alignment keep the 0. Content larger than the item gets a negative offset: 140
    // px centred in 100 px starts at -20, so the overflow shows on both sides.
    double x = 0, y = 0;
    if (hAlign & Qt::AlignRight) x = w - cw;
    if (hAlign & Qt::AlignHCenter) x = (w - cw) / 2;
    if (vAlign & Qt::AlignBottom) y = h - ch;
    if (vAlign & Qt::AlignVCenter) y = (h - ch) / 2;
    return item->mapRectToScene(QRectF(x, y, cw, ch));
}

QQuickItem* topModal(QQuickItem* item, QQuickItem* found = nullptr) {
    // A hidden or fully transparent item hides its subtree as well, so a closed dialog that is
    // still in the tree does not count.
    if (!item->isVisible() || item->opacity() <= 0.0) return found;
    if (kModals.contains(item->objectName())) found = item;
    QList<QQuickItem*> children = item->childItems();
    // Visits children from the lowest z to the highest; the stable sort keeps siblings of equal z
    // in their order, in which later ones are painted on top. As each match replaces the one
    // before, the last one found is the topmost.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children) found = topModal(child, found);
    return found;
}

void collect(QQuickItem* item, QRectF clip, std::vector<Text>* out) {
    if (!item->isVisible() || item->opacity() <= 0.0) return;
    // `clip` is passed by value, so the narrowing holds for this subtree and not for the siblings.
    if (item->clip()) clip &= sceneRect(item);
    if (isText(item)) {
        const QString plain = plainText(item);
        // Blank texts are left out here; if such an item is named in mustShow, the last check of
        // problems() reports it.
        if (!plain.trimmed().isEmpty()) {
            const QRectF painted = paintedRect(item);
            // A text clipped away completely still goes in, with an empty `visible` that the later
            // checks skip.
            out->push_back(Text{item, describe(item, plain), plain, painted,
                                (painted & clip).toAlignedRect()});
        }
    }
    for (QQuickItem* child : item->childItems()) collect(child, clip, out);
}

// A control shown as unavailable: WCAG asks no contrast of it.
bool isInactive(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isEnabled()) return true;
        // Controls may declare an `isEnabled` property of their own. Where there is none the
        // QVariant is invalid, which must not be read as false.
        const QVariant designed = i->property("isEnabled");
        if (designed.isValid() && !designed.toBool()) return true;
    }
    return false;
}

bool isAncestor(const QQuickItem* a, const QQuickItem* b) {
    for (const QQuickItem* i = b->parentItem(); i; i = i->parentItem()) {
        if (i == a) return true;
    }
    return false;
}

double panelWidth(const QQuickItem* item, double windowWidth) {
    for (const QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        // The nearest panel decides, so a panel nested in another gives the smaller room.
        if (kPanels.contains(i->objectName())) return i->width();
    }
    return windowWidth;
}

// The card a text sits on: the nearest filled rectangle below it that is not the whole window.
const QQuickItem* cardOf(const QQuickItem* item, const QSizeF& window) {
    for (const QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (!i->inherits("QQuickRectangle")) continue;
        const QColor fill = i->property("color").value<QColor>();
        if (fill.alpha() == 0) continue;
        // A filled rectangle as large as the window, give or take 1 px, is the page itself; the
        // search ends there, as anything further up lies behind it.
        if (i->width() >= window.width() - 1 && i->height() >= window.height() - 1) return nullptr;
        return i;
    }
    return nullptr;
}

// The text's colour as it lands on `behind`: its alpha and every opacity above it applied.
QRgb drawnColour(const QQuickItem* item, QRgb behind) {
    const QColor own = item->property("color").value<QColor>();
    // Handing back `behind` tells problems() that the text's colour is unknown, and it then keeps
    // the measured one.
    if (!own.isValid()) return behind;
    double opacity = own.alphaF();
    for (const QQuickItem* i = item; i; i = i->parentItem()) opacity *= i->opacity();
    const auto mix = [opacity](int over, int under) {
        // Black at a total opacity of 0.5 on white gives 255 + (0 - 255) * 0.5 = 127.5, rounded to
        // 128.
        return int(std::lround(under + (over - under) * opacity));
    };
    return qRgb(mix(own.red(), qRed(behind)), mix(own.green(), qGreen(behind)),
                mix(own.blue(), qBlue(behind)));
}

// Words the layout breaks inside, each with the two halves joined by "|".
QStringList brokenWords(const Text& t) {
    const int wrap = t.item->property("wrapMode").toInt();
    // A text that does not wrap, or has a single line, has no break to look at.
    if (wrap == 0 || t.item->property("lineCount").toInt() < 2) return {};
    // The breaks come from a second layout with the item's own font, wrap mode and width.
    QTextLayout layout(t.plain, t.item->property("font").value<QFont>());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapMode(wrap));
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> breaks;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(t.item->width());
        // The index of the first character of the next line. For the last line this is the size of
        // the text, which the loop below skips.
        breaks << line.textStart() + line.textLength();
    }
    layout.endLayout();
    QStringList words;
    for (const int at : breaks) {
        if (at <= 0 || at >= t.plain.size()) continue;
        // A break next to a space or a hyphen is a normal one; only between two letters or digits
        // does it split a word. "Coffee" broken at 3 widens to 0..6 and is listed as "Cof|fee".
        if (!t.plain.at(at - 1).isLetterOrNumber() || !t.plain.at(at).isLetterOrNumber()) continue;
        int from = at, to = at;
        while (from > 0 && t.plain.at(from - 1).isLetterOrNumber()) --from;
        while (to < t.plain.size() && t.plain.at(to).isLetterOrNumber()) ++to;
        words << t.plain.mid(from, at - from) + u'|' + t.plain.mid(at, to - at);
    }
    return words;
}

}  // namespace

// The order of the colours does not matter. The result runs from 1 for equal luminance to 1.05 /
// 0.05 = 21 for black on white.
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The window must not be null and should be on screen, since the verdicts come from its grabs. An
// empty list means that nothing was found.
QStringList problems(QQuickWindow* window, const Options& options) {
    QStringList found;
    QQuickItem* root = window->contentItem();
    // With a modal open, texts behind it are not collected, so they stay in both grabs and count
    // as background.
    QQuickItem* reading = topModal(root);
    const QSizeF size = window->size();
    std::vector<Text> texts;
    collect(reading ? reading : root, QRectF(QPointF(0, 0), size), &texts);
    // Items are measured in logical units and grabs in device pixels. At a ratio of 1.5, x 10 and
    // width 5 become 15 to 22.5, rounded outwards to 8 pixels.
    const double dpr = window->devicePixelRatio();
    const auto pixels = [dpr](const QRect& r) {
        return QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr).toAlignedRect();
    };

    // The same frame with and without the texts: what changes is what the glyphs drew.
    const QImage with = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    // Matched to `texts` by index, so that vector must not be sorted or resized from here on.
    std::vector<qreal> opacities;
    for (const Text& t : texts) {
        opacities.push_back(t.item->opacity());
        t.item->setOpacity(0);
    }
    const QImage without = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    for (size_t i = 0; i < texts.size(); ++i) texts[i].item->setOpacity(opacities[i]);
    const QRect bounds = with.rect();

    // Takes an area in scene units and returns device pixels. It compares the two stored grabs, so
    // calling it again costs no new frame.
    const auto glyphPixels = [&](const QRect& area) {
        std::vector<QPoint> at;
        // Cutting to the image keeps pixel() in range; for an empty area the loops below do not
        // run.
        const QRect r = pixels(area) & bounds;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                if (delta(with.pixel(x, y), without.pixel(x, y)) >= kGlyphDelta)
                    at.push_back({x, y});
            }
        }
        return at;
    };

    QHash<QQuickItem*, int> glyphCount;
    for (const Text& t : texts) {
        if (t.visible.isEmpty()) continue;
        std::vector<QPoint> glyphs = glyphPixels(t.visible);
        // Stored before the inactive check, so a disabled text still counts as drawn for mustShow.
        glyphCount.insert(t.item, int(glyphs.size()));
        const QFont font = t.item->property("font").value<QFont>();
        // A font set in points has no pixel size; at 96 dpi 18 pt are 24 px.
        const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3.0;
        // WCAG calls text large from 18 pt, or from 14 pt when bold, and asks 3:1 of it instead of
        // 4.5:1.
        const bool large = px >= 24 || (font.weight() >= QFont::Bold && px >= 18.66);
        const double needed = large ? 3.0 : 4.5;
        if (isInactive(t.item)) continue;
        if (glyphs.empty()) {
            // A line the list has scrolled mostly out of view shows a sliver without ink.
            const QRectF painted = t.painted & QRectF(QPointF(0, 0), size);
            if (t.visible.height() < painted.height() * 0.9) continue;
            const QRgb declared = t.item->property("color").value<QColor>().rgb();
            const QRect r = pixels(t.visible) & bounds;
            // There is no ink to measure, so the background is sampled in the middle of the
            // visible part.
            const QRgb behind = r.isEmpty() ? declared : without.pixel(r.center());
            found << t.label + QStringLiteral(" draws no glyph (%1 on %2, %3:1)")
                                   .arg(QColor(declared).name(), QColor(behind).name())
                                   .arg(contrast(declared, behind), 0, 'f', 2);
            continue;
        }
        // The strongest few glyph pixels: the cores of the strokes, where the glyph has its own
        // colour (the thin strokes of small text have few such pixels; the rest is blended).
        std::sort(glyphs.begin(), glyphs.end(), [&](const QPoint& a, const QPoint& b) {
            return delta(with.pixel(a), without.pixel(a)) > delta(with.pixel(b), without.pixel(b));
        });
        // Fewer than three pixels will do: the empty case has left the loop above, so mean() does
        // not divide by zero.
        const size_t cores = std::min<size_t>(3, glyphs.size());
        double ink[3] = {}, back[3] = {};
        for (size_t i = 0; i < cores; ++i) {
            const QRgb a = with.pixel(glyphs[i]), b = without.pixel(glyphs[i]);
            ink[0] += qRed(a), ink[1] += qGreen(a), ink[2] += qBlue(a);
            back[0] += qRed(b), back[1] += qGreen(b), back[2] += qBlue(b);
        }
        const auto mean = [cores](const double* c) {
            return qRgb(int(c[0] / cores + 0.5), int(c[1] / cores + 0.5), int(c[2] / cores + 0.5));
        };
        const QRgb behind = mean(back);
        QRgb glyph = mean(ink);
        // Anti-aliasing blends even the cores of thin strokes with what is behind. When the
        // cores lie between the background and the text's own colour, that colour is what
        // the glyphs are drawn in; otherwise (styled runs, effects) the cores are all we know.
        if (const QRgb own = drawnColour(t.item, behind); own != behind) {
            // `span` is the step from the background to the text's own colour, `seen` the step to
            // the measured ink.
            const double span[3] = {double(qRed(own) - qRed(behind)),
                                    double(qGreen(own) - qGreen(behind)),
                                    double(qBlue(own) - qBlue(behind))};
            const double seen[3] = {double(qRed(glyph) - qRed(behind)),
                                    double(qGreen(glyph) - qGreen(behind)),
                                    double(qBlue(glyph) - qBlue(behind))};
            const double norm = span[0] * span[0] + span[1] * span[1] + span[2] * span[2];
            // The share of `span` that the ink covers. For black text on white with cores of grey
            // 102, span is -255 and seen -153 in each channel, so `along` is 0.6.
            const double along =
                (seen[0] * span[0] + seen[1] * span[1] + seen[2] * span[2]) / std::max(1.0, norm);
            double off = 0;
            // What is left of `seen` beside that line: a large rest means another hue, not a
            // blend.
            for (int c = 0; c < 3; ++c) off = std::max(off, std::abs(seen[c] - along * span[c]));
            // In the example `off` is 0 and black is used. Ink that is too faint, stronger than
            // the text's colour or off the line keeps its measured colour.
            if (along > 0.3 && along < 1.1 && off < kGlyphDelta) glyph = own;
        }
        const double ratio = contrast(glyph, behind);
        if (ratio < needed) {
            found << t.label + QStringLiteral(" contrast %1:1 < %2:1 (%3 on %4, %5 px)")
                                   .arg(ratio, 0, 'f', 2)
                                   .arg(needed, 0, 'f', 1)
                                   .arg(QColor(glyph).name(), QColor(behind).name())
                                   .arg(px, 0, 'f', 0);
        }
    }

    // Unlike the contrast check, this pass takes in inactive texts as well.
    for (const Text& t : texts) {
        if (t.visible.isEmpty()) continue;
        const QFont font = t.item->property("font").value<QFont>();
        for (const QString& word : brokenWords(t)) {
            QString whole = word;
            // The bar only marks the break and would add to the measured width.
            whole.remove(u'|');
            const double wide = QFontMetricsF(font).horizontalAdvance(whole);
            // A word wider than its panel has to break somewhere. In a 300 px panel a broken word
            // of 180 px is reported and one of 320 px is not.
            if (wide <= panelWidth(t.item, size.width()))
                found << t.label + QStringLiteral(" breaks the word \"") + word +
                             QStringLiteral("\" (%1 px wide)").arg(wide, 0, 'f', 0);
        }
        if (const QQuickItem* card = cardOf(t.item, size)) {
            // One unit of slack on each side absorbs rounding and soft glyph edges.
            const QRectF room = sceneRect(card).adjusted(-1, -1, 1, 1);
            // The line box may reach past the card; only ink outside it counts.
            const auto inkOutside = [&] {
                const QRect box = t.painted.toAlignedRect() & QRect(QPoint(0, 0), size.toSize());
                for (const QPoint& at : glyphPixels(box)) {
                    // Ink positions are device pixels and go back to scene units before the
                    // comparison.
                    if (!room.contains(QPointF(at) / dpr)) return true;
                }
                return false;
            };
            // The comparison of boxes comes first and spares most texts that fit the pixel scan.
            if (!room.contains(t.painted) && inkOutside())
                found << t.label + QStringLiteral(" runs out of its card (%1,%2 %3x%4 outside %5)")
                                       .arg(t.painted.x(), 0, 'f', 0)
                                       .arg(t.painted.y(), 0, 'f', 0)
                                       .arg(t.painted.width(), 0, 'f', 0)
                                       .arg(t.painted.height(), 0, 'f', 0)
                                       .arg(describe(card, QString()));
        }
    }

    // Where two texts' boxes meet, each is drawn alone: only ink of both on one pixel is a
    // collision, not one text's glyphs inside the other's line box.
    QHash<QQuickItem*, QImage> alone;
    // Grabs the window with this one text showing and keeps the image by item, so a text that
    // meets several others is grabbed once.
    const auto inkOf = [&](const Text& t) -> const QImage& {
        auto it = alone.find(t.item);
        if (it != alone.end()) return *it;
        for (const Text& other : texts) other.item->setOpacity(other.item == t.item ? 1 : 0);
        // The index comes from the address, so `t` has to be an element of `texts` and not a copy.
        t.item->setOpacity(opacities[size_t(&t - texts.data())]);
        QImage image = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        for (size_t i = 0; i < texts.size(); ++i) texts[i].item->setOpacity(opacities[i]);
        return *alone.insert(t.item, image);
    };
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const Text &a = texts[i], &b = texts[j];
            // Opacity passes down to children, so a text nested in another cannot be drawn without
            // it.
            if (isAncestor(a.item, b.item) || isAncestor(b.item, a.item)) continue;
            const QRect both = pixels(a.visible & b.visible) & bounds;
            // Grabs are slow, so pairs with hardly any ink where they meet are dropped before
            // inkOf() is asked.
            if (both.isEmpty() || glyphPixels(a.visible & b.visible).size() < 4) continue;
            const QImage& inkA = inkOf(a);
            const QImage& inkB = inkOf(b);
            int shared = 0;
            for (int y = both.top(); y <= both.bottom(); ++y) {
                for (int x = both.left(); x <= both.right(); ++x) {
                    // The grab without texts is the common background against which both inks are
                    // measured.
                    const QRgb under = without.pixel(x, y);
                    if (delta(inkA.pixel(x, y), under) >= kGlyphDelta &&
                        delta(inkB.pixel(x, y), under) >= kGlyphDelta)
                        ++shared;
                }
            }
            // Fewer than four common pixels are let pass, as touching glyph edges can produce
            // them.
            if (shared >= 4)
                found << a.label + QStringLiteral(" is drawn over ") + b.label +
                             QStringLiteral(" (%1 px of both)").arg(shared);
        }
    }

    for (const QString& name : options.mustShow) {
        const auto it = std::find_if(texts.begin(), texts.end(),
                                     [&](const Text& t) { return t.item->objectName() == name; });
        // A name that was not collected, because the item is hidden, blank or behind a modal, is
        // reported in the same way as one without ink.
        if (it == texts.end() || it->visible.isEmpty() || glyphCount.value(it->item) == 0)
            found << name + QStringLiteral(" is drawn empty");
    }
    return found;
}

}  // namespace legibility
