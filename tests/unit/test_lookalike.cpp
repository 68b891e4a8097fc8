// Names that look the same in two Unicode forms, with real folders: the composed form,
// the count of what the user sees, and the spelling an existing folder gives a name.

#include "support/CoreSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/program/LookAlike.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

// The two forms, byte by byte: "É" is C3 89 composed, "E" then U+0301 (CC 81) decomposed.
const std::string kEleveComposed = "\xC3\x89l\xC3\xA8ve";
const std::string kEleveDecomposed = "E\xCC\x81le\xCC\x80ve";

TEST(ComposedForm, JoinsEachLetterWithItsAccents) {
    EXPECT_EQ(composedForm(kEleveDecomposed), kEleveComposed);
    EXPECT_EQ(composedForm(kEleveComposed), kEleveComposed);
    EXPECT_EQ(composedForm("Prog1"), "Prog1");
    EXPECT_EQ(composedForm(""), "");
    // A Hangul syllable written as its three letters.
    EXPECT_EQ(composedForm("\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"), "\xED\x95\x9C");
    // Bytes that are not UTF-8 stay as they are.
    EXPECT_EQ(composedForm("a\xFFz"), "a\xFFz");
}

TEST(VisibleCharacterCount, CountsComposedCharacters) {
    EXPECT_EQ(visibleCharacterCount(kEleveDecomposed), 5u);
    EXPECT_EQ(visibleCharacterCount("Zoe\xCC\x81"), 3u);
    EXPECT_EQ(visibleCharacterCount("\xF0\x9F\x98\x80\xF0\x9F\x98\x80"), 2u);
}

class ExistingSpelling : public ::testing::Test {
protected:
    std::string root() const { return dir.text(); }
    void makeDir(const std::string& relative) const {
        fs::create_directories(toFsPath(root() + "/" + relative));
    }
    test::TempFolder dir;
};

TEST_F(ExistingSpelling, TakesTheFolderSpellingOfALookAlike) {
    makeDir(kEleveDecomposed + "/Docs");
    makeDir("Robots/" + kEleveDecomposed);
    makeDir("Cre\xCC\x81"
            "ations/Autre");
    struct Case {
        std::string typed, spelled;
    } cases[] = {
        {kEleveComposed, kEleveDecomposed},
        {kEleveDecomposed, kEleveDecomposed},
        {"Robots/" + kEleveComposed, "Robots/" + kEleveDecomposed},
        // The first component without a match ends the matching.
        {"Cr\xC3\xA9"
         "ations/" +
             kEleveComposed,
         "Cre\xCC\x81"
         "ations/" +
             kEleveComposed},
        {"Nouveau/" + kEleveComposed, "Nouveau/" + kEleveComposed},
        {"Prog1", "Prog1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(existingSpelling(root(), c.typed, PathRules::Posix), c.spelled) << c.typed;
}

TEST_F(ExistingSpelling, PrefersTheExactSpellingWhenBothExist) {
    makeDir(kEleveDecomposed);
    makeDir(kEleveComposed);
    EXPECT_EQ(existingSpelling(root(), kEleveComposed, PathRules::Posix), kEleveComposed);
    EXPECT_EQ(existingSpelling(root(), kEleveDecomposed, PathRules::Posix), kEleveDecomposed);
}

TEST_F(ExistingSpelling, AMissingApplicationsFolderLeavesTheNameAsTyped) {
    EXPECT_EQ(existingSpelling(root() + "/absent", kEleveComposed, PathRules::Posix),
              kEleveComposed);
}

} // namespace
