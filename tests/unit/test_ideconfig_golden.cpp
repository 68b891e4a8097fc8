// The rewrite of IDE configurations against files of expected output, byte for byte.
// Each tests/data/yaml/golden/NAME.yaml is rewritten with the folders below and must
// give NAME.expected.yaml exactly.

#include "support/CoreSupport.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/yaml/Directories.h"
#include "workspace/yaml/Reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace orvelin;

namespace {

const char* const kData = "C:\\Users\\Jérôme\\Cartes\\avr 1.8.6";
const char* const kUser = "C:\\Users\\Jérôme\\Applis\\Blink";

fs::path goldenDir() {
    return test::dataFolder() / "yaml" / "golden";
}

std::vector<std::string> goldenNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(goldenDir())) {
        const std::string file = test::textOf(entry.path().filename());
        if (file.ends_with(".yaml") && !file.ends_with(".expected.yaml"))
            names.push_back(file.substr(0, file.size() - 5));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string withCrlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

class Golden : public ::testing::TestWithParam<std::string> {
protected:
    std::string input() const { return readFileBytes(goldenDir() / (GetParam() + ".yaml")); }
    std::string expected() const {
        return readFileBytes(goldenDir() / (GetParam() + ".expected.yaml"));
    }
};

TEST_P(Golden, RewritesToTheExpectedBytes) {
    EXPECT_EQ(rewriteConfigText(input(), kData, kUser, "\n"), expected());
}

TEST_P(Golden, WindowsLineEndsChangeNothingElse) {
    EXPECT_EQ(rewriteConfigText(input(), kData, kUser, "\r\n"), withCrlf(expected()));
    // Reading a file with Windows line ends gives the same result.
    EXPECT_EQ(rewriteConfigText(withCrlf(expected()), kData, kUser, "\n"), expected());
}

TEST_P(Golden, OutputReadsBackAsTheSameData) {
    yaml::Document before = yaml::readDocument(input());
    yaml::setDirectories(before, kData, kUser);
    yaml::sortKeys(before);
    const yaml::Document after = yaml::readDocument(expected());
    std::string where;
    EXPECT_TRUE(yaml::sameData(before, after, &where)) << where;
}

TEST_P(Golden, RewritingTheOutputAgainChangesNothing) {
    EXPECT_EQ(rewriteConfigText(expected(), kData, kUser, "\n"), expected());
}

INSTANTIATE_TEST_SUITE_P(Files, Golden, ::testing::ValuesIn(goldenNames()),
                         [](const auto& info) { return info.param; });

TEST(GoldenFiles, AreAllThere) {
    // A lost file would silently shrink the table above.
    const auto names = goldenNames();
    for (const char* name : {"ide_windows", "ide_linux_by_hand", "typing", "texts", "anchors_merge",
                             "keys", "bom_crlf", "alias_heavy"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST(FoldedValues, NoLineGoesOnPastColumnEightyWhereItCouldBreak) {
    // A value is broken at the first single space past column 80; a text without such
    // a space (a long path) runs on.
    const std::string out = readFileBytes(goldenDir() / "texts.expected.yaml");
    std::size_t column = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\n') {
            column = 0;
            continue;
        }
        if (c == ' ' && column > 80 && out[i - 1] != ' ' && out[i + 1] != ' ')
            ADD_FAILURE() << "space at column " << column << " near byte " << i;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++column;
    }
}

} // namespace
