/*
 * Decides which type a scalar's text has under YAML 1.1 rules and turns it into a canonical value.
 * The match helpers test the spelling alone; resolvePlain uses them to classify an untagged text,
 * and typePlain then builds the value, falling back to a string when building fails. typeTagged
 * starts from a kind already given and returns nullopt when the text does not fit it. The
 * comparison functions at the end work on the canonical texts built here and rely on their having
 * one spelling per integer. Nothing is remembered between calls.
 */
#include "workspace/yaml/Scalar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace orvelin::yaml {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isDigitOrUnderscore(char c) {
    return isDigit(c) || c == '_';
}
bool isHexOrUnderscore(char c) {
    return isDigitOrUnderscore(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isSign(char c) {
    return c == '-' || c == '+';
}

// True for an empty range. matchInt relies on that for a bare "0", and checks the length itself
// where a prefix such as "0x" needs something after it.
template <class Pred> bool allOf(std::string_view s, Pred pred) {
    return std::all_of(s.begin(), s.end(), pred);
}

bool oneOf(std::string_view s, std::initializer_list<std::string_view> options) {
    return std::find(options.begin(), options.end(), s) != options.end();
}

// One or more ":[0-5]?[0-9]" groups from pos; returns the position after them, or
// npos when there is none. Taking two digits whenever they fit is never wrong: what
// follows a group must be ':' , '.' or the end, never a digit.
std::size_t sexagesimalGroups(std::string_view s, std::size_t pos) {
    std::size_t groups = 0;
    while (pos < s.size() && s[pos] == ':') {
        std::size_t j = pos + 1;
        if (j >= s.size() || !isDigit(s[j]))
            break;
        // A first digit above 5 can only stand alone. In "1:75" the group takes just the 7, the
        // loop stops at the 5, and the caller sees that the end was not reached.
        if (j + 1 < s.size() && isDigit(s[j + 1]) && s[j] <= '5')
            j += 2;
        else
            j += 1;
        // pos moves only past a complete group. For "1:2:" the result is 3, the position of the
        // dangling colon, so a caller that expects the end refuses the text.
        pos = j;
        ++groups;
    }
    return groups ? pos : std::string_view::npos;
}

// Exact spellings only: "tRUE" is not a boolean, and neither are "y" and "n", which therefore stay
// strings.
bool matchBool(std::string_view s) {
    return oneOf(s, {"yes", "Yes", "YES", "no", "No", "NO", "true", "True", "TRUE", "false",
                     "False", "FALSE", "on", "On", "ON", "off", "Off", "OFF"});
}

bool matchNull(std::string_view s) {
    return oneOf(s, {"", "~", "null", "Null", "NULL"});
}

// Tests the spelling without computing a value. A match may still have no digits, as "0b_" does,
// and buildInt reports that case.
bool matchInt(std::string_view s) {
    std::size_t i = (!s.empty() && isSign(s[0])) ? 1 : 0;
    std::string_view r = s.substr(i);
    if (r.empty())
        return false;
    if (r.starts_with("0b"))
        return r.size() > 2 &&
               allOf(r.substr(2), [](char c) { return c == '0' || c == '1' || c == '_'; });
    if (r.starts_with("0x"))
        return r.size() > 2 && allOf(r.substr(2), isHexOrUnderscore);
    // A leading zero means octal, so "017" matches while "08" does not and ends up as a string. A
    // base-60 number cannot start with a zero here either: "0:30" fails.
    if (r[0] == '0')
        return allOf(r.substr(1), [](char c) { return (c >= '0' && c <= '7') || c == '_'; });
    if (r[0] < '1' || r[0] > '9')
        return false;
    std::size_t j = 1;
    while (j < r.size() && isDigitOrUnderscore(r[j]))
        ++j;
    if (j == r.size())
        return true;
    // When no group is found the result is npos, which never equals a size, so one comparison
    // covers both a missing group and leftover characters.
    return sexagesimalGroups(r, j) == r.size();
}

// "[eE][-+][0-9]+" up to the end.
bool exponentToEnd(std::string_view s, std::size_t j) {
    if (j == s.size())
        return true;
    if (s[j] != 'e' && s[j] != 'E')
        return false;
    ++j;
    // The sign is mandatory: "1.5e+3" is a float, while a plain "1.5e3" stays a string.
    if (j >= s.size() || !isSign(s[j]))
        return false;
    ++j;
    return j < s.size() && allOf(s.substr(j), isDigit);
}

// Except for the infinities and NaN, a match needs a digit and a decimal point, so no text matches
// both this and matchInt. "1e+5" has no point and is no float when untagged.
bool matchFloat(std::string_view s) {
    const bool signed_ = !s.empty() && isSign(s[0]);
    std::size_t i = signed_ ? 1 : 0;
    if (i >= s.size())
        return false;
    if (s[i] == '.') {
        std::string_view rest = s.substr(i + 1);
        if (oneOf(rest, {"inf", "Inf", "INF"}))
            return true;
        // After a sign, only the infinity spellings may begin with a point. "-.5" and "-.nan" are
        // therefore refused, while ".5" and ".nan" go on to the tests below.
        if (signed_)
            return false;
        if (oneOf(rest, {"nan", "NaN", "NAN"}))
            return true;
        if (rest.empty() || !isDigit(rest[0]))
            return false;
        std::size_t j = 1;
        while (j < rest.size() && isDigitOrUnderscore(rest[j]))
            ++j;
        return exponentToEnd(rest, j);
    }
    if (!isDigit(s[i]))
        return false;
    std::size_t j = i + 1;
    while (j < s.size() && isDigitOrUnderscore(s[j]))
        ++j;
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && isDigitOrUnderscore(s[j]))
            ++j;
        return exponentToEnd(s, j);
    }
    if (j < s.size() && s[j] == ':') {
        j = sexagesimalGroups(s, j);
        // The point separates base-60 floats from base-60 integers: "1:30.5" is accepted here, and
        // "1:30" is left to matchInt.
        if (j == std::string_view::npos || j >= s.size() || s[j] != '.')
            return false;
        return allOf(s.substr(j + 1), isDigitOrUnderscore);
    }
    return false;
}

