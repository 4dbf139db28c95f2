#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QList>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QTextLayout>
#include <memory>

#include "app/libs/orvane_core/tools/tools_rich_text.h"

// A promotion name drawn at the largest font size that fits its box, with the colour markers
// behind the marked words. The box is the item's own size.
class WidgetPromoName : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(int maxLines READ maxLines WRITE setMaxLines NOTIFY maxLinesChanged FINAL)
    // What the layout came to, for the card and for people checking it.
    Q_PROPERTY(double fontSize READ fontSize NOTIFY laidOut FINAL)
    Q_PROPERTY(double baseFontSize READ baseFontSize NOTIFY laidOut FINAL)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY laidOut FINAL)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY laidOut FINAL)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut FINAL)
    Q_PROPERTY(QString text READ text NOTIFY laidOut FINAL)

public:
    // Longer names are cut here before layout: the back office may send anything, and the
    // size search lays the text out several times on the UI thread.
    static constexpr qsizetype maxDrawnChars = 1000;

    struct Marker {
        QRectF rect;
        QColor color;
    };
    // One laid-out name: where its lines went and how much room they took.
    struct Layout {
        std::unique_ptr<QTextLayout> text;
        double width = 0;        // the widest line
        double height = 0;       // all lines kept
        int lines = 0;           // lines kept
        bool overLimit = false;  // more lines than allowed, or a longer text than the box
    };

    explicit WidgetPromoName(QQuickItem* parent = nullptr);
    ~WidgetPromoName() override;

    QString name() const { return m_name; }
    void setName(const QString& name);
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int maxLines);

    double fontSize() const { return m_fontSize; }
    double baseFontSize() const { return m_baseFontSize; }
    double contentWidth() const { return m_layout.width; }
    double contentHeight() const { return m_layout.height; }
    int lineCount() const { return m_layout.lines; }
    QString text() const { return m_text; }
    const QList<Marker>& markers() const { return m_markers; }
    // Whether the name fits the box at that (unscaled) font size.
    bool fitsAt(double size) const;

    void paint(QPainter* painter) override;

    // Lays `spans` out at `font` in a box `width` wide; `lineHeight` is a multiple of the size
    // (none: the font's own). `anywhere` also breaks inside words that are wider than the box.
    static Layout layoutSpans(const QList<RichTextSpan>& spans, const QFont& font,
                              std::optional<double> lineHeight, Qt::Alignment alignment,
                              double width, int maxLines, bool anywhere);
    // The test of the size search: within the line limit, the box's height and its width.
    static bool fits(const Layout& layout, double width, double height);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

Q_SIGNALS:
    void nameChanged();
    void maxLinesChanged();
    void laidOut();

private:
    void relayout();

    QString m_name;
    int m_maxLines = 3;
    double m_fontSize = 0;
    double m_baseFontSize = 0;
    QString m_text;
    QList<RichTextSpan> m_spans;
    TextStyle m_style;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    Layout m_layout;
    QList<Marker> m_markers;
};
