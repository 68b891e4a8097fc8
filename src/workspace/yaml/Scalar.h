#pragma once
// Scalars under the YAML 1.1 typing rules: what a plain scalar reads as, the value
// it stands for, and the canonical text in which that value is written back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvelin::yaml {

enum class Kind : std::uint8_t { Null, Bool, Int, Float, Timestamp, Str, Map, Seq };

// The type a plain scalar's text reads as, by its form alone. Merge is "<<" (a merge
// key where a key stands), Value is "=".
enum class PlainType : std::uint8_t { Str, Null, Bool, Int, Float, Timestamp, Merge, Value };

PlainType resolvePlain(std::string_view text);

// A scalar value: its kind, the text it is written as (the text itself for Str, the
// canonical form for the other kinds), and for Float the number.
struct ScalarValue {
    Kind kind = Kind::Str;
    std::string text;
    double number = 0.0;
};

// The value of an untagged plain scalar. A text whose form names a type but whose
// value cannot be built (a thirteenth month, an integer without digits) stays a text;
// so do "<<" and "=".
ScalarValue typePlain(std::string_view text);

// The value of a scalar under an explicit standard tag (Null, Bool, Int, Float,
// Timestamp or Str); nullopt when the text is not a value of that type.
std::optional<ScalarValue> typeTagged(Kind kind, std::string_view text);

// Integers longer than this (in characters) are refused: their conversion to decimal
// grows with the square of their length.
inline constexpr std::size_t maxIntegerLength = 10000;

// Thrown by typePlain / typeTagged for an integer past maxIntegerLength.
struct IntegerTooLong {};

// Shortest text that reads back as the same double, with at least one digit after the
// point: 1.0, 0.0001, 1.0e+16, 1.5e-07, -0.0, .inf, -.inf, .nan.
std::string canonicalFloat(double value);

// A timestamp broken into its fields.
struct Timestamp {
    int year = 0, month = 0, day = 0;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0, micro = 0;
    bool hasZone = false;
    int zoneMinutes = 0; // offset east of UTC
};

// Parses a canonical timestamp text (as written by typePlain); nullopt otherwise.
std::optional<Timestamp> parseCanonicalTimestamp(std::string_view text);

// Microseconds since 0001-01-01 00:00 UTC of a timestamp with time and zone.
std::int64_t instantMicros(const Timestamp& t);

// -1, 0 or 1: the order of two canonical decimal integers by value.
int compareIntegers(std::string_view a, std::string_view b);

// -1, 0 or 1: the order of a canonical decimal integer and a double that is not NaN.
int compareIntegerDouble(std::string_view integer, double value);

} // namespace orvelin::yaml
