#include "support/libs/mask_text_input_formatter/mask_text_input_formatter.h"

#include <algorithm>

#include "support/libs/logger/logger.h"

MaskTextInputFormatter::MaskTextInputFormatter(Filter filter, const QString& mask) {
    updateMask(std::move(filter), mask);
}

void MaskTextInputFormatter::updateMask(Filter filter, const QString& mask) {
    m_mask = mask;
    m_filter = std::move(filter);
    m_patterns.clear();
    for (auto it = m_filter.cbegin(); it != m_filter.cend(); ++it) {
        QRegularExpression pattern(it.value());
        if (!pattern.isValid())
            logE(QStringLiteral("Неверный шаблон маски символ[%1] ошибка[%2]")
                     .arg(it.key())
                     .arg(pattern.errorString()));
        m_patterns.insert(it.key(), pattern);
    }
    m_maskLength = static_cast<int>(
        std::count_if(m_mask.cbegin(), m_mask.cend(), [this](QChar c) { return isMaskChar(c); }));

    // What was entered is laid into the new mask as it is: it holds no literals, so none of
    // it may be taken for one (a leading "7" against "+7 (###)" stays a digit).
    const QString unmasked = getUnmaskedText();
    clear();
    m_entered.set(unmasked);
    const TextEditValue newValue = TextEditValue::collapsed(unmasked, int(unmasked.size()));
    m_lastNewValue = newValue;
    m_lastResValue = m_mask.isEmpty() ? newValue : _buildMasked(unmasked.size(), false);
    m_resultTextMasked = m_lastResValue->text;
}

void MaskTextInputFormatter::clear() {
    m_resultTextMasked.clear();
    m_entered.clear();
    m_lastResValue.reset();
    m_lastNewValue.reset();
}

TextEditValue MaskTextInputFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                       const TextEditValue& newValue) {
    if (m_lastResValue && m_lastNewValue && oldValue == *m_lastResValue &&
        newValue == *m_lastNewValue)
        return oldValue;
    if (oldValue.text.isEmpty()) m_entered.clear();
    m_lastNewValue = newValue;
    m_lastResValue = _format(oldValue, newValue);
    return *m_lastResValue;
}

bool MaskTextInputFormatter::matches(QChar maskChar, QChar input) const {
    // Half of a surrogate pair is no character of its own and never fills a position.
    if (input.isSurrogate()) return false;
    const auto it = m_patterns.constFind(maskChar);
    return it != m_patterns.cend() && it->isValid() && it->match(QString(input)).hasMatch();
}

TextEditValue MaskTextInputFormatter::_format(const TextEditValue& oldValue,
                                              const TextEditValue& newValue) {
    const QString& oldText = oldValue.text;
    const QString& newText = newValue.text;
    if (m_mask.isEmpty()) {
        m_resultTextMasked = newText;
        m_entered.set(newText);
        return newValue;
    }

    const bool newValid = newValue.isSelectionValid();
    const bool oldValid = oldValue.isSelectionValid();
    const qsizetype oldStart = oldValid ? std::min(oldValue.selectionStart, oldValue.selectionEnd)
                                        : oldValue.selectionStart;
    const qsizetype oldEnd =
        oldValid ? std::max(oldValue.selectionStart, oldValue.selectionEnd) : oldValue.selectionEnd;

    // Where the edit happened and how much it added or removed, in field characters.
    qsizetype selectionLength = 0;
    if (!newValid)
        selectionLength = oldText.size();
    else if (oldStart >= 0)
        selectionLength = oldEnd < 0 ? 0 : oldEnd - oldStart;
    const qsizetype selectionStart = newValid && oldValid ? oldStart : 0;

    const qsizetype diff = newText.size() + selectionLength - oldText.size();
    const qsizetype removed = diff < 0 ? -diff : 0;
    const qsizetype added = diff > 0 ? diff : 0;
    // Text removed while the caret stayed put went after the caret (the Delete key), not
    // before it as with Backspace.
    const bool deletedForward = newValid && selectionLength == 0 && removed > 0 &&
                                newValue.selectionStart == selectionStart &&
                                newValue.selectionEnd == selectionStart;
    const qsizetype changeStart =
        deletedForward ? selectionStart : std::max<qsizetype>(0, selectionStart - removed);
    const qsizetype changeEnd = std::max<qsizetype>(0, changeStart + added);
    const qsizetype replaceLimit =
        std::min<qsizetype>(changeStart + selectionLength + removed, m_mask.size());

    // The same change in entered characters: mask positions before it and inside it.
    qsizetype remaining = m_entered.length();
    qsizetype enteredStart = 0;
    qsizetype enteredLength = 0;
    for (qsizetype i = 0; i < replaceLimit; ++i) {
        if (!isMaskChar(m_mask[i]) || remaining <= 0) continue;
        --remaining;
        if (i < changeStart)
            ++enteredStart;
        else
            ++enteredLength;
    }

    const qsizetype enteredBefore = m_entered.length();
    const QString replacement = newText.mid(changeStart, changeEnd - changeStart);
    qsizetype cursor = enteredStart;
    m_entered.removeRange(enteredStart, enteredStart + enteredLength);
    if (!replacement.isEmpty()) {
        m_entered.insert(enteredStart, replacement);
        cursor = enteredStart + replacement.size();
    }

    // A whole value typed or pasted at once may carry the mask's leading literals.
    if (enteredBefore == 0 && m_entered.length() > 1) {
        for (qsizetype p = 0; p < m_mask.size() && m_entered.length() > 0; ++p) {
            if (isMaskChar(m_mask[p])) break;
            if (m_mask[p] == m_entered.at(0)) m_entered.removeRange(0, 1);
        }
    }

    return _buildMasked(cursor, newValue.affinityUpstream);
}

TextEditValue MaskTextInputFormatter::_buildMasked(qsizetype cursor, bool affinityUpstream) {
    QString result;
    qsizetype t = 0;
    qsizetype pendingLiterals = 0;
    qsizetype caret = -1;
    for (qsizetype p = 0; p < m_mask.size(); ++p) {
        const QChar m = m_mask[p];
        bool found = false;
        if (isMaskChar(m) && t < m_entered.length()) {
            // Refused characters go; one scan, so a long paste of junk stays linear.
            qsizetype j = t;
            while (j < m_entered.length() && !matches(m, m_entered.at(j))) ++j;
            const qsizetype dropped = j - t;
            if (dropped > 0) {
                m_entered.removeRange(t, j);
                if (t <= cursor) cursor -= std::min(dropped, cursor - t + 1);
            }
            found = t < m_entered.length();
        }
        if (found) {
            result += m_entered.at(t);
            if (t == cursor && caret == -1) caret = p - pendingLiterals;
            pendingLiterals = 0;
            ++t;
            continue;
        }
        const bool nothingLeft = t >= m_entered.length();
        if (t == cursor && caret == -1 && nothingLeft) caret = p;
        if (nothingLeft) break;
        result += m;
        ++pendingLiterals;
    }
    // Literals after the last entered character are not shown.
    if (pendingLiterals > 0) {
        result.chop(pendingLiterals);
        caret -= pendingLiterals;
    }
    if (m_entered.length() > m_maskLength) m_entered.removeRange(m_maskLength, m_entered.length());
    if (caret < 0 || caret > result.size()) caret = result.size();

    m_resultTextMasked = result;
    return TextEditValue::collapsed(result, int(caret), affinityUpstream);
}