// Digits from pos, at least min and at most max of them; returns their count or 0.
std::size_t digitRun(std::string_view s, std::size_t pos, std::size_t min, std::size_t max) {
    std::size_t n = 0;
    while (pos + n < s.size() && n < max && isDigit(s[pos + n]))
        ++n;
    return n >= min ? n : 0;
}

// Reads len characters that digitRun has already confirmed as digits. Callers pass at most four,
// so the result cannot overflow an int.
int number(std::string_view s, std::size_t pos, std::size_t len) {
    int v = 0;
    for (std::size_t k = 0; k < len; ++k)
        v = v * 10 + (s[pos + k] - '0');
    return v;
}

// The timestamp forms. The resolver's date alone has two-digit month and day; the
// long form, and any form under an explicit tag, take one or two.
std::optional<Timestamp> matchTimestamp(std::string_view s, bool resolverForm) {
    Timestamp t;
    std::size_t j = 0, n;
    if (!(n = digitRun(s, j, 4, 4)))
        return std::nullopt;
    t.year = number(s, j, 4);
    j += 4;
    if (j >= s.size() || s[j] != '-')
        return std::nullopt;
    ++j;
    const std::size_t monthDigits = digitRun(s, j, 1, 2);
    if (!monthDigits)
        return std::nullopt;
    t.month = number(s, j, monthDigits);
    j += monthDigits;
    if (j >= s.size() || s[j] != '-')
        return std::nullopt;
    ++j;
    const std::size_t dayDigits = digitRun(s, j, 1, 2);
    if (!dayDigits)
        return std::nullopt;
    t.day = number(s, j, dayDigits);
    j += dayDigits;
    if (j == s.size()) {
        // Plain "2024-1-5" stays a string, but is a date under an explicit tag. With a time after
        // it, "2024-1-5 1:02:03" is accepted in both cases.
        if (resolverForm && (monthDigits != 2 || dayDigits != 2))
            return std::nullopt;
        return t;
    }
    // A single T or any run of blanks may separate date and time, but not a mixture of the two.
    if (s[j] == 'T' || s[j] == 't') {
        ++j;
    } else if (s[j] == ' ' || s[j] == '\t') {
        while (j < s.size() && (s[j] == ' ' || s[j] == '\t'))
            ++j;
    } else {
        return std::nullopt;
    }
    t.hasTime = true;
    if (!(n = digitRun(s, j, 1, 2)))
        return std::nullopt;
    t.hour = number(s, j, n);
    j += n;
    // Minute and second are both required, each as a colon and exactly two digits, hence the step
    // of three.
    for (int* field : {&t.minute, &t.second}) {
        if (j >= s.size() || s[j] != ':' || digitRun(s, j + 1, 2, 2) != 2)
            return std::nullopt;
        *field = number(s, j + 1, 2);
        j += 3;
    }
    if (j < s.size() && s[j] == '.') {
        ++j;
        std::size_t k = 0;
        int micro = 0;
        while (j < s.size() && isDigit(s[j])) {
            // Digits past the sixth are dropped, not rounded, but k still counts them so that the
            // padding below is skipped. ".1234567" gives 123456.
            if (k < 6)
                micro = micro * 10 + (s[j] - '0');
            ++k;
            ++j;
        }
        // Scales a short fraction to microseconds: ".5" leaves micro at 5 with k at 1, and five
        // more factors of ten make it 500000.
        for (; k < 6; ++k)
            micro *= 10;
        t.micro = micro;
    }
    if (j == s.size())
        return t;
    while (j < s.size() && (s[j] == ' ' || s[j] == '\t'))
        ++j;
    // Blanks are allowed only in front of a zone, so a text that ends in them is no timestamp.
    if (j >= s.size())
        return std::nullopt;
    if (s[j] == 'Z') {
        t.hasZone = true;
        ++j;
    } else if (isSign(s[j])) {
        const bool negative = s[j] == '-';
        ++j;
        if (!(n = digitRun(s, j, 1, 2)))
            return std::nullopt;
        // The offset is summed without its sign and negated at the end, so that the minutes follow
        // the hours: "-5:30" becomes 330 and then -330.
        int minutes = number(s, j, n) * 60;
        j += n;
        if (j < s.size() && s[j] == ':') {
            if (digitRun(s, j + 1, 2, 2) != 2)
                return std::nullopt;
            minutes += number(s, j + 1, 2);
            j += 3;
        }
        t.hasZone = true;
        t.zoneMinutes = negative ? -minutes : minutes;
    } else {
        return std::nullopt;
    }
    if (j != s.size())
        return std::nullopt;
    return t;
}

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Checks the ranges that matchTimestamp leaves open. "2024-02-30" has the right form and fails
// only here, so it is classified as a timestamp and then ends as a string when plain, or as a
// misfit under a tag.
bool validTimestamp(const Timestamp& t) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1)
        return false;
    // The month indexes the table, so its range must have been checked before this line.
    const int dim = days[t.month - 1] + (t.month == 2 && leapYear(t.year) ? 1 : 0);
    if (t.day > dim)
        return false;
    if (!t.hasTime)
        return true;
    if (t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    return std::abs(t.zoneMinutes) < 24 * 60;
}

