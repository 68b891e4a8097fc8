// The path rules, both platforms' rules checked on this machine.

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvelin;

namespace {

// The rules and the line end of the system the tests run on.
TEST(HostRules, AreThisSystemsOwn) {
#ifdef _WIN32
    // The check runs at compile time, so hostRules must stay usable in a constant expression, and
    // a wrong answer stops the build instead of failing a test.
    static_assert(hostRules() == PathRules::Windows);
    EXPECT_EQ(nativeLineEnd(), "\r\n");
    EXPECT_TRUE(isSeparator('\\', hostRules()));
#else
    static_assert(hostRules() == PathRules::Posix);
    EXPECT_EQ(nativeLineEnd(), "\n");
    // Under Posix a backslash is an ordinary character that a file name may hold, so taking it for
    // a separator would split such a name in two.
    EXPECT_FALSE(isSeparator('\\', hostRules()));
#endif
    // The slash stands after the #if because it separates under both sets of rules.
    EXPECT_TRUE(isSeparator('/', hostRules()));
}

constexpr auto Posix = PathRules::Posix;
constexpr auto Win = PathRules::Windows;

// One row is one pair of arguments given to both joinPath and joinSlash. The functions take the
// rules as a parameter, which is how Windows rows run on a Posix machine and the reverse.
struct JoinCase {
    const char* what;
    PathRules rules;
    const char* folder;
    const char* name;
    // The given text is kept as it stands and only the separator is added: a backslash under
    // Windows, a slash under Posix, and none when the folder is empty or already ends with one. A
    // rooted name keeps only the folder's drive or share, so "D:/Applis" with "/Autre" gives
    // "D:/Autre". On a shared drive the name's letter wins: "D:/Applis" with "d:X" gives
    // "d:/Applis\X".
    const char* joined; // joinPath
    // In every row this is the joined column with its backslashes turned into slashes, under Posix
    // too. The separator is added first and the text converted afterwards: "/a\" with "b" becomes
    // "/a\/b", then "/a//b", where the reverse order would give "/a/b".
    const char* slash;  // joinSlash
};

// clang-format off
const JoinCase kJoinCases[] = {
    {"plain",                         Win,   "D:/Applis",       "Test1",     "D:/Applis\\Test1",        "D:/Applis/Test1"},
    {"plain",                         Posix, "/home/Applis",    "Test1",     "/home/Applis/Test1",      "/home/Applis/Test1"},
    {"empty folder part",             Win,   "",                "Test1",     "Test1",                   "Test1"},
    {"empty folder part",             Posix, "",                "Test1",     "Test1",                   "Test1"},
    {"folder ends with /",            Win,   "D:/Applis/",      "Test1",     "D:/Applis/Test1",         "D:/Applis/Test1"},
    {"folder ends with backslash",    Win,   "D:\\Applis\\",    "Test1",     "D:\\Applis\\Test1",       "D:/Applis/Test1"},
    {"backslash-separated folder",    Win,   "C:\\Applis",      "Test1",     "C:\\Applis\\Test1",       "C:/Applis/Test1"},
    {"folder ends with /",            Posix, "/a/",             "b",         "/a/b",                    "/a/b"},
    // A backslash separates nothing on Posix: a separator is still added after it.
    {"folder ends with backslash",    Posix, "/a\\",            "b",         "/a\\/b",                  "/a//b"},
    {"doubled separators stay",       Posix, "/a//",            "./b",       "/a//./b",                 "/a//./b"},
    {"empty name",                    Win,   "D:/Applis",       "",          "D:/Applis\\",             "D:/Applis/"},
    {"empty name",                    Posix, "/a",              "",          "/a/",                     "/a/"},
    {"absolute name replaces",        Posix, "/a",              "/b/c",      "/b/c",                    "/b/c"},
    {"absolute name replaces",        Win,   "D:/Applis",       "E:\\X",     "E:\\X",                   "E:/X"},
    {"rooted name keeps the drive",   Win,   "D:/Applis",       "/Autre",    "D:/Autre",                "D:/Autre"},
    {"rooted name keeps the drive",   Win,   "D:\\Applis",      "\\Autre",   "D:\\Autre",               "D:/Autre"},
    {"rooted name keeps the share",   Win,   "//srv/share/d",   "/x",        "//srv/share/x",           "//srv/share/x"},
    {"rooted name, no drive to keep", Win,   "Applis",          "/x",        "/x",                      "/x"},
    {"other drive, relative",         Win,   "D:/Applis",       "E:X",       "E:X",                     "E:X"},
    {"same drive, other case",        Win,   "D:/Applis",       "d:X",       "d:/Applis\\X",            "d:/Applis/X"},
    {"bare drive",                    Win,   "C:",              "x",         "C:x",                     "C:x"},
    {"drive root",                    Win,   "C:/",             "x",         "C:/x",                    "C:/x"},
    {"network share",                 Win,   "\\\\srv\\share",  "x",         "\\\\srv\\share\\x",       "//srv/share/x"},
    {"network share ending with /",   Win,   "//srv/share/",    "x",         "//srv/share/x",           "//srv/share/x"},
    {"name holding separators",       Win,   "D:/Applis",       "a\\b/c",    "D:/Applis\\a\\b/c",       "D:/Applis/a/b/c"},
    {"name holding separators",       Posix, "/Applis",         "a/b\\c",    "/Applis/a/b\\c",          "/Applis/a/b/c"},
    {"backslashes in the folder too", Posix, "D:\\Applis",      "Test1",     "D:\\Applis/Test1",        "D:/Applis/Test1"},
    {"non-ASCII",                     Win,   "C:/Été",          "日本",      "C:/Été\\日本",            "C:/Été/日本"},
};
// clang-format on

TEST(JoinPath, TableOfCasesForBothRules) {
    for (const JoinCase& c : kJoinCases) {
        // Several descriptions occur once for each set of rules, so the message needs the rules to
        // point to a single row.
        const char* rules = c.rules == Win ? "Windows" : "Posix";
        // EXPECT rather than ASSERT lets the loop go on, so one run shows every row that fails.
        EXPECT_EQ(joinPath(c.folder, c.name, c.rules), c.joined) << c.what << " / " << rules;
        EXPECT_EQ(joinSlash(c.folder, c.name, c.rules), c.slash) << c.what << " / " << rules;
    }
}

TEST(JoinPath, WorkspaceOfTest1InD_Applis) {
    // The chain of joins that names a program's folders, under both rules.
    for (PathRules rules : {Win, Posix}) {
        // joinSlash is used because its result is the same under both rules. With joinPath the
        // Windows pass would give "D:/Applis\Test1", and one expected text could not serve both.
        const std::string appli = joinSlash("D:/Applis", "Test1", rules);
        // Each result is the folder of the next join, so a stray or missing separator in one step
        // would show in all the later ones.
        const std::string docs = joinSlash(appli, "Docs", rules);
        const std::string ino = joinSlash(docs, "Test1_v1", rules);
        EXPECT_EQ(appli, "D:/Applis/Test1");
        EXPECT_EQ(docs, "D:/Applis/Test1/Docs");
        EXPECT_EQ(ino, "D:/Applis/Test1/Docs/Test1_v1");
        // A file name is joined just as a folder is; nothing in the call tells the two apart.
        EXPECT_EQ(joinSlash(ino, "Test1_v1.ino", rules),
                  "D:/Applis/Test1/Docs/Test1_v1/Test1_v1.ino");
    }
}

// slashForm takes no rules: a backslash is replaced whatever the system, even where Posix would
// allow it in a name.
TEST(SlashForm, ReplacesEveryBackslashAndNothingElse) {
    EXPECT_EQ(slashForm("C:\\Program Files\\Arduino IDE\\Arduino IDE.exe"),
              "C:/Program Files/Arduino IDE/Arduino IDE.exe");
    // The replacement is one for one. The doubled backslashes become doubled slashes and the
    // existing pair stays, so nothing is collapsed here; that is the work of nativeForm and
    // absoluteNormalised.
    EXPECT_EQ(slashForm("\\\\srv\\\\a//b"), "//srv//a//b");
    EXPECT_EQ(slashForm(""), "");
    // Quotes and accented letters pass through. In UTF-8 no byte of a multi-byte character has the
    // value of a backslash, so a replacement byte by byte cannot damage one.
    EXPECT_EQ(slashForm("\"é\""), "\"é\"");
}

// The two parts do not always rebuild the path. "/a//b" gives "/a" and "b", with both separators
// dropped, and under Windows the drive of "C:Test1" appears in both parts.
struct SplitCase {
    PathRules rules;
    const char* path;
    // Empty when the path has no folder. A root keeps its separator, since "/a" lies in "/" and
    // not in an empty folder; for the same reason "//srv/share/x" gives "//srv/share/", while the
    // deeper "//srv/share/d/x" gives "//srv/share/d" without one.
    const char* folder;
    // The text after the last separator, so it is empty for "a/". Without a separator it is the
    // whole path, which under Posix includes "C:\x\y.yaml".
    const char* last;
};

TEST(FolderAndLastComponent, TableOfCases) {
    // clang-format off
    const SplitCase cases[] = {
        {Posix, "/home/u/.arduinoIDE/arduino-cli.yaml", "/home/u/.arduinoIDE", "arduino-cli.yaml"},
        {Posix, "/a//b",          "/a",          "b"},
        {Posix, "/a",             "/",           "a"},
        {Posix, "//a",            "//",          "a"},
        {Posix, "a",              "",            "a"},
        {Posix, "a/",             "a",           ""},
        {Posix, "C:\\x\\y.yaml",  "",            "C:\\x\\y.yaml"},
        {Win,   "C:\\x\\y.yaml",  "C:\\x",       "y.yaml"},
        {Win,   "C:/x/y.yaml",    "C:/x",        "y.yaml"},
        {Win,   "C:/x\\y.yaml",   "C:/x",        "y.yaml"},
        {Win,   "C:\\A/B\\Test1.ino", "C:\\A/B",  "Test1.ino"},
        {Win,   "C:\\Test1",      "C:\\",        "Test1"},
        {Win,   "C:Test1",        "C:",          "C:Test1"},
        {Win,   "//srv/share/x",  "//srv/share/", "x"},
        {Win,   "//srv/share/d/x", "//srv/share/d", "x"},
        {Win,   "/x",             "/",           "x"},
        {Win,   "Été\\日本.yaml", "Été",         "日本.yaml"},
    };
    // clang-format on
    for (const SplitCase& c : cases) {
        // Both functions get the same path and rules, so a row also shows that they cut at the
        // same separator.
        EXPECT_EQ(folderPart(c.path, c.rules), c.folder) << c.path;
        EXPECT_EQ(lastComponent(c.path, c.rules), c.last) << c.path;
    }
}

TEST(IsAbsolute, BothRules) {
    EXPECT_TRUE(isAbsolute("/a", Posix));
    EXPECT_TRUE(isAbsolute("//a", Posix));
    EXPECT_FALSE(isAbsolute("a/b", Posix));
    // A drive letter means nothing under Posix: "C:" is there a folder name like another, and the
    // path is relative.
    EXPECT_FALSE(isAbsolute("C:/a", Posix));
    EXPECT_FALSE(isAbsolute("", Posix));

    // Under Windows a drive alone is not enough, a separator must follow it. Either separator will
    // do, and either case of the letter.
    EXPECT_TRUE(isAbsolute("C:/a", Win));
    EXPECT_TRUE(isAbsolute("c:\\", Win));
    EXPECT_TRUE(isAbsolute("c:/x", Win));
    EXPECT_TRUE(isAbsolute("\\\\srv\\share", Win));
    EXPECT_TRUE(isAbsolute("//srv/share/a", Win));
    // "C:a" starts from the current folder of drive C, so what it names depends on the process.
    EXPECT_FALSE(isAbsolute("C:a", Win));
    // A rooted path without a drive depends on the current drive, so it is not absolute either,
    // although the same shape with a slash is under Posix.
    EXPECT_FALSE(isAbsolute("\\a", Win));
    EXPECT_FALSE(isAbsolute("//srv", Win)); // a server without a share is no network path
    EXPECT_FALSE(isAbsolute("a", Win));
}

// Shared by the NativeForm and ShownForm tests, which put different functions behind the same
// columns.
struct NativeCase {
    const char* what;
    PathRules rules;
    const char* path;
    // The expected result of the function under test: nativeForm in one table, shownForm in the
    // other.
    const char* native;
};

// nativeForm tidies the text: "C:/a//b\.\c/" loses the doubled separator, the dot and the trailing
// slash and becomes "C:\a\b\c". A parent step stays, because removing "a/.." from the text can
// name another folder when a is a symbolic link. Exactly two leading slashes survive under Posix,
// but under Windows only before a server and a share: "//srv" falls to "\srv". Nothing left over
// gives ".", never an empty text.
TEST(NativeForm, TableOfCasesForBothRules) {
    // clang-format off
    const NativeCase cases[] = {
        {"empty",                         Posix, "",                    "."},
        {"single dot",                    Posix, ".",                   "."},
        {"dot and separator",             Posix, "./",                  "."},
        {"dots dropped",                  Posix, "a/./b/.",             "a/b"},
        {"parent kept",                   Posix, "../a/..",             "../a/.."},
        {"repeated separators collapse",  Posix, "/a//b///c",           "/a/b/c"},
        {"trailing separator dropped",    Posix, "/a/b/",               "/a/b"},
        {"root stays",                    Posix, "/",                   "/"},
        {"two leading / stay",            Posix, "//a/b",               "//a/b"},
        {"two / alone stay",              Posix, "//",                  "//"},
        {"three leading / collapse",      Posix, "///a",                "/a"},
        {"four leading / collapse",       Posix, "////a",               "/a"},
        {"backslash is a name character", Posix, "a\\b/",               "a\\b"},
        {"joined board folder",           Posix, "/home/u/Cartes//esp32 3.0/", "/home/u/Cartes/esp32 3.0"},

        {"empty",                         Win,   "",                    "."},
        {"/ becomes backslash",           Win,   "C:/Applis/Test1",     "C:\\Applis\\Test1"},
        {"mixed, doubled, dots, trailing", Win,  "C:/a//b\\.\\c/",      "C:\\a\\b\\c"},
        {"drive root",                    Win,   "C:/",                 "C:\\"},
        {"bare drive",                    Win,   "c:",                  "c:"},
        {"drive-relative",                Win,   "C:x/y",               "C:x\\y"},
        {"rooted without drive",          Win,   "/x",                  "\\x"},
        {"parent kept",                   Win,   "a/../b",              "a\\..\\b"},
        {"doubled separator and dot",     Win,   "C:/Applis//Test1/./Docs/", "C:\\Applis\\Test1\\Docs"},
        {"leading parent",                Win,   "..\\x",               "..\\x"},
        {"network path",                  Win,   "//srv/share/a/",      "\\\\srv\\share\\a"},
        {"network path, backslashes",     Win,   "\\\\srv\\share\\\\a", "\\\\srv\\share\\a"},
        {"network share root",            Win,   "//srv/share",         "\\\\srv\\share\\"},
        {"network share root, trailing",  Win,   "//srv/share/",        "\\\\srv\\share\\"},
        {"server without share",          Win,   "//srv",               "\\srv"},
        {"three leading separators",      Win,   "///x",                "\\x"},
        {"two separators alone",          Win,   "//",                  "\\"},
        {"non-ASCII",                     Win,   "D:/Été//日本/",       "D:\\Été\\日本"},
    };
    // clang-format on
    for (const NativeCase& c : cases)
        EXPECT_EQ(nativeForm(c.path, c.rules), c.native)
            << c.what << " / " << (c.rules == Win ? "Windows" : "Posix") << " / " << c.path;
}

// shownForm changes separators only, and only under Windows. "C:/a//b/./c/" keeps its doubling,
// dot and trailing separator as "C:\a\\b\.\c\", which nativeForm would shorten, and an empty text
// stays empty instead of becoming ".".
TEST(ShownForm, OneSeparatorUnderWindowsAndTheTextUnchangedOtherwise) {
    // clang-format off
    const NativeCase cases[] = {
        {"Posix path as it stands",        Posix, "/home/u/Applis//Été/./a/", "/home/u/Applis//Été/./a/"},
        {"Posix backslash is a name",      Posix, "/home/u/a\\b",             "/home/u/a\\b"},
        {"Posix empty stays empty",        Posix, "",                         ""},
        {"slash form joined natively",     Win,   "C:/users/é/Préférences IDE\\arduino-cli.yaml",
                                                  "C:\\users\\é\\Préférences IDE\\arduino-cli.yaml"},
        {"drive kept as given",            Win,   "c:/users/x",               "c:\\users\\x"},
        {"network path",                   Win,   "//srv/share/a",            "\\\\srv\\share\\a"},
        {"nothing else normalised",        Win,   "C:/a//b/./c/",             "C:\\a\\\\b\\.\\c\\"},
        {"already native",                 Win,   "C:\\a\\b",                 "C:\\a\\b"},
        {"a name without separator",       Win,   "arduino-ide",              "arduino-ide"},
        {"empty stays empty",              Win,   "",                         ""},
    };
    // clang-format on
    for (const NativeCase& c : cases)
        EXPECT_EQ(shownForm(c.path, c.rules), c.native)
            << c.what << " / " << (c.rules == Win ? "Windows" : "Posix") << " / " << c.path;
}

struct AbsoluteCase {
    PathRules rules;
    const char* path;
    // The folder that relative paths start from is an argument, so the results do not depend on
    // where the tests run. An absolute path ignores it; a rooted Windows path takes only its
    // drive, so "\rooted\x" with "C:\w" gives "C:/rooted/x".
    const char* cwd;
    const char* expected;
};

// Unlike nativeForm, this resolves parent steps, in the text alone, and answers with slashes under
// both rules. A step above the root stays at the root: in "C:\a\..\..\b" the first one removes a,
// the second has nothing to remove, and "C:/b" is left. A share counts as a root, so
// "//srv/share/../.." ends as "//srv/share/". The case of the drive letter is kept as given.
TEST(AbsoluteNormalised, TableOfCasesForBothRules) {
    // clang-format off
    const AbsoluteCase cases[] = {
        {Posix, "/home/u/.arduinoIDE/arduino-cli.yaml", "/w", "/home/u/.arduinoIDE/arduino-cli.yaml"},
        {Posix, "/a/./b//../c.yaml",   "/w",     "/a/c.yaml"},
        {Posix, "x.yaml",              "/w/d",   "/w/d/x.yaml"},
        {Posix, "../x.yaml",           "/w/d",   "/w/x.yaml"},
        {Posix, "/../../x",            "/w",     "/x"},
        {Posix, "//a/../b",            "/w",     "//b"},
        {Posix, "///a/b/",             "/w",     "/a/b"},
        {Posix, "a\\b",                "/w",     "/w/a/b"}, // a backslash in a name: "/"-form afterwards
        {Posix, "",                    "/w/d",   "/w/d"},
        {Win,   "C:/a/./b//../c.yaml", "D:/w",   "C:/a/c.yaml"},
        {Win,   "C:\\a\\..\\..\\b",    "D:/w",   "C:/b"},
        {Win,   "x\\..\\Test1",        "C:\\Applis", "C:/Applis/Test1"},
        {Win,   "\\rooted\\x",         "C:\\w",  "C:/rooted/x"},
        {Win,   "c:/A/b",              "D:/w",   "c:/A/b"},
        {Win,   "\\\\srv\\share\\a\\..\\b", "C:/w", "//srv/share/b"},
        {Win,   "//srv/share/../..",   "C:/w",   "//srv/share/"},
    };
    // clang-format on
    for (const AbsoluteCase& c : cases)
        EXPECT_EQ(absoluteNormalised(c.path, c.cwd, c.rules), c.expected)
            << (c.rules == Win ? "Windows" : "Posix") << " / " << c.path;
}

TEST(CharacterCount, CountsCodePointsNotBytes) {
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_EQ(characterCount("C:/Arduino"), 10u);
    EXPECT_EQ(characterCount("C:/Ardüino"), 10u); // 11 bytes
    // Three letters, a space and two more characters make 6, in 12 bytes. This holds while each
    // accented letter is a single code point in this source: saved as letter plus combining
    // accent, the same text would count 8.
    EXPECT_EQ(characterCount("Été 日本"), 6u);    // 2-byte and 3-byte characters
    EXPECT_EQ(characterCount("😀a"), 2u);          // outside the BMP: one character, 4 bytes
}

} // namespace

TEST(FoldCase, OnlyWindowsIgnoresTheCaseOfLetters) {
    // Only the letters A to Z are folded: "TEST1" becomes "test1" while "É" stays. Two paths that
    // differ only in the case of an accented letter therefore still differ after folding.
    EXPECT_EQ(foldCase("C:/Applis/Été/TEST1", PathRules::Windows), "c:/applis/Été/test1");
    // Under Posix the text comes back unchanged, since names that differ in case are different
    // files there.
    EXPECT_EQ(foldCase("/home/U/Applis", PathRules::Posix), "/home/U/Applis");
}
