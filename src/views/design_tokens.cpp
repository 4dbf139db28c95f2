/*
 * Holds the text style and colour objects that QML binds to. A token keeps a source function and
 * caches its result; invalidate() drops the cache and emits changed, and the next read runs the
 * source again. DesignStyles owns one token per style and is driven by Design, while colours are
 * looked up afresh on every read.
 */
#include "views/design_tokens.h"

#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/service_display_scale.h"
#include "views/design.h"
#include "views/scale.h"

TextStyleToken::TextStyleToken(Source source, QObject* parent)
    : QObject(parent), m_source(std::move(source)) {}

TextStyleToken* TextStyleToken::following(Source source, QObject* parent) {
    auto* token = new TextStyleToken(std::move(source), parent);
    // The token is the receiver, so both connections end when it is deleted.
    connect(Design::instance(), &Design::designChanged, token, &TextStyleToken::invalidate);
    connect(Scale::instance(), &Scale::scaleChanged, token, &TextStyleToken::invalidate);
    return token;
}

TextStyleToken::Stamp TextStyleToken::stampInForce() {
    const auto& design = DesignSwitch::design();
    // f(1.0) yields the current font factor, so a scale change alters the stamp.
    return {&design, design.generation(), ServiceDisplayScale::f(1.0)};
}

const TextStyle& TextStyleToken::style() const {
    const Stamp stamp = stampInForce();
    // The stamp also catches a change whose signal has not reached this token yet.
    if (!m_style || stamp != m_stamp) {
        m_style = m_source();
        m_stamp = stamp;
    }
    return *m_style;
}

QFont TextStyleToken::font() const {
    return Design::toFont(style());
}

double TextStyleToken::fontSize() const {
    // Not rounded, unlike font(): a size of 13.5 stays 13.5 here while the font gets 14 px.
    return style().fontSize.value_or(14.0);
}

double TextStyleToken::lineHeight() const {
    const auto& height = style().height;
    // Size 20 with height 1.3 gives 26 pixels; without a height, 1.0 is a factor. lineHeightMode()
    // must branch on the same condition, or QML would take one for the other.
    return height ? fontSize() * *height : 1.0;
}

int TextStyleToken::lineHeightMode() const {
    // Values of QQuickText::LineHeightMode.
    return style().height ? 1 : 0;
}

void TextStyleToken::invalidate() {
    // Read lazily: a style nobody shows is never looked up (nor reported as unknown).
    m_style.reset();
    Q_EMIT changed();
}

QColor DesignColors::role(const QString& key) {
    return Design::instance()->roleColor(key);
}

DesignStyles::DesignStyles(QObject* parent)
    : QObject(parent),
      m_small(token("small")),
      m_small2(token("small_2")),
      m_gSmall2(token("g_small_2")),
      m_medium(token("medium")),
      m_name(token("name")),
      m_basic(token("basic")),
      m_big(token("big")),
      m_title(token("title")) {}

TextStyleToken* DesignStyles::token(const char* key) {
    const QString name = QString::fromLatin1(key);
    return new TextStyleToken(
        [name] { return DesignSwitch::scaledTextStyle(Design::instance()->roleStyle(name)); },
        this);
}

void DesignStyles::invalidate() {
    // A token left out of this list would not emit changed, and its bindings would keep the old
    // style.
    for (auto* t : {m_small, m_small2, m_gSmall2, m_medium, m_name, m_basic, m_big, m_title})
        t->invalidate();
}