// Writes the fields as they were given, without converting to UTC. A zone of Z comes out as
// "+00:00", and a zero fraction is left out. The result can be read back by matchTimestamp.
std::string canonicalTimestamp(const Timestamp& t) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    if (t.hasTime) {
        n += std::snprintf(buf + n, sizeof buf - n, " %02d:%02d:%02d", t.hour, t.minute, t.second);
        if (t.micro)
            n += std::snprintf(buf + n, sizeof buf - n, ".%06d", t.micro);
        if (t.hasZone) {
            const int z = std::abs(t.zoneMinutes);
            n += std::snprintf(buf + n, sizeof buf - n, "%c%02d:%02d",
                               t.zoneMinutes < 0 ? '-' : '+', z / 60, z % 60);
        }
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string withoutUnderscores(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '_')
            out.push_back(c);
    return out;
}

// A non-negative integer of any size, in 32-bit limbs, least significant first.
class BigNumber {
public:
    // Replaces the number n by n * mul + add. The 64-bit intermediate cannot overflow, as (2^32 -
    // 1)^2 plus a 32-bit carry still fits. Zero is held as an empty limb list, because a zero
    // carry is not appended.
    void mulAdd(std::uint32_t mul, std::uint32_t add) {
        std::uint64_t carry = add;
        for (auto& limb : limbs_) {
            const std::uint64_t v = std::uint64_t{limb} * mul + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry)
            limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    // Divides a copy by 10^9 again and again and collects the remainders, each being nine decimal
    // digits. For 2^32 the chunks are 294967296 and then 4, which are joined as "4294967296".
    std::string decimal() const {
        std::vector<std::uint32_t> work = limbs_;
        std::vector<std::uint32_t> chunks; // base 1e9, least significant first
        while (!work.empty()) {
            std::uint64_t rem = 0;
            for (std::size_t k = work.size(); k-- > 0;) {
                // rem is below 10^9, so cur / 10^9 fits into 32 bits and the narrowing loses
                // nothing.
                const std::uint64_t cur = (rem << 32) | work[k];
                work[k] = static_cast<std::uint32_t>(cur / 1000000000u);
                rem = cur % 1000000000u;
            }
            chunks.push_back(static_cast<std::uint32_t>(rem));
            while (!work.empty() && work.back() == 0)
                work.pop_back();
        }
        if (chunks.empty())
            return "0";
        std::string out = std::to_string(chunks.back());
        char buf[16];
        for (std::size_t k = chunks.size() - 1; k-- > 0;) {
            // Every chunk but the leading one is padded to nine digits; without that, inner zeros
            // would vanish, and 1000000005 would print as "15".
            std::snprintf(buf, sizeof buf, "%09u", static_cast<unsigned>(chunks[k]));
            out += buf;
        }
        return out;
    }

private:
    std::vector<std::uint32_t> limbs_;
};

// Expects a character that matchInt has accepted as a digit of its base; anything else gives a
// meaningless number.
int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// The canonical decimal form of a text that matches the integer pattern; nullopt when
// it has no digits ("0b_").
std::optional<std::string> buildInt(std::string_view text) {
    // The conversion below walks all limbs for each digit, so its cost grows with the square of
    // the length. The limit is tested first, and it counts the sign and underscores too.
    if (text.size() > maxIntegerLength)
        throw IntegerTooLong{};
    std::string v = withoutUnderscores(text);
    bool negative = false;
    std::size_t i = 0;
    if (!v.empty() && isSign(v[0])) {
        negative = v[0] == '-';
        i = 1;
    }
    // r is a view into v, so v must stay alive and unchanged until the function returns.
    std::string_view r = std::string_view(v).substr(i);
    if (r.empty())
        return std::nullopt;
    std::string magnitude;
    auto inBase = [&](std::string_view digits, std::uint32_t base) -> bool {
        if (digits.empty())
            return false;
        BigNumber n;
        for (char c : digits)
            n.mulAdd(base, static_cast<std::uint32_t>(digitValue(c)));
        magnitude = n.decimal();
        return true;
    };
    if (r == "0") {
        magnitude = "0";
    } else if (r.starts_with("0b")) {
        if (!inBase(r.substr(2), 2))
            return std::nullopt;
    } else if (r.starts_with("0x")) {
        if (!inBase(r.substr(2), 16))
            return std::nullopt;
    } else if (r[0] == '0') {
        // The leading zero is itself an octal digit, so it need not be stripped and the digits are
        // never empty: "0_17" becomes "017" and then 15.
        inBase(r, 8);
    } else if (r.find(':') != std::string_view::npos) {
        BigNumber n;
        std::size_t start = 0;
        bool first = true;
        while (start <= r.size()) {
            std::size_t end = r.find(':', start);
            if (end == std::string_view::npos)
                end = r.size();
            std::string_view part = r.substr(start, end - start);
            if (first) {
                for (char c : part)
                    n.mulAdd(10, static_cast<std::uint32_t>(c - '0'));
                first = false;
            } else {
                // Each further group is a base-60 digit: "1:30" gives 1 * 60 + 30 = 90. matchInt
                // allows at most two digits in a group, which keeps stoi within range.
                n.mulAdd(60, static_cast<std::uint32_t>(std::stoi(std::string(part))));
            }
            start = end + 1;
        }
        magnitude = n.decimal();
    } else {
        // A plain decimal is kept as text with no conversion. The pattern guarantees that it
        // starts with 1 to 9, so it is already canonical.
        magnitude = std::string(r);
    }
    // Zero loses its sign, so "-0" and "-0x0" both become "0" and compare equal as text.
    if (magnitude == "0")
        return magnitude;
    return negative ? "-" + magnitude : magnitude;
}

// A decimal literal (digits, an optional point and fraction, an optional exponent)
// as a double, overflow giving an infinity and underflow a zero, as Python's float()
// does. nullopt when text is not such a literal.
std::optional<double> decimalToDouble(std::string_view s) {
    std::size_t j = 0, intDigits = 0, fracDigits = 0;
    while (j < s.size() && isDigit(s[j]))
        ++j, ++intDigits;
    const std::size_t intEnd = j;
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && isDigit(s[j]))
            ++j, ++fracDigits;
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    const std::size_t mantissaEnd = j;
    long long exponent = 0;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        ++j;
        bool negative = false;
        if (j < s.size() && isSign(s[j]))
            negative = s[j++] == '-';
        if (j >= s.size())
            return std::nullopt;
        for (; j < s.size(); ++j) {
            if (!isDigit(s[j]))
                return std::nullopt;
            // Capping the exponent keeps a long run of digits from overflowing; a value that large
            // already decides the result.
            exponent = std::min<long long>(exponent * 10 + (s[j] - '0'), 1'000'000'000LL);
        }
        if (negative)
            exponent = -exponent;
    }
    if (j != s.size())
        return std::nullopt;
    double value = 0.0;
    // from_chars does not accept a leading plus, so buildFloat removes the sign before calling
    // this function.
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc() && ptr == s.data() + s.size())
        return value;
    if (ec != std::errc::result_out_of_range)
        return std::nullopt;
    // Out of range: the position of the first significant digit decides.
    long long magnitude = 0;
    // magnitude is the power of ten just above the number, leaving out its exponent: 1 for "1",
    // and -2 for "0.001". Adding the exponent tells the two cases apart: "1e400" gives 401, an
    // infinity, and "0.001e-400" gives -402, a zero.
    bool found = false;
    for (std::size_t k = 0; k < intEnd && !found; ++k)
        if (s[k] != '0') {
            magnitude = static_cast<long long>(intEnd - k);
            found = true;
        }
    for (std::size_t k = intEnd + 1; k < mantissaEnd && !found; ++k)
        if (s[k] != '0') {
            magnitude = -static_cast<long long>(k - intEnd) + 1;
            found = true;
        }
    if (!found)
        return 0.0;
    return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Folds ASCII letters only, so the result does not depend on the locale.
