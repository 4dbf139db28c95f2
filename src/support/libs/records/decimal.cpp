/*
 * Turns decimal text into a big integer and a power-of-ten scale, then adds, rounds, compares and
 * prints on that pair without going through binary floating point. The constructor taking both
 * parts normalizes them, so sums and roundings come back with the fewest fraction digits, which
 * the part-by-part equality relies on. Addition and ordering first bring both operands to the
 * larger scale.
 */
#include "support/libs/records/decimal.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
using Int = Decimal::Int;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits to an integer, 18 at a time: cheaper than one multiply per digit.
Int digitsToInt(std::string_view digits) {
    Int result = 0;
    std::size_t i = 0;
    while (i < digits.size()) {
        // Eighteen digits keep chunk and scale (at most 10^18) within 64 bits. A 20-digit text is
        // read as 18 digits, then multiplied by 100 before the last two are added.
        const std::size_t take = std::min<std::size_t>(18, digits.size() - i);
        std::uint64_t chunk = 0;
        std::uint64_t scale = 1;
        for (std::size_t k = 0; k < take; ++k) {
            chunk = chunk * 10 + static_cast<std::uint64_t>(digits[i + k] - '0');
            scale *= 10;
        }
        result = result * scale + chunk;
        i += take;
    }
    return result;
}

// Decimal digits of a non-negative integer, 18 at a time. Our own because cpp_int::str()
// trips a false -Wrestrict in g++ 12 at -O3.
std::string digitsOf(Int v) {
    if (v == 0) return "0";
    const Int base(1000000000000000000ULL);
    std::vector<std::uint64_t> chunks;
    while (v != 0) {
        Int q, r;
        boost::multiprecision::divide_qr(v, base, q, r);
        // Remainders arrive lowest first, so the text is built from the back of the vector.
        chunks.push_back(static_cast<std::uint64_t>(r));
        v = std::move(q);
    }
    std::string out = std::to_string(chunks.back());
    // Chunks below the top one are padded to 18 digits because their leading zeros count: 10^18
    // splits into 0 and 1, and must print as 1 followed by eighteen zeros.
    for (auto it = chunks.rbegin() + 1; it != chunks.rend(); ++it) {
        char buffer[24];
        const int n =
            std::snprintf(buffer, sizeof buffer, "%018llu", static_cast<unsigned long long>(*it));
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// Plain text of significand * 10^-scale with exactly `scale` fraction digits.
std::string plainText(const Int& significand, int scale) {
    const std::string digits = digitsOf(Int(boost::multiprecision::abs(significand)));
    const std::size_t fraction = static_cast<std::size_t>(std::max(scale, 0));
    std::string out;
    out.reserve(digits.size() + fraction + 3);
    if (significand.sign() < 0) out.push_back('-');
    if (fraction == 0) return out.append(digits);
    // Too few digits to reach the point: 5 at scale 3 gets two zeros in front and prints as 0.005.
    if (digits.size() <= fraction) {
        out.append("0.");
        out.append(fraction - digits.size(), '0');
        return out.append(digits);
    }
    // 12345 at scale 2 has three whole digits and prints as 123.45.
    const std::size_t whole = digits.size() - fraction;
    out.append(digits, 0, whole);
    out.push_back('.');
    return out.append(digits, whole, std::string::npos);
}
}  // namespace

Decimal::Decimal(Int significand, int scale)
    : m_significand(std::move(significand)), m_scale(scale) {
    // Folds a negative scale into the significand, so 12 at scale -3 is stored as 12000 at scale
    // 0. Later code counts on a scale of zero or more, since pow10 casts its argument to unsigned.
    if (m_scale < 0) {
        m_significand *= pow10(-m_scale);
        m_scale = 0;
    }
    normalize();
}

Decimal::Int Decimal::pow10(int n) {
    return boost::multiprecision::pow(Int(10), static_cast<unsigned>(n));
}

void Decimal::normalize() {
    // Zero goes straight to scale 0, so 0.00 and 0 have equal parts.
    if (m_significand == 0) {
        m_scale = 0;
        return;
    }
    // 1250 at scale 2 becomes 125 at scale 1 and stops on the remainder 5. Reaching scale 0 also
    // stops it, so the zeros of 100 stay.
    while (m_scale > 0) {
        Int q, r;
        boost::multiprecision::divide_qr(m_significand, Int(10), q, r);
        if (r != 0) break;
        m_significand = std::move(q);
        --m_scale;
    }
}

std::optional<Decimal> Decimal::tryParse(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t intStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    const std::string_view intDigits = text.substr(intStart, i - intStart);
    std::string_view fracDigits;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fracStart = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        fracDigits = text.substr(fracStart, i - fracStart);
    }
    // One side of the point may be empty (".5", "5."), but not both, so "-" and "." are refused.
    if (intDigits.empty() && fracDigits.empty()) return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            ++i;
        }
        const std::size_t expStart = i;
        while (i < text.size() && isDigit(text[i])) {
            exponent = exponent * 10 + (text[i] - '0');
            // Tested after each digit, so an endless run of exponent digits is refused long before
            // the long long could overflow.
            if (exponent > maxExponent) return std::nullopt;
            ++i;
        }
        if (i == expStart) return std::nullopt;
        if (expNegative) exponent = -exponent;
    }
    // Leftover characters, such as a space or a second point, refuse the whole text.
    if (i != text.size()) return std::nullopt;
    // One broker message must not stall the screen: longer numbers than any amount are refused.
    if (intDigits.size() + fracDigits.size() > maxDigits) return std::nullopt;

    std::string_view digits;
    std::string joined;
    if (fracDigits.empty()) {
        digits = intDigits;
    } else {
        joined.reserve(intDigits.size() + fracDigits.size());
        joined.append(intDigits);
        joined.append(fracDigits);
        digits = joined;
    }
    // The exponent shifts the point: "1.25e1" gives digits 125 and scale 1, which is 12.5. "5e3"
    // gives scale -3, which the constructor turns into 5000.
    long long scale = static_cast<long long>(fracDigits.size()) - exponent;
    // Trailing fraction zeros go as text, in one pass, before any big-integer work.
    while (scale > 0 && !digits.empty() && digits.back() == '0') {
        digits.remove_suffix(1);
        --scale;
    }
    const auto firstNonZero = digits.find_first_not_of('0');
    // Only zeros, or nothing left after stripping: the result is plain 0 whatever the sign or
    // exponent.
    if (firstNonZero == std::string_view::npos) return Decimal();
    Int significand = digitsToInt(digits.substr(firstNonZero));
    if (negative) significand = -significand;
    return Decimal(std::move(significand), static_cast<int>(scale));
}

