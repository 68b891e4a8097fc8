// The YAML 1.1 typing of scalars and the canonical forms they are written back in.

#include "workspace/yaml/Scalar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvelin::yaml;

namespace {

// Checks how YAML 1.1 scalars are typed and in what form they are written back. The Typed rows run
// through typePlain, which derives a kind and a canonical text from the spelling alone; the Tagged
// rows run through typeTagged, where the kind is imposed and a text that does not fit is refused.
// The remaining tests cover resolvePlain, the text form of floats, and integers kept as decimal
// text, with their ordering and length limit.
struct Typed {
    const char* text;
    Kind kind;
    // For a row of kind Str this repeats the input, since a text must come back unchanged.
    const char* canonical;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct, pointers included.
std::ostream& operator<<(std::ostream& os, const Typed& t) {
    return os << '"' << t.text << '"';
}

class PlainTyping : public ::testing::TestWithParam<Typed> {};

// The kind alone is not enough: 017 read as a decimal 17 would still be an integer.
TEST_P(PlainTyping, ReadsAsKindAndCanonicalForm) {
    const Typed& t = GetParam();
    const ScalarValue v = typePlain(t.text);
    EXPECT_EQ(v.kind, t.kind);
    EXPECT_EQ(v.text, t.canonical);
}

// Accepted words come in small letters, capitals or with a leading capital. Other mixtures such as
// yEs stay texts, and so do the single letters y and n.
INSTANTIATE_TEST_SUITE_P(
    Booleans, PlainTyping,
    ::testing::Values(Typed{"yes", Kind::Bool, "true"}, Typed{"Yes", Kind::Bool, "true"},
                      Typed{"YES", Kind::Bool, "true"}, Typed{"no", Kind::Bool, "false"},
                      Typed{"NO", Kind::Bool, "false"}, Typed{"on", Kind::Bool, "true"},
                      Typed{"On", Kind::Bool, "true"}, Typed{"OFF", Kind::Bool, "false"},
                      Typed{"True", Kind::Bool, "true"}, Typed{"FALSE", Kind::Bool, "false"},
                      Typed{"yEs", Kind::Str, "yEs"}, Typed{"y", Kind::Str, "y"},
                      Typed{"n", Kind::Str, "n"}, Typed{"nope", Kind::Str, "nope"}));

// An empty scalar is a null, not an empty text, so a writer has to quote an empty text.
INSTANTIATE_TEST_SUITE_P(
    Nulls, PlainTyping,
    ::testing::Values(Typed{"", Kind::Null, "null"}, Typed{"~", Kind::Null, "null"},
                      Typed{"null", Kind::Null, "null"}, Typed{"Null", Kind::Null, "null"},
                      Typed{"NULL", Kind::Null, "null"}, Typed{"nULL", Kind::Str, "nULL"},
                      Typed{"~~", Kind::Str, "~~"}));

// A leading 0 means octal, so 017 is 8 + 7 = 15 and 08 is a text. Colons mean base 60: 1:5:9 is
// 3600 + 300 + 9 = 3909, with each later part below 60. Values past 64 bits must stay exact, as
// the 96-bit hexadecimal row shows.
INSTANTIATE_TEST_SUITE_P(
    Integers, PlainTyping,
    ::testing::Values(
        Typed{"0", Kind::Int, "0"}, Typed{"-0", Kind::Int, "0"}, Typed{"+42", Kind::Int, "42"},
        Typed{"1_000", Kind::Int, "1000"}, Typed{"017", Kind::Int, "15"},
        Typed{"0_7", Kind::Int, "7"}, Typed{"00", Kind::Int, "0"}, Typed{"0x1F", Kind::Int, "31"},
        Typed{"-0xff", Kind::Int, "-255"}, Typed{"0b1010", Kind::Int, "10"},
        Typed{"1:30", Kind::Int, "90"}, Typed{"-1:00:00", Kind::Int, "-3600"},
        Typed{"1:5:9", Kind::Int, "3909"},
        Typed{"18446744073709551616", Kind::Int, "18446744073709551616"},
        Typed{"0xFFFFFFFFFFFFFFFFFFFFFFFF", Kind::Int, "79228162514264337593543950335"},
        Typed{"1:00:00:00:00:00:00:00:00:00:00:00", Kind::Int, "36279705600000000000"}, // 60^11
        // Forms outside the patterns stay texts.
        Typed{"08", Kind::Str, "08"}, Typed{"0o17", Kind::Str, "0o17"},
        Typed{"0X1F", Kind::Str, "0X1F"}, Typed{"0B1", Kind::Str, "0B1"},
        Typed{"1:60", Kind::Str, "1:60"}, Typed{"0:30", Kind::Str, "0:30"},
        Typed{"1:305", Kind::Str, "1:305"}, Typed{"_1", Kind::Str, "_1"},
        Typed{"1e5", Kind::Str, "1e5"}, Typed{"12a", Kind::Str, "12a"},
        // The pattern matches but there are no digits: the text stays.
        Typed{"0b_", Kind::Str, "0b_"}, Typed{"0x__", Kind::Str, "0x__"}));

// An exponent needs its sign, so 1.0e5 is a text while 1.0e+16 is a number. Plain notation runs
// from 0.0001 to just under 1e16, and exponents take over outside it. In base 60, 190:20:30.15 is
// 684000 + 1200 + 30.15 = 685230.15. Too large a value becomes an infinity and too small a one
// becomes 0.0.
INSTANTIATE_TEST_SUITE_P(
    Floats, PlainTyping,
    ::testing::Values(
        Typed{"1.5", Kind::Float, "1.5"}, Typed{"12.", Kind::Float, "12.0"},
        Typed{".5", Kind::Float, "0.5"}, Typed{"-.5", Kind::Str, "-.5"},
        Typed{"1_000.5", Kind::Float, "1000.5"}, Typed{"6.02e+23", Kind::Float, "6.02e+23"},
        Typed{"1.0e+16", Kind::Float, "1.0e+16"}, Typed{"1.5e-7", Kind::Float, "1.5e-07"},
        Typed{"1.5e-07", Kind::Float, "1.5e-07"}, Typed{"0.0001", Kind::Float, "0.0001"},
        Typed{"0.00001", Kind::Float, "1.0e-05"},
        Typed{"1234567890123456.0", Kind::Float, "1234567890123456.0"},
        Typed{"12345678901234567.0", Kind::Float, "1.2345678901234568e+16"},
        Typed{"0.1", Kind::Float, "0.1"}, Typed{"-0.0", Kind::Float, "-0.0"},
        Typed{"+0.0", Kind::Float, "0.0"}, Typed{"190:20:30.15", Kind::Float, "685230.15"},
        Typed{"1:30.5", Kind::Float, "90.5"}, Typed{".inf", Kind::Float, ".inf"},
        Typed{"+.INF", Kind::Float, ".inf"}, Typed{"-.Inf", Kind::Float, "-.inf"},
        Typed{".NaN", Kind::Float, ".nan"}, Typed{"-.nan", Kind::Str, "-.nan"},
        Typed{".infinity", Kind::Str, ".infinity"}, Typed{"1.0e5", Kind::Str, "1.0e5"},
        Typed{"1.0e+999", Kind::Float, ".inf"}, Typed{"-1.0e+999", Kind::Float, "-.inf"},
        Typed{"1.0e-999", Kind::Float, "0.0"}, Typed{"1.2.3", Kind::Str, "1.2.3"},
        Typed{".", Kind::Str, "."}));

// Fractions are cut to six digits, not rounded: .1234567 gives .123456. A zero fraction
// disappears. Offset minutes may pass 59 and are carried, so +05:75 becomes +06:15, but an offset
// of 24 hours is refused. Dates follow the calendar: February 29 exists in 2000 and not in 2002.
INSTANTIATE_TEST_SUITE_P(
    Timestamps, PlainTyping,
    ::testing::Values(
        Typed{"2002-12-14", Kind::Timestamp, "2002-12-14"},
        Typed{"2001-12-14t21:59:43.10-05:00", Kind::Timestamp, "2001-12-14 21:59:43.100000-05:00"},
        Typed{"2001-12-14 21:59:43.10 -5", Kind::Timestamp, "2001-12-14 21:59:43.100000-05:00"},
        Typed{"2001-12-14T21:59:43Z", Kind::Timestamp, "2001-12-14 21:59:43+00:00"},
        Typed{"2001-12-14 2:59:43", Kind::Timestamp, "2001-12-14 02:59:43"},
        Typed{"2001-1-4 2:59:43", Kind::Timestamp, "2001-01-04 02:59:43"},
        Typed{"2001-12-14 21:59:43.1234567", Kind::Timestamp, "2001-12-14 21:59:43.123456"},
        Typed{"2001-12-14 21:59:43.000", Kind::Timestamp, "2001-12-14 21:59:43"},
        Typed{"2001-12-14 21:59:43 +05:75", Kind::Timestamp, "2001-12-14 21:59:43+06:15"},
        Typed{"2001-12-14 21:59:43-00:00", Kind::Timestamp, "2001-12-14 21:59:43+00:00"},
        Typed{"2000-02-29", Kind::Timestamp, "2000-02-29"},
        // The date alone needs two-digit month and day.
        Typed{"2002-1-2", Kind::Str, "2002-1-2"},
        // Matching forms whose value does not exist stay texts.
        Typed{"2002-02-29", Kind::Str, "2002-02-29"}, Typed{"2002-13-01", Kind::Str, "2002-13-01"},
        Typed{"0000-01-01", Kind::Str, "0000-01-01"},
        Typed{"2001-12-14 24:00:00", Kind::Str, "2001-12-14 24:00:00"},
        Typed{"2001-12-14 21:59:43 +24", Kind::Str, "2001-12-14 21:59:43 +24"},
        Typed{"2001-12-14 21:59:43 ", Kind::Str, "2001-12-14 21:59:43 "},
        Typed{"2001-12-14 21:59", Kind::Str, "2001-12-14 21:59"}));

// Both "<<" and "=" come back as texts here, although resolvePlain below gives them types of their
// own.
INSTANTIATE_TEST_SUITE_P(Texts, PlainTyping,
                         ::testing::Values(Typed{"<<", Kind::Str, "<<"}, Typed{"=", Kind::Str, "="},
                                           Typed{"720h0m0s", Kind::Str, "720h0m0s"},
                                           Typed{":9090", Kind::Str, ":9090"},
                                           Typed{"C:\\Users\\x", Kind::Str, "C:\\Users\\x"}));

// resolvePlain judges the form only. So "0b_" and "2002-02-29" do not count as Str here, while
// typePlain finds no value for them and returns a text.
TEST(PlainResolution, NamesTheTypeAWriterMustAvoidPlain) {
    // Texts that must be quoted to stay texts, whether or not their value exists.
    for (const char* text :
         {"", "~", "no", "On", "50051", "0b_", "2002-02-29", "<<", "=", "1:30", ".nan", "1.0"})
        EXPECT_NE(resolvePlain(text), PlainType::Str) << text;
    // Near misses of each pattern, such as a capital X, an exponent without a sign or a one-digit
    // month. Treating them as typed would only add needless quotes.
    for (const char* text : {"noo", "0X1", "1e5", "1.0e5", "2002-1-2", "<<<", "==", "-.nan"})
        EXPECT_EQ(resolvePlain(text), PlainType::Str) << text;
}

struct Tagged {
    Kind kind;
    const char* text;
    // False when the text has no value under the tag; the canonical field is then not looked at
    // and the rows leave it empty.
    bool ok;
    const char* canonical;
};

std::ostream& operator<<(std::ostream& os, const Tagged& t) {
    return os << '"' << t.text << '"';
}

class TagTyping : public ::testing::TestWithParam<Tagged> {};

TEST_P(TagTyping, AcceptsOnlyValuesOfTheTag) {
    const Tagged& t = GetParam();
    const auto v = typeTagged(t.kind, t.text);
    // Has to be an ASSERT: it ends the test on a mismatch, before an empty result could be
    // dereferenced below.
    ASSERT_EQ(v.has_value(), t.ok);
    if (t.ok) {
        EXPECT_EQ(v->kind, t.kind);
        EXPECT_EQ(v->text, t.canonical);
    }
}

// A tag accepts more spellings than plain typing does: 1e5 and -.NaN are floats here but texts
// when untagged, and 2002-1-2 is a date. It can also convert, as 7 becomes 7.0 and any text under
// Null becomes null. Decimal commas and dates that do not exist are still refused.
INSTANTIATE_TEST_SUITE_P(
    Standard, TagTyping,
    ::testing::Values(
        Tagged{Kind::Str, "123", true, "123"}, Tagged{Kind::Str, "", true, ""},
        Tagged{Kind::Null, "anything", true, "null"}, Tagged{Kind::Bool, "off", true, "false"},
        Tagged{Kind::Bool, "oui", false, ""}, Tagged{Kind::Int, "0x10", true, "16"},
        Tagged{Kind::Int, "fifty", false, ""}, Tagged{Kind::Int, "", false, ""},
        Tagged{Kind::Float, "7", true, "7.0"}, Tagged{Kind::Float, "1e5", true, "100000.0"},
        Tagged{Kind::Float, "-.NaN", true, ".nan"}, Tagged{Kind::Float, "1:30", true, "90.0"},
        Tagged{Kind::Float, "1,5", false, ""}, Tagged{Kind::Float, "", false, ""},
        Tagged{Kind::Timestamp, "2002-1-2", true, "2002-01-02"},
        Tagged{Kind::Timestamp, "2002-02-30", false, ""},
        Tagged{Kind::Timestamp, "hier", false, ""}));

// The digits are the fewest that read back as the same double, with a point always present so that
// 1.0 is not taken for an integer. The table includes the smallest subnormal, 5e-324, and the
// largest finite double.
TEST(FloatForm, ShortestRoundTripWithAPoint) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{1.0, "1.0"},
                 {0.1, "0.1"},
                 {1e16, "1.0e+16"},
                 {1.5e-7, "1.5e-07"},
                 {123456789.125, "123456789.125"},
                 {1e300, "1.0e+300"},
                 {5e-324, "5.0e-324"},
                 {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
                 {-2.5, "-2.5"},
                 {std::numeric_limits<double>::infinity(), ".inf"},
                 {-std::numeric_limits<double>::infinity(), "-.inf"},
                 {std::nan(""), ".nan"}};
    for (const auto& c : cases) {
        EXPECT_EQ(canonicalFloat(c.value), c.text);
        // NaN does not equal itself, so the comparison of numbers below could not hold for it.
        if (std::isfinite(c.value)) { // the text reads back as the same number
            const ScalarValue back = typePlain(canonicalFloat(c.value));
            EXPECT_EQ(back.kind, Kind::Float) << c.text;
            // Exact equality is meant: a tolerance would hide a missing last digit.
            EXPECT_EQ(back.number, c.value) << c.text;
        }
    }
}

TEST(IntegerOrder, ByValueAcrossIntegersAndFloats) {
    // Integers are held as text, and compared as text "9" would come after "10".
    EXPECT_LT(compareIntegers("9", "10"), 0);
    // Between two negatives the longer one is the smaller, the reverse of the positive case.
    EXPECT_LT(compareIntegers("-10", "-9"), 0);
    EXPECT_LT(compareIntegers("-1", "0"), 0);
    EXPECT_EQ(compareIntegers("123", "123"), 0);
    EXPECT_LT(compareIntegerDouble("1", 1.5), 0);
    EXPECT_GT(compareIntegerDouble("2", 1.5), 0);
    EXPECT_EQ(compareIntegerDouble("-3", -3.0), 0);
    EXPECT_GT(compareIntegerDouble("-1", -1.5), 0);
    // 9007199254740993 is 2^53 + 1, which no double can hold. Converted to a double it would round
    // to 9007199254740992 and wrongly equal the value on the next line, so the comparison must
    // keep the integer exact.
    EXPECT_LT(compareIntegerDouble("9007199254740993", 9007199254740994.0), 0);
    EXPECT_GT(compareIntegerDouble("9007199254740993", 9007199254740992.0), 0);
    // 400 digits pass the largest double, about 1.8e308. A conversion would give infinity and
    // report the two as equal, yet any integer is below infinity.
    EXPECT_LT(compareIntegerDouble(std::string(400, '9'), std::numeric_limits<double>::infinity()),
              0);
}

// The limit itself is still accepted. One digit more throws instead of quietly falling back to a
// text, which would change the kind of the value.
TEST(IntegerLength, TooLongIsRefused) {
    EXPECT_EQ(typePlain(std::string(maxIntegerLength, '7')).kind, Kind::Int);
    EXPECT_THROW(typePlain(std::string(maxIntegerLength + 1, '7')), IntegerTooLong);
}

} // namespace
