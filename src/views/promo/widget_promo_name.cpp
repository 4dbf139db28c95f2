/*
 * Turns a promotion name into coloured spans, searches for a font size at which they fit the item,
 * and keeps the finished lines and marker rectangles for painting. A new name, line limit, item
 * size, design or scale runs relayout(), which works everything out again from m_name, then emits
 * laidOut and asks for a repaint. layoutSpans() and fits() are static and take the box as
 * arguments, so the size search and fitsAt() measure by the same rules. paint() only draws what
 * the last relayout() left.
 */
#include "views/promo/widget_promo_name.h"

#include <QPainter>
#include <QTextOption>
#include <cmath>

#include "app/models/app_context.h"
#include "app/services/service_display_scale.h"
#include "support/libs/logger/logger.h"
#include "views/design.h"
#include "views/scale.h"

namespace {
using Preset = DesignSwitch::Preset;

// relayout() reads style.fontSize without checking it, so baseStyle() has to put a size there
// whatever the design gives.
struct BaseStyle {
    TextStyle style;
    QColor color;
    Qt::Alignment alignment;
};

BaseStyle baseStyle(const QString& name) {
    auto* design = Design::instance();
    const Preset preset = DesignSwitch::presetInForce();
    const bool dark = DesignSwitch::isDark();
    BaseStyle out;
    QString role = QStringLiteral("basic");
    QString color;
    switch (preset) {
        case Preset::basic:
            color = dark ? QStringLiteral("basic_3") : QStringLiteral("plain_1");
            out.alignment = Qt::AlignLeft;
            break;
        case Preset::classic:
            role = QStringLiteral("title");
            color = dark ? QStringLiteral("basic_2") : QStringLiteral("basic_3");
            out.alignment = Qt::AlignHCenter;
            break;
        case Preset::modern:
            color = QStringLiteral("secondary");
            out.alignment = Qt::AlignHCenter;
            break;
    }
    TextStyle style = design->roleStyle(role);
    // The design's size is scaled like every font; 60 is the start when the style has none.
    double size = style.fontSize ? ServiceDisplayScale::f(*style.fontSize) : 60.0;
    // The 2 comes off after scaling, and the length is that of the raw name passed in: with 9
    // characters a start of 60 becomes 58, with 8 it stays 60.
    if (preset == Preset::modern && name.size() > 8) size -= 2;
    out.style = style.withFontSize(size);
    out.color = design->roleColor(color);
    return out;
}

// The drawn text of the spans: line breaks become the layout's own line separator.
QString plainText(const QList<RichTextSpan>& spans) {
    QString text;
    for (const auto& span : spans) text += span.text;
    // QTextLayout does not break a line at '\n'. The swap is one character for one, so offsets
    // counted over the spans still match this text.
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

// Keeps at most `limit` characters of the items, in order.
QList<TextItem> capped(QList<TextItem> items, qsizetype limit) {
    // With a limit of 1000, items of 600 and 500 characters become 600 and 400, and later items
    // are dropped. An item left with no characters is dropped too.
    qsizetype total = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (total + items[i].text.size() > limit) {
            items[i].text.truncate(limit - total);
            items.resize(items[i].text.isEmpty() ? i : i + 1);
            break;
        }
        total += items[i].text.size();
    }
    return items;
}
}  // namespace

WidgetPromoName::WidgetPromoName(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Both the colours and the starting size come from the design and scale, so the stored spans
    // and layout are stale after either changes.
    connect(Design::instance(), &Design::designChanged, this, &WidgetPromoName::relayout);
    connect(Scale::instance(), &Scale::scaleChanged, this, &WidgetPromoName::relayout);
}

WidgetPromoName::~WidgetPromoName() = default;

void WidgetPromoName::setName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    // Listeners of nameChanged still read the old text, sizes and markers; those are renewed by
    // relayout() and announced by laidOut.
    Q_EMIT nameChanged();
    relayout();
}

void WidgetPromoName::setMaxLines(int maxLines) {
    if (maxLines == m_maxLines) return;
    m_maxLines = maxLines;
    Q_EMIT maxLinesChanged();
    relayout();
}