Decimal Decimal::parse(std::string_view text) {
    if (auto d = tryParse(text)) return *d;
    throw DecimalFormatError(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

Decimal Decimal::parse(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return parse(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::string Decimal::toStdString() const {
    return plainText(m_significand, m_scale);
}

QString Decimal::toStringAsFixed(int places) const {
    const Decimal r = roundHalfAwayFromZero(places);
    // Normalizing may have left fewer than `places` digits, so they are put back: 2.5 at two
    // places is widened to 250 and prints as 2.50.
    const Int widened = r.m_significand * pow10(places - r.m_scale);
    return QString::fromStdString(plainText(widened, places));
}

double Decimal::toDouble() const {
    const std::string text = toStdString();
    double value = 0;
    // from_chars is locale-free; strtod would follow the process locale's decimal mark.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

Decimal Decimal::truncate() const {
    if (m_scale == 0) return *this;
    // Integer division drops the fraction toward zero, so -2.7 becomes -2.
    return Decimal(Int(m_significand / pow10(m_scale)), 0);
}

Decimal Decimal::floor() const {
    Decimal t = truncate();
    // After normalizing, a scale above 0 means a real fraction is left. So -2.7 steps from -2 down
    // to -3, while -2 stays as it is.
    if (m_scale > 0 && signum() < 0) t -= Decimal(1);
    return t;
}

Decimal Decimal::ceil() const {
    Decimal t = truncate();
    // Mirrors floor(): 2.1 goes up to 3, while -2.1 is already right at -2.
    if (m_scale > 0 && signum() > 0) t += Decimal(1);
    return t;
}

Decimal Decimal::roundHalfAwayFromZero(int places) const {
    if (m_scale <= places) return *this;
    const Int unit = pow10(m_scale - places);
    Int q, r;
    boost::multiprecision::divide_qr(m_significand, unit, q, r);
    // The remainder carries the sign of the significand, hence abs. For 2.345 at two places, q is
    // 234 and r is 5; twice 5 reaches the unit 10, giving 2.35. The step takes its sign from the
    // significand because q may be 0, as for -0.5 at zero places, which becomes -1.
    if (boost::multiprecision::abs(r) * 2 >= unit) q += m_significand.sign();
    return Decimal(std::move(q), places);
}

Decimal Decimal::operator-() const {
    Decimal d = *this;
    d.m_significand = -d.m_significand;
    return d;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    if (a.m_scale == b.m_scale) return Decimal(a.m_significand + b.m_significand, a.m_scale);
    if (a.m_scale > b.m_scale) {
        // 0.25 + 1.5 is computed as 25 + 15 * 10 = 175 at scale 2, which is 1.75.
        return Decimal(a.m_significand + b.m_significand * Decimal::pow10(a.m_scale - b.m_scale),
                       a.m_scale);
    }
    return Decimal(a.m_significand * Decimal::pow10(b.m_scale - a.m_scale) + b.m_significand,
                   b.m_scale);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    return a + (-b);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    // Taking the larger scale keeps both pow10 arguments at zero or more: 1.5 and 1.25 compare as
    // 150 and 125.
    const int s = std::max(a.m_scale, b.m_scale);
    const Decimal::Int x = a.m_significand * Decimal::pow10(s - a.m_scale);
    const Decimal::Int y = b.m_significand * Decimal::pow10(s - b.m_scale);
    if (x < y) return std::strong_ordering::less;
    if (x > y) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}
