// The one UTF-8 reading of the tool: which bytes are characters, and what each is.

#include "support/CoreSupport.h"
#include "workspace/files/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace orvelin;

namespace {

// Checks which byte strings count as UTF-8 and what reading one character returns. The
// parameterised cases give isUtf8 the first and last character of each encoded length, then forms
// just outside them such as overlong encodings, surrogates and cut sequences. The second test
// looks at readUtf8Char, which takes the character at the start of a string and reports its code,
// its length and whether it was well formed.
struct Utf8Case {
    const char* description;
    // A std::string rather than a C string, so that a case can hold a NUL: the "nul and delete"
    // row passes its length of 3, without which the text would stop after "a".
    std::string bytes;
    bool valid;
};

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, AcceptsCharactersOnly) {
    // One bad byte makes the whole text invalid, as in "caf\xE9". The surrogate edge is exact: ED
    // 9F BF (U+D7FF) passes and ED A0 80 (U+D800) does not.
    EXPECT_EQ(isUtf8(GetParam().bytes), GetParam().valid);
}

// The edges of each length, and the forms that are not characters just past them.
INSTANTIATE_TEST_SUITE_P(
    Edges, Utf8Validity,
    ::testing::Values(
        Utf8Case{"empty", "", true}, Utf8Case{"ascii", "Blink_v1.ino", true},
        Utf8Case{"accents cjk emoji", "J\xC3\xA9r\xC3\xB4me \xE6\x97\xA5 \xF0\x9F\x98\x80", true},
        Utf8Case{"nul and delete", std::string("a\0\x7F", 3), true},
        Utf8Case{"U+0080", "\xC2\x80", true}, Utf8Case{"U+07FF", "\xDF\xBF", true},
        Utf8Case{"U+0800", "\xE0\xA0\x80", true}, Utf8Case{"U+D7FF", "\xED\x9F\xBF", true},
        Utf8Case{"U+E000", "\xEE\x80\x80", true}, Utf8Case{"U+FFFF", "\xEF\xBF\xBF", true},
        Utf8Case{"U+10000", "\xF0\x90\x80\x80", true},
        Utf8Case{"U+10FFFF", "\xF4\x8F\xBF\xBF", true}, Utf8Case{"latin1 letter", "caf\xE9", false},
        Utf8Case{"lone continuation", "\x80", false}, Utf8Case{"overlong slash", "\xC0\xAF", false},
        Utf8Case{"overlong two", "\xC1\xBF", false},
        Utf8Case{"overlong three", "\xE0\x9F\xBF", false},
        Utf8Case{"overlong four", "\xF0\x8F\xBF\xBF", false},
        Utf8Case{"first surrogate", "\xED\xA0\x80", false},
        Utf8Case{"last surrogate", "\xED\xBF\xBF", false},
        Utf8Case{"past U+10FFFF", "\xF4\x90\x80\x80", false},
        Utf8Case{"lead F5", "\xF5\x80\x80\x80", false}, Utf8Case{"lead FF", "\xFF", false},
        Utf8Case{"cut at the end", "ab\xE2\x82", false},
        Utf8Case{"lead then ascii", "\xC3(", false},
        Utf8Case{"five bytes", "\xF8\x88\x80\x80\x80", false}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) {
        return test::caseName(info.param.description);
    });

TEST(Utf8Char, GivesTheCharacterAndItsLength) {
    struct Case {
        // May go on after the first character, to show that the rest does not change the result.
        std::string bytes;
        char32_t code;
        std::size_t length;
        bool valid;
    };
    // For E2 82 AC the payload bits are 2, 2 and 0x2C, which join as 0x2000 + 0x80 + 0x2C =
    // 0x20AC, the euro sign.
    const Case cases[] = {
        {"A\xC3\xA9", U'A', 1, true},
        {"\xC3\xA9t\xC3\xA9", U'\u00E9', 2, true},
        {"\xE2\x82\xAC", U'\u20AC', 3, true},
        {"\xF0\x9F\x98\x80!", U'\U0001F600', 4, true},
        // Malformed: one byte is read and stands for U+FFFD, so reading goes on after it.
        {"\xE2\x82", U'\uFFFD', 1, false},
        {"\xED\xA0\x80", U'\uFFFD', 1, false},
        {"\x80", U'\uFFFD', 1, false},
    };
    for (const Case& c : cases) {
        const Utf8Char got = readUtf8Char(c.bytes);
        // Compared as plain integers, so a failure shows numeric codes.
        EXPECT_EQ(static_cast<std::uint32_t>(got.code), static_cast<std::uint32_t>(c.code))
            << c.bytes;
        // The length is what a caller advances by, so it must be at least 1 even for malformed
        // bytes or a reading loop would not move on.
        EXPECT_EQ(got.length, c.length) << c.bytes;
        // The code alone cannot report an error, since a text may really contain U+FFFD, encoded
        // as EF BF BD.
        EXPECT_EQ(got.valid, c.valid) << c.bytes;
    }
}

} // namespace