void WidgetPromoName::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Lines and markers are kept in item coordinates, so moving the item needs no new layout.
    if (newGeometry.size() != oldGeometry.size()) relayout();
}

WidgetPromoName::Layout WidgetPromoName::layoutSpans(const QList<RichTextSpan>& spans,
                                                     const QFont& font,
                                                     std::optional<double> lineHeight,
                                                     Qt::Alignment alignment, double width,
                                                     int maxLines, bool anywhere) {
    Layout out;
    const QString text = plainText(spans);
    out.text = std::make_unique<QTextLayout>(text, font);
    QList<QTextLayout::FormatRange> formats;
    // Running offset of the span in the joined text: spans of 5 and 3 characters get the ranges
    // 0+5 and 5+3.
    qsizetype at = 0;
    for (const auto& span : spans) {
        QTextCharFormat format;
        format.setForeground(span.colorRole.isEmpty()
                                 ? Design::toColor(span.color)
                                 : Design::instance()->roleColor(span.colorRole));
        formats.append({int(at), int(span.text.size()), format});
        at += span.text.size();
    }
    out.text->setFormats(formats);
    QTextOption option(alignment);
    // With plain word wrap an overlong word keeps its full width, which is how fits() finds out
    // that the size is too large. Breaking anywhere would hide that.
    option.setWrapMode(anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                : QTextOption::WordWrap);
    out.text->setTextOption(option);
    out.text->setCacheEnabled(true);

    const double lineWidth = std::max(0.0, width);
    // Zero, or a negative value when the font has no pixel size, selects the font's own line
    // height below.
    const double fixed = lineHeight ? *lineHeight * font.pixelSize() : 0;
    double y = 0;
    double bottom = 0;
    out.text->beginLayout();
    for (QTextLine line = out.text->createLine(); line.isValid(); line = out.text->createLine()) {
        line.setLineWidth(lineWidth);
        const double step = fixed > 0 ? fixed : line.height();
        // Lines stand a fixed step apart; the box must also hold the last line's glyphs
        // when the design's step is tighter than the font's own line.
        line.setPosition(QPointF(0, y));
        bottom = std::max(bottom, y + line.height());
        y += step;
        out.width = std::max(out.width, double(line.naturalTextWidth()));
        ++out.lines;
        // A limit of zero or less means no limit.
        if (maxLines > 0 && out.lines >= maxLines) {
            // The rest is not drawn: the text did not fit in the allowed lines.
            out.overLimit = line.textStart() + line.textLength() < text.size();
            break;
        }
    }
    out.text->endLayout();
    out.height = std::max(y, bottom);
    return out;
}

// The 0.01 absorbs rounding: a height of 40.005 still fits a box of 40.
bool WidgetPromoName::fits(const Layout& layout, double width, double height) {
    return !layout.overLimit && layout.height <= height + 0.01 && layout.width <= width + 0.01;
}

