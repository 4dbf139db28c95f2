#pragma once

#include <QtQml/qqmlregistration.h>
#include <QEasingCurve>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>

class QVariantAnimation;

// The number behind WidgetAnimatedCounter: counts from the previous value to the new one on
// the animation clock of the window (the scene graph's), and writes every frame with the
// given precision and group separator. The first value is shown at once.
class WidgetAnimatedCounterState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged FINAL)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY textChanged FINAL)
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix NOTIFY textChanged FINAL)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged FINAL)
    Q_PROPERTY(QString separator READ separator WRITE setSeparator NOTIFY textChanged FINAL)
    Q_PROPERTY(int precision READ precision WRITE setPrecision NOTIFY textChanged FINAL)
    // The number the running animation started from.
    Q_PROPERTY(double previousValue READ previousValue NOTIFY valueChanged FINAL)
    // The number drawn in this frame.
    Q_PROPERTY(double shownValue READ shownValue NOTIFY textChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged FINAL)

public:
    explicit WidgetAnimatedCounterState(QObject* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    QString prefix() const { return m_prefix; }
    void setPrefix(const QString& prefix);
    QString suffix() const { return m_suffix; }
    void setSuffix(const QString& suffix);
    int duration() const { return m_duration; }
    void setDuration(int ms);
    QString separator() const { return m_separator; }
    void setSeparator(const QString& separator);
    int precision() const { return m_precision; }
    void setPrecision(int precision);
    double previousValue() const { return m_previous; }
    double shownValue() const { return m_shown; }
    QString text() const;
    bool running() const;

    // The animation itself, so a test can step it frame by frame.
    QVariantAnimation* animation() const { return m_animation; }

    // `value` with `precision` fraction digits (rounded), `separator` after every run of one
    // to three digits followed by whole groups of three (fraction digits included).
    static QString formatNumber(double value, int precision, const QString& separator);
    // The counter's ease curve (slow start, gentle end).
    static QEasingCurve easeCurve();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void valueChanged();
    void textChanged();
    void durationChanged();
    void runningChanged();

private:
    void setShown(double shown);

    double m_value = 0;
    double m_previous = 0;
    double m_shown = 0;
    QString m_prefix;
    QString m_suffix;
    int m_duration = 0;
    QString m_separator;
    int m_precision = 0;
    bool m_complete = false;
    QVariantAnimation* m_animation;
};
