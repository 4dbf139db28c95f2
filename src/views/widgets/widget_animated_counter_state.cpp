/*
 * Counts a number from its previous value to a new one and formats each step as text. setValue()
 * starts the animation, whose frames go through setShown(), and text() is built on demand from the
 * shown number, prefix, suffix, precision and separator. Values set before componentComplete() are
 * shown without counting.
 */
#include "views/widgets/widget_animated_counter_state.h"

#include <QPointF>
#include <QRegularExpression>
#include <QVariantAnimation>
#include <cmath>

#include "support/utils/run_detached.h"

WidgetAnimatedCounterState::WidgetAnimatedCounterState(QObject* parent)
    : QObject(parent), m_animation(new QVariantAnimation(this)) {
    m_animation->setObjectName(QStringLiteral("WidgetAnimatedCounter_animation"));
    m_animation->setEasingCurve(easeCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            guarded("WidgetAnimatedCounter.frame",
                    [this](const QVariant& v) { setShown(v.toDouble()); }));
    connect(m_animation, &QAbstractAnimation::stateChanged, this,
            [this] { Q_EMIT runningChanged(); });
}

QEasingCurve WidgetAnimatedCounterState::easeCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) and has to end at (1, 1), so that the count finishes exactly on
    // its end value.
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

void WidgetAnimatedCounterState::componentComplete() {
    m_complete = true;
}

void WidgetAnimatedCounterState::setValue(double value) {
    if (!m_complete) {
        // Until the counter is built, a value is its starting point: nothing to count from.
        m_value = m_previous = value;
        setShown(value);
        Q_EMIT valueChanged();
        return;
    }
    if (value == m_value) return;
    // A new count starts from the last target, not from the number on screen: a count from 10 to
    // 20 that shows 15 goes on from 20 when the value becomes 30.
    m_previous = m_value;
    m_value = value;
    Q_EMIT valueChanged();
    // Stopped before the jump below too, or frames of the old count would overwrite the new value.
    m_animation->stop();
    if (m_duration <= 0) {
        setShown(value);
        return;
    }
    m_animation->setDuration(m_duration);
    m_animation->setStartValue(m_previous);
    m_animation->setEndValue(m_value);
    setShown(m_previous);
    m_animation->start();
}

void WidgetAnimatedCounterState::setPrefix(const QString& prefix) {
    if (prefix == m_prefix) return;
    m_prefix = prefix;
    Q_EMIT textChanged();
}

void WidgetAnimatedCounterState::setSuffix(const QString& suffix) {
    if (suffix == m_suffix) return;
    m_suffix = suffix;
    Q_EMIT textChanged();
}

void WidgetAnimatedCounterState::setDuration(int ms) {
    if (ms == m_duration) return;
    // Handed to the animation by the next setValue(); a count already running keeps its duration.
    m_duration = ms;
    Q_EMIT durationChanged();
}

void WidgetAnimatedCounterState::setSeparator(const QString& separator) {
    if (separator == m_separator) return;
    m_separator = separator;
    Q_EMIT textChanged();
}

void WidgetAnimatedCounterState::setPrecision(int precision) {
    // Clamped before the comparison, so -1 on a precision of 0 changes nothing and emits nothing.
    precision = std::max(0, precision);
    if (precision == m_precision) return;
    m_precision = precision;
    Q_EMIT textChanged();
}

void WidgetAnimatedCounterState::setShown(double shown) {
    if (shown == m_shown) return;
    m_shown = shown;
    Q_EMIT textChanged();
}

bool WidgetAnimatedCounterState::running() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

QString WidgetAnimatedCounterState::text() const {
    return m_prefix + formatNumber(m_shown, m_precision, m_separator) + m_suffix;
}

QString WidgetAnimatedCounterState::formatNumber(double value, int precision,
                                                 const QString& separator) {
    // NaN and infinity would otherwise be written as words; they show as 0.
    if (!std::isfinite(value)) value = 0;
    QString text = QString::number(value, 'f', std::max(0, precision));
    // "-0" after rounding a tiny negative reads oddly on a price.
    static const QRegularExpression negativeZero(QStringLiteral("^-0(\\.0*)?$"));
    // With precision 2, -0.004 is written "-0.00" and becomes "0.00"; "-0.01" does not match and
    // keeps its sign.
    if (negativeZero.match(text).hasMatch()) text.remove(0, 1);
    if (separator.isEmpty()) return text;
    // With a space as separator "1234567.89" becomes "1 234 567.89": "1" and "234" are followed by
    // whole groups of three, "567" by the point. Four fraction digits are split as well: "0.1234"
    // becomes "0.1 234".
    static const QRegularExpression groups(QStringLiteral("(\\d{1,3})(?=(\\d{3})+(?!\\d))"));
    return text.replace(groups, QStringLiteral("\\1") + separator);
}