void WidgetPromoName::relayout() {
    const double boxWidth = width();
    const double boxHeight = height();
    // A temporary promotion, used only to split the name into its typed text items.
    Promotion promotion;
    promotion.name = m_name;
    auto items = promotion.getNameTextItems(m_maxLines);
    qsizetype total = 0;
    for (const auto& item : items) total += item.text.size();
    if (total > maxDrawnChars) {
        logW(QStringLiteral("Название акции обрезано для показа, символов[%1]").arg(total));
        items = capped(items, maxDrawnChars);
    }

    const BaseStyle base = baseStyle(m_name);
    const auto preset = DesignSwitch::presetInForce();
    const bool upper = Design::instance()->isDefaultUpperCase();
    const auto spans = ToolsRichText::buildSpans(items, base.color.rgba(), upper, preset);
    const double f = *base.style.fontSize;
    m_baseFontSize = f;

    auto fontAt = [&](double size) { return Design::toFont(base.style.withFontSize(size)); };
    // No box yet: nothing to fit, the next size change lays out again.
    double size = f;
    if (boxWidth > 0 && boxHeight > 0) {
        // Measured with word wrap only, so a long word first pushes the size down; the final
        // layout below may break it.
        size = ToolsRichText::_calculateFontSize(f, 1.0, [&](double s) {
            return fits(layoutSpans(spans, fontAt(s), base.style.height, base.alignment, boxWidth,
                                    m_maxLines, false),
                        boxWidth, boxHeight);
        });
    }
    // Kept so that fitsAt() can measure the same spans and style later.
    m_fontSize = size;
    m_spans = spans;
    m_style = base.style;
    m_alignment = base.alignment;
    // Drawn breaking inside words when a word is wider than the box, and cut at the line limit
    // and the box's height: what did not fit at the smallest size never spills out of the card.
    m_layout = layoutSpans(spans, fontAt(size), base.style.height, base.alignment, boxWidth,
                           m_maxLines, true);
    if (m_layout.height > boxHeight && boxHeight > 0) {
        const double fixed = base.style.height ? *base.style.height * fontAt(size).pixelSize() : 0;
        int keep = 0;
        double y = 0;
        for (int i = 0; i < m_layout.lines; ++i) {
            const double lineHeight = m_layout.text->lineAt(i).height();
            if (std::max(y + (fixed > 0 ? fixed : lineHeight), y + lineHeight) > boxHeight + 0.01)
                break;
            y += fixed > 0 ? fixed : lineHeight;
            ++keep;
        }
        // A limit of 0 would mean unlimited, hence at least 1. When no line fits, the empty layout
        // replaces the result, leaving paint() nothing to draw and the marker loop no lines.
        m_layout = layoutSpans(spans, fontAt(size), base.style.height, base.alignment, boxWidth,
                               std::max(1, keep), true);
        if (keep == 0) m_layout = Layout{};
    }
    m_text = plainText(spans);

    // Markers: each coloured segment on its first occurrence in the name, as laid out.
    m_markers.clear();
    const QString family = base.style.fontFamily;
    const bool tall = family == u"Pragmatica" || family == u"Helsa Display";
    const double dy = tall ? 11 : 0;
    const double dh = tall ? -18 : 0;
    const QString lower = m_text.toLower();
    for (const auto& span : spans) {
        if (!TextItemType::isColor(span.type) || span.markerRole == ToolsRichText::transparent)
            continue;
        QString needle = span.text.toLower();
        needle.replace(u'\n', QChar::LineSeparator);
        // Both sides are lower case, so a change of letter case between span and text does not
        // lose the marker.
        const qsizetype start = needle.isEmpty() ? -1 : lower.indexOf(needle);
        if (start < 0) continue;
        const qsizetype end = start + needle.size();
        const QColor color = Design::instance()->roleColor(span.markerRole);
        for (int i = 0; i < m_layout.lines; ++i) {
            const QTextLine line = m_layout.text->lineAt(i);
            const qsizetype from = std::max<qsizetype>(start, line.textStart());
            const qsizetype to = std::min<qsizetype>(end, line.textStart() + line.textLength());
            if (from >= to) continue;
            const double x1 = line.cursorToX(int(from));
            const double x2 = line.cursorToX(int(to));
            // In right-to-left text the end lies left of the start, hence the minimum and the
            // absolute value.
            const QRectF box(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height());
            m_markers.append(
                Marker{QRectF(box.left() - 6, box.top() + dy, box.width() + 12, box.height() + dh),
                       color});
        }
    }
    // Emitted last, when size, text, layout and markers all belong to the same pass.
    Q_EMIT laidOut();
    update();
}

bool WidgetPromoName::fitsAt(double size) const {
    return fits(layoutSpans(m_spans, Design::toFont(m_style.withFontSize(size)), m_style.height,
                            m_alignment, width(), m_maxLines, false),
                width(), height());
}

void WidgetPromoName::paint(QPainter* painter) {
    // Null before the first layout and when not even one line fitted the height.
    if (!m_layout.text) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const auto& marker : m_markers) {
        painter->setBrush(marker.color);
        painter->drawRoundedRect(marker.rect, 4, 4);
    }
    // Restores the pen and brush before the text, which is drawn after the markers so that it lies
    // on top.
    painter->restore();
    m_layout.text->draw(painter, QPointF(0, 0));
}