std::string lowerNoUnderscore(std::string_view s) {
    std::string v;
    v.reserve(s.size());
    for (char c : s) {
        if (c == '_')
            continue;
        v.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return v;
}

// The value of a float text; nullopt when it is none.
std::optional<double> buildFloat(std::string_view text) {
    std::string v = lowerNoUnderscore(text);
    double sign = 1.0;
    std::string_view r = v;
    if (!r.empty() && isSign(r[0])) {
        sign = r[0] == '-' ? -1.0 : 1.0;
        r.remove_prefix(1);
    }
    // The forms without a point, such as "inf" and "infinity", are reached only under an explicit
    // float tag, since matchFloat does not accept them in plain text.
    if (r == ".inf" || r == "inf" || r == "infinity")
        return sign * std::numeric_limits<double>::infinity();
    if (r == ".nan" || r == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (r.find(':') != std::string_view::npos) {
        std::vector<double> parts;
        std::size_t start = 0;
        while (start <= r.size()) {
            std::size_t end = r.find(':', start);
            if (end == std::string_view::npos)
                end = r.size();
            auto part = decimalToDouble(r.substr(start, end - start));
            if (!part)
                return std::nullopt;
            parts.push_back(*part);
            start = end + 1;
        }
        double value = 0.0, base = 1.0;
        // Parts are weighted from the right by 1, 60, 3600 and so on: "1:30.5" gives 30.5 + 1 * 60
        // = 90.5.
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            value += *it * base;
            base *= 60;
        }
        return sign * value;
    }
    auto value = decimalToDouble(r);
    if (!value)
        return std::nullopt;
    return sign * *value;
}

ScalarValue makeStr(std::string_view text) {
    return {Kind::Str, std::string(text), 0.0};
}

// nullopt here means an integer spelling with no digits; a text over the length limit throws
// IntegerTooLong instead.
std::optional<ScalarValue> intValue(std::string_view text) {
    auto v = buildInt(text);
    if (!v)
        return std::nullopt;
    return ScalarValue{Kind::Int, std::move(*v), 0.0};
}

std::optional<ScalarValue> floatValue(std::string_view text) {
    auto v = buildFloat(text);
    if (!v)
        return std::nullopt;
    return ScalarValue{Kind::Float, canonicalFloat(*v), *v};
}

std::optional<ScalarValue> timestampValue(std::string_view text, bool resolverForm) {
    auto t = matchTimestamp(text, resolverForm);
    if (!t || !validTimestamp(*t))
        return std::nullopt;
    return ScalarValue{Kind::Timestamp, canonicalTimestamp(*t), 0.0};
}

// Requires a text that matchBool accepts. The first letter then decides, except for "on" and
// "off", where the second is needed; reading text[1] relies on that check.
ScalarValue boolValue(std::string_view text) {
    const char c = text[0];
    const bool yes = c == 'y' || c == 'Y' || c == 't' || c == 'T' ||
                     ((c == 'o' || c == 'O') && (text[1] == 'n' || text[1] == 'N'));
    return {Kind::Bool, yes ? "true" : "false", 0.0};
}

} // namespace

