#pragma once

#include <QString>
#include <boost/multiprecision/cpp_int.hpp>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/errors/app_error.h"

// Raised when a text is not a decimal number.
class DecimalFormatError : public AppError {
public:
    explicit DecimalFormatError(const QString& text)
        : AppError(QStringLiteral("Not a decimal number: \"%1\"").arg(text)) {}
};

// Exact decimal number: significand * 10^-scale. Money and quantities stay exact through sums.
// Always kept without trailing zeros in the fraction, so equal values have equal parts.
class Decimal {
public:
    using Int = boost::multiprecision::cpp_int;

    // Exponents beyond this are refused: "1e999999999" would otherwise eat all memory.
    static constexpr int maxExponent = 10000;
    // Digits a text may carry (integer and fraction together); no amount comes near it.
    static constexpr std::size_t maxDigits = 1000;

    Decimal() = default;
    Decimal(int value) : m_significand(value) {}   // NOLINT: implicit on purpose, like a number
    Decimal(long value) : m_significand(value) {}  // NOLINT
    Decimal(long long value) : m_significand(value) {}           // NOLINT
    Decimal(unsigned long value) : m_significand(value) {}       // NOLINT
    Decimal(unsigned long long value) : m_significand(value) {}  // NOLINT
    Decimal(Int significand, int scale);

    // Plain decimal text with an optional exponent ("12.50", "-.5", "1e-05"); nothing else.
    static std::optional<Decimal> tryParse(std::string_view text);
    static Decimal parse(const QString& text);
    static Decimal parse(std::string_view text);
    static Decimal parse(const char* text) { return parse(std::string_view(text)); }

    const Int& significand() const { return m_significand; }
    int scale() const { return m_scale; }
    int signum() const { return m_significand.sign(); }
    bool isInteger() const { return m_scale == 0; }

    // Canonical text: plain notation, no trailing fraction zeros, no point for whole values.
    std::string toStdString() const;
    QString toString() const { return QString::fromStdString(toStdString()); }
    // Exactly `places` fraction digits, rounded half away from zero.
    QString toStringAsFixed(int places) const;
    double toDouble() const;

    Decimal truncate() const;  // toward zero
    Decimal floor() const;
    Decimal ceil() const;
    Decimal roundHalfAwayFromZero(int places) const;

    Decimal operator-() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }

    friend bool operator==(const Decimal& a, const Decimal& b) {
        return a.m_scale == b.m_scale && a.m_significand == b.m_significand;
    }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

private:
    void normalize();
    static Int pow10(int n);

    Int m_significand = 0;
    int m_scale = 0;
};
