#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <optional>

// The text of a field with its selection; start and end of -1 mean "no selection".
struct TextEditValue {
    QString text;
    int selectionStart = -1;
    int selectionEnd = -1;
    // The caret sits with the character before it (true) or after it (false).
    bool affinityUpstream = false;

    static TextEditValue collapsed(const QString& text, int offset, bool upstream = false) {
        return TextEditValue{text, offset, offset, upstream};
    }
    bool isSelectionValid() const { return selectionStart >= 0 && selectionEnd >= 0; }
    bool operator==(const TextEditValue&) const = default;
};

// The characters the user has entered, without the mask's literals; one UTF-16 unit each.
class _TextMatcher {
public:
    void set(const QString& text) { m_chars = text; }
    void insert(qsizetype position, const QString& text) { m_chars.insert(position, text); }
    void removeRange(qsizetype start, qsizetype end) {
        if (end > start) m_chars.remove(start, end - start);
    }
    void clear() { m_chars.clear(); }
    qsizetype length() const { return m_chars.size(); }
    QChar at(qsizetype index) const { return m_chars.at(index); }
    QString toString() const { return m_chars; }

private:
    QString m_chars;
};

// Keeps what the user typed that the mask accepts, puts the mask's literals between it and
// places the caret. Every edit of the field passes through formatEditUpdate.
class MaskTextInputFormatter {
public:
    // Mask character -> pattern one typed character must match ("#" -> "\d").
    using Filter = QHash<QChar, QString>;
    static inline const QString defaultMask = QStringLiteral("####");

    explicit MaskTextInputFormatter(Filter filter, const QString& mask = defaultMask);

    // Takes a new mask (long enough for the longest value expected) and re-formats what was
    // entered against it.
    void updateMask(Filter filter, const QString& mask = defaultMask);
    void clear();
    QString getUnmaskedText() const { return m_entered.toString(); }
    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue);

    QString mask() const { return m_mask; }
    QList<QChar> maskChars() const { return m_filter.keys(); }
    QString resultTextMasked() const { return m_resultTextMasked; }
    int maskLength() const { return m_maskLength; }

private:
    TextEditValue _format(const TextEditValue& oldValue, const TextEditValue& newValue);
    // Lays the entered characters into the mask, dropping those the filter refuses; returns
    // the masked text with the caret placed after entered character `cursor`.
    TextEditValue _buildMasked(qsizetype cursor, bool affinityUpstream);
    bool isMaskChar(QChar c) const { return m_patterns.contains(c); }
    bool matches(QChar maskChar, QChar input) const;

    QString m_mask;
    Filter m_filter;
    QHash<QChar, QRegularExpression> m_patterns;
    int m_maskLength = 0;
    _TextMatcher m_entered;
    QString m_resultTextMasked;
    std::optional<TextEditValue> m_lastResValue;
    std::optional<TextEditValue> m_lastNewValue;
};