// Looks at the first character so that only the patterns which can start with it are tried. The
// answer rests on spelling alone: a text reported as Int or Timestamp may still fail to build.
PlainType resolvePlain(std::string_view s) {
    if (s.empty())
        return PlainType::Null;
    switch (s[0]) {
    case '~':
        return s.size() == 1 ? PlainType::Null : PlainType::Str;
    case 'n':
    case 'N':
        if (matchNull(s))
            return PlainType::Null;
        return matchBool(s) ? PlainType::Bool : PlainType::Str;
    case 'y':
    case 'Y':
    case 't':
    case 'T':
    case 'f':
    case 'F':
    case 'o':
    case 'O':
        return matchBool(s) ? PlainType::Bool : PlainType::Str;
    case '<':
        return s == "<<" ? PlainType::Merge : PlainType::Str;
    case '=':
        return s.size() == 1 ? PlainType::Value : PlainType::Str;
    case '.':
        return matchFloat(s) ? PlainType::Float : PlainType::Str;
    case '-':
    case '+':
        if (matchFloat(s))
            return PlainType::Float;
        return matchInt(s) ? PlainType::Int : PlainType::Str;
    default:
        if (!isDigit(s[0]))
            return PlainType::Str;
        if (matchFloat(s))
            return PlainType::Float;
        if (matchInt(s))
            return PlainType::Int;
        return matchTimestamp(s, true) ? PlainType::Timestamp : PlainType::Str;
    }
}

// Never refuses a text for its value: "0b_" or "2024-02-30" matches a pattern, fails to build and
// becomes a string. "<<" and "=" become strings as well, so a caller that wants their special role
// must ask resolvePlain.
ScalarValue typePlain(std::string_view text) {
    std::optional<ScalarValue> v;
    switch (resolvePlain(text)) {
    case PlainType::Null:
        return {Kind::Null, "null", 0.0};
    case PlainType::Bool:
        return boolValue(text);
    case PlainType::Int:
        v = intValue(text);
        break;
    case PlainType::Float:
        v = floatValue(text);
        break;
    case PlainType::Timestamp:
        v = timestampValue(text, true);
        break;
    case PlainType::Str:
    case PlainType::Merge:
    case PlainType::Value:
        break;
    }
    return v ? std::move(*v) : makeStr(text);
}

std::optional<ScalarValue> typeTagged(Kind kind, std::string_view text) {
    switch (kind) {
    case Kind::Str:
        return makeStr(text);
    // Any text gives null under this tag; its content is not looked at.
    case Kind::Null:
        return ScalarValue{Kind::Null, "null", 0.0};
    case Kind::Bool:
        if (!matchBool(text))
            return std::nullopt;
        return boolValue(text);
    case Kind::Int:
        // This test must come before intValue, because buildInt assumes valid digits and does not
        // check them itself.
        if (!matchInt(text))
            return std::nullopt;
        return intValue(text);
    case Kind::Float:
        // buildFloat does its own checking and is more lenient than matchFloat, so a tagged "3" or
        // "1e5" is a float although neither is one when plain.
        return floatValue(text);
    case Kind::Timestamp:
        return timestampValue(text, false);
    case Kind::Map:
    case Kind::Seq:
        break;
    }
    return std::nullopt;
}

// Starts from the shortest digits that read back as the same double, then places the point. The
// text always contains a point or names a special value: "1e+16" without one would be read back as
// a string.
std::string canonicalFloat(double value) {
    if (std::isnan(value))
        return ".nan";
    if (std::isinf(value))
        return value > 0 ? ".inf" : "-.inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    // sci is "[-]d[.ddd]e(+|-)XX": split it into sign, digits and exponent.
    std::string out;
    std::size_t i = 0;
    if (sci[0] == '-') {
        out.push_back('-');
        i = 1;
    }
    const std::size_t e = sci.find('e');
    std::string digits;
    for (std::size_t k = i; k < e; ++k)
        if (sci[k] != '.')
            digits.push_back(sci[k]);
    int exponent = 0;
    // from_chars takes a minus but not a plus for integers, so a plus is skipped.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    const int point = exponent + 1; // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    // Exponents from -4 to 15 are written out in full. 0.0001 has point -3 and gives "0.0001";
    // 123.45 has digits "12345" and point 3; 1e16 has point 17 and becomes "1.0e+16".
    if (point > -4 && point <= 16) {
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else if (point >= count) {
            out += digits;
            out.append(static_cast<std::size_t>(point - count), '0');
            out += ".0";
        } else {
            out.append(digits, 0, static_cast<std::size_t>(point));
            out.push_back('.');
            out.append(digits, static_cast<std::size_t>(point), std::string::npos);
        }
    } else {
        out.push_back(digits[0]);
        out.push_back('.');
        if (count > 1)
            out.append(digits, 1, std::string::npos);
        else
            out.push_back('0');
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    }
    return out;
}

// Takes the one-digit forms too and checks only the form, not the ranges that validTimestamp
// tests.
std::optional<Timestamp> parseCanonicalTimestamp(std::string_view text) {
    return matchTimestamp(text, false);
}

// Counts microseconds so that timestamps in different zones can be ordered. Day zero of the
// arithmetic is 1 March of year 0, which makes 0001-01-01 day 306, so results are meaningful only
// against each other.
std::int64_t instantMicros(const Timestamp& t) {
    // Days from 0001-01-01 in the proleptic Gregorian calendar.
    const int y = t.month <= 2 ? t.year - 1 : t.year;
    const int era = y / 400;
    const int yoe = y - era * 400;
    // Months are numbered from March, which puts the leap day at the end of the counted year. The
    // next line then finds a month's first day without a table: April has mp 1 and starts at day
    // 31.
    const int mp = (t.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + t.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = std::int64_t{era} * 146097 + doe;
    // Subtracting the offset turns local time into UTC: 12:00 at +02:00 counts as 10:00.
    const std::int64_t seconds =
        days * 86400 + t.hour * 3600 + t.minute * 60 + t.second - std::int64_t{t.zoneMinutes} * 60;
    return seconds * 1000000 + t.micro;
}

// Both texts must be canonical as buildInt writes them, with no plus and no leading zeros. Then
// the longer magnitude is the larger, and equal lengths compare as text. For "-12" and "-7" the
// magnitudes give 1, which is negated to -1.
int compareIntegers(std::string_view a, std::string_view b) {
    const bool na = !a.empty() && a[0] == '-';
    const bool nb = !b.empty() && b[0] == '-';
    if (na != nb)
        return na ? -1 : 1;
    if (na) {
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    int c = a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : a.compare(b);
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return na ? -c : c;
}

// Compares without converting the integer to a double, which would lose digits above 2^53. value
// must not be NaN.
int compareIntegerDouble(std::string_view integer, double value) {
    if (std::isinf(value))
        return value > 0 ? -1 : 1;
    const double whole = std::floor(value);
    // The largest finite double has 309 digits before the point, so sign and terminator fit as
    // well.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", whole);
    std::string_view w(buf);
    // Negative zero prints with a sign, which compareIntegers would take for a number below "0".
    if (w == "-0")
        w = "0";
    const int c = compareIntegers(integer, w);
    if (c != 0)
        return c;
    // The integer equals the floor, so any fraction makes the double larger: 3 against 3.5 gives
    // -1. Negative values work too, as -3.5 has floor -4 and -3 is already above it.
    return value > whole ? -1 : 0;
}

} // namespace orvelin::yaml
