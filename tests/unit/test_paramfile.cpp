// The parameter file: exact bytes written, what loading accepts and refuses, and
// saves that fail without harming the earlier file.

#include "settings/ParamFile.h"
#include "support/CoreSupport.h"
#include "workspace/files/FileOps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orvelin;

namespace {

// Binary mode keeps each carriage return, which the comparisons of exact bytes depend on. A file
// that cannot be opened reads as an empty text.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode again, so that Windows does not turn a line feed into two bytes. Earlier content is
// dropped.
void writeAll(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Directory order is not specified, hence the sort. The tests use the list to show that a save
// leaves no temporary file beside the real one.
std::vector<std::string> entriesOf(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Filled by position: PathExe, CartesPath, YamlPath, YamlFile, RepertApplis. The accented letter
// makes the tests that use this sample cover text beyond ASCII as well.
const Param kSample{"C:/Program Files/Arduino IDE/Arduino IDE.exe", "D:/Cartes",
                    "C:/Users/Éric/.arduinoIDE", "C:/Users/Éric/.arduinoIDE/arduino-cli.yaml",
                    "D:/Applis"};

// kSample as the file holds it, with LF line ends.
const std::string kSampleText =
    "{\n"
    "  \"PathExe\": \"C:/Program Files/Arduino IDE/Arduino IDE.exe\",\n"
    "  \"CartesPath\": \"D:/Cartes\",\n"
    "  \"YamlPath\": \"C:/Users/\xC3\x89ric/.arduinoIDE\",\n"
    "  \"YamlFile\": \"C:/Users/\xC3\x89ric/.arduinoIDE/arduino-cli.yaml\",\n"
    "  \"RepertApplis\": \"D:/Applis\"\n"
    "}";

// The same with CRLF line ends.
std::string withCrlf(const std::string& lf) {
    // Expects a text with bare line feeds; one that already had CRLF would end up with a doubled
    // carriage return.
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

class ParamFileTest : public ::testing::Test {
protected:
    fs::path dir() const { return m_dir.path(); }
    fs::path file() const { return dir() / "Fiparam.json"; }

    // Replaces whatever the file held and then loads it. The file stays in place, so a test can
    // still look at its bytes afterwards.
    ParamLoad loadBytes(const std::string& bytes) const {
        writeAll(file(), bytes);
        return loadParamFile(file());
    }

private:
    // GoogleTest builds a new fixture object for each test, so each test starts with a folder of
    // its own and no parameter file.
    test::TempFolder m_dir;
};

// EXPECT is used throughout so that one run shows each member that differs. A member added to
// Param has to be added here too, or a difference in it would go unnoticed.
void expectSame(const Param& a, const Param& b) {
    EXPECT_EQ(a.PathExe, b.PathExe);
    EXPECT_EQ(a.CartesPath, b.CartesPath);
    EXPECT_EQ(a.YamlPath, b.YamlPath);
    EXPECT_EQ(a.YamlFile, b.YamlFile);
    EXPECT_EQ(a.RepertApplis, b.RepertApplis);
}

// --- Writing ---------------------------------------------------------------------------

TEST(ParamFormat, ExactBytesWithEitherLineEnd) {
    // The closing brace has no line end after it, in either form, and the sample text is written
    // to match.
    EXPECT_EQ(formatParamFile(kSample, "\n"), kSampleText);
    EXPECT_EQ(formatParamFile(kSample, "\r\n"), withCrlf(kSampleText));
}

TEST(ParamFormat, EmptyValuesAreWrittenAsEmptyTexts) {
    // Empty members are written out and not skipped. Loading refuses a file in which one of the
    // five is absent, so leaving them out would make the file unusable.
    EXPECT_EQ(formatParamFile(Param{}, "\n"), "{\n"
                                              "  \"PathExe\": \"\",\n"
                                              "  \"CartesPath\": \"\",\n"
                                              "  \"YamlPath\": \"\",\n"
                                              "  \"YamlFile\": \"\",\n"
                                              "  \"RepertApplis\": \"\"\n"
                                              "}");
}

struct EscapeCase {
    // Becomes part of the test's name, where GoogleTest accepts just letters, digits and
    // underscores.
    const char* name;
    std::string value;
    // What must stand between the quotes in the file; the test adds the quotes itself.
    std::string written;
};

// WithParamInterface adds the parameter without a second Test base. TestWithParam would bring one,
// as ParamFileTest already derives from Test.
class ParamEscapes : public ParamFileTest, public ::testing::WithParamInterface<EscapeCase> {};

// Only what JSON requires is escaped; everything else is written as it stands, and
// every value reads back unchanged.
TEST_P(ParamEscapes, WrittenMinimallyAndReadBackUnchanged) {
    const EscapeCase& c = GetParam();
    Param p = kSample;
    p.CartesPath = c.value;
    const std::string bytes = formatParamFile(p, "\n");
    // The search text includes the closing quote, the comma and the line feed, so a value with
    // something extra at its end cannot match by accident.
    EXPECT_NE(bytes.find("  \"CartesPath\": \"" + c.written + "\",\n"), std::string::npos) << bytes;

    saveParamFile(file(), p);
    // The second half goes through a real file, which checks that loading undoes exactly what
    // writing did.
    const ParamLoad back = loadParamFile(file());
    ASSERT_EQ(back.outcome, ParamLoad::Outcome::Loaded) << back.reason;
    expectSame(back.param, p);
}

// The NUL is appended as a character because a literal turned into a std::string would end at it.
// The last cases mark the limits of escaping: a four-byte character stays as its UTF-8 bytes
// instead of becoming a surrogate pair, and the slash and the delete character 0x7f stay as they
// are.
INSTANTIATE_TEST_SUITE_P(
    Values, ParamEscapes,
    ::testing::Values(EscapeCase{"quote", "D:/\"Mes\" cartes", "D:/\\\"Mes\\\" cartes"},
                      EscapeCase{"backslash", "C:\\Users\\x\\", "C:\\\\Users\\\\x\\\\"},
                      EscapeCase{"shortEscapes", "a\bb\fc\nd\re\tf", "a\\bb\\fc\\nd\\re\\tf"},
                      EscapeCase{"otherControls", std::string("\x01|\x1b|\x1f|") + '\0',
                                 "\\u0001|\\u001b|\\u001f|\\u0000"},
                      EscapeCase{"accents", "/home/\xC3\xA9ric/Cartes \xC3\xA0 jour",
                                 "/home/\xC3\xA9ric/Cartes \xC3\xA0 jour"},
                      EscapeCase{"beyondBmp", "carte \xF0\x9F\x94\x8C", "carte \xF0\x9F\x94\x8C"},
                      EscapeCase{"slashAndDelete", "a/b\x7f", "a/b\x7f"},
                      EscapeCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

TEST_F(ParamFileTest, SaveWritesTheWholeFileInThePlatformsForm) {
    // A longer earlier file: nothing of it may remain.
    writeAll(file(), std::string(4096, 'x'));
    saveParamFile(file(), kSample);
#ifdef _WIN32
    // On Windows the saved file has CRLF line ends and elsewhere LF. The length matters as well:
    // one leftover x from the 4096 would make the comparison fail.
    EXPECT_EQ(readAll(file()), withCrlf(kSampleText));
#else
    EXPECT_EQ(readAll(file()), kSampleText);
#endif
    // The folder must hold nothing else once the save is done, so no working file may remain next
    // to the result.
    EXPECT_EQ(entriesOf(dir()), std::vector<std::string>{"Fiparam.json"});
}

// --- Reading ---------------------------------------------------------------------------

TEST_F(ParamFileTest, AcceptsAnyLayoutOrderAndFurtherMembers) {
    // Three ways of writing the same five values. Each must give exactly kSample, so neither the
    // layout nor the unknown Version member may reach the result.
    const std::string layouts[] = {
        // one line, other order, a further member
        R"({"RepertApplis":"D:/Applis","YamlFile":"C:/Users/Éric/.arduinoIDE/arduino-cli.yaml",)"
        R"("Version":2,"YamlPath":"C:/Users/Éric/.arduinoIDE","CartesPath":"D:/Cartes",)"
        R"("PathExe":"C:/Program Files/Arduino IDE/Arduino IDE.exe"})",
        // Windows line ends, tabs, escapes for letters that need none
        "{\r\n\t\"PathExe\" : \"C:/Program Files/Arduino IDE/Arduino IDE.exe\",\r\n"
        "\t\"CartesPath\" : \"D:\\/Cartes\",\r\n\t\"YamlPath\" : "
        "\"C:/Users/\\u00c9ric/.arduinoIDE\","
        "\r\n\t\"YamlFile\" : \"C:/Users/\\u00C9ric/.arduinoIDE/arduino-cli.yaml\",\r\n"
        "\t\"RepertApplis\" : \"D:/Applis\"\r\n}\r\n",
        // a byte-order mark before the text
        "\xEF\xBB\xBF" + kSampleText,
    };
    for (const std::string& bytes : layouts) {
        const ParamLoad r = loadBytes(bytes);
        // The bytes are part of the failure message because the loop gives no other sign of which
        // layout was refused.
        ASSERT_EQ(r.outcome, ParamLoad::Outcome::Loaded) << bytes << "\n" << r.reason;
        expectSame(r.param, kSample);
    }
}

// The trace shows the whole object on one line, in file order, further members included.
TEST_F(ParamFileTest, TraceShowsTheWholeObjectInFileOrder) {
    // The input is spread over several lines and holds a nested object, so the trace has to be put
    // together again and cannot be a copy of the text.
    const ParamLoad r = loadBytes(R"({
        "RepertApplis": "D:/Applis",
        "Extra": {"liste": [1, true, null], "n": 2.5},
        "PathExe": "a\"b\\c\nd",
        "CartesPath": "é", "YamlPath": "", "YamlFile": "f"})");
    ASSERT_EQ(r.outcome, ParamLoad::Outcome::Loaded) << r.reason;
    // The outer object has a space after each comma and colon, while the nested value is compact.
    // Special characters are escaped again, so the line feed inside PathExe does not break the
    // trace into two lines.
    EXPECT_EQ(r.trace,
              R"({"RepertApplis": "D:/Applis", "Extra": {"liste":[1,true,null],"n":2.5}, )"
              R"("PathExe": "a\"b\\c\nd", "CartesPath": "é", "YamlPath": "", "YamlFile": "f"})");
}

TEST_F(ParamFileTest, AbsentOrUnopenableFileMeansFirstUse) {
    // Nothing has been written yet, as each test starts with an empty folder.
    EXPECT_EQ(loadParamFile(file()).outcome, ParamLoad::Outcome::Missing);

    // Something does exist under the name here, but it cannot be read as a file. That counts as
    // Missing and not as Unusable, which is kept for bytes that were read and refused.
    fs::create_directory(file());
    EXPECT_EQ(loadParamFile(file()).outcome, ParamLoad::Outcome::Missing) << "a folder";
    // The name must be free again before the link can be created under it.
    fs::remove(file());

    fs::create_symlink(dir() / "nowhere.json", file());
    EXPECT_EQ(loadParamFile(file()).outcome, ParamLoad::Outcome::Missing) << "a broken link";
}

TEST_F(ParamFileTest, UnreadableFileMeansFirstUse) {
    // Depends on the permission bits being respected, which they are not for root.
    ORVELIN_NEEDS_PERMISSION_BITS();
    // The content is valid, so the missing read right is the only thing that can stop the load.
    saveParamFile(file(), kSample);
    fs::permissions(file(), fs::perms::none);
    EXPECT_EQ(loadParamFile(file()).outcome, ParamLoad::Outcome::Missing);
}

struct UnusableCase {
    // Not unique: the cases built in a loop share the names without and notText, so the suite adds
    // the index to tell them apart.
    const char* name;
    std::string bytes;
    // A fragment that must occur somewhere in the reason, so the rest of the wording may change
    // without touching the table.
    std::string reasonPart;
};

// Writes all five members with the text x, except the chosen one, which gets the JSON as given.
// withMember("PathExe", "3") starts with {"PathExe": 3, "CartesPath": "x". Since the others are
// valid, the chosen member is the only possible cause of a refusal.
std::string withMember(const std::string& member, const std::string& json) {
    std::string text = "{";
    for (const char* m : {"PathExe", "CartesPath", "YamlPath", "YamlFile", "RepertApplis"}) {
        // A length above 1 means that something follows the opening brace, so a comma is due.
        if (text.size() > 1)
            text += ", ";
        text += std::string("\"") + m + "\": " + (m == member ? json : "\"x\"");
    }
    return text + "}";
}

std::string withoutMember(const std::string& member) {
    std::string text = "{";
    for (const char* m : {"PathExe", "CartesPath", "YamlPath", "YamlFile", "RepertApplis"}) {
        if (m == member)
            continue;
        // The length is tested and not the position in the list: when PathExe is the one left out,
        // CartesPath comes first and must have no comma before it.
        if (text.size() > 1)
            text += ", ";
        text += std::string("\"") + m + "\": \"x\"";
    }
    return text + "}";
}

std::vector<UnusableCase> unusableCases() {
    std::vector<UnusableCase> cases{
        {"latin1", "{\"PathExe\": \"/home/\xE9ric\"}", "UTF-8"},
        {"utf16", std::string("\xFF\xFE{\0\"\0", 6), "UTF-8"},
        {"overlong", "{\"PathExe\": \"\xC0\xAF\"}", "UTF-8"},
        {"surrogateBytes", "{\"PathExe\": \"\xED\xA0\x80\"}", "UTF-8"},
        {"empty", "", "vide"},
        {"blank", " \r\n\t ", "vide"},
        {"bomOnly", "\xEF\xBB\xBF", "vide"},
        {"notJson", "PathExe = C:/x", "JSON"},
        {"truncated", kSampleText.substr(0, 40), "JSON"},
        {"trailingText", kSampleText + " suite", "JSON"},
        {"lonelySurrogateEscape", withMember("PathExe", "\"\\ud800\""), "JSON"},
        {"comment", "// réglages\n" + kSampleText, "JSON"},
        {"array", "[\"C:/x\"]", "objet"},
        {"text", "\"C:/x\"", "objet"},
        {"number", "42", "objet"},
        {"null", "null", "objet"},
        {"tooDeep", std::string(100000, '[') + std::string(100000, ']'), "imbrication"},
    };
    // Two cases for each member, one absent and one holding a number, so that no member can be
    // left out of the check without a test failing.
    for (const char* m : {"PathExe", "CartesPath", "YamlPath", "YamlFile", "RepertApplis"}) {
        cases.push_back({"without", withoutMember(m), std::string("« ") + m + " » absent"});
        cases.push_back(
            {"notText", withMember(m, "3"), std::string("« ") + m + " » qui n'est pas"});
    }
    // The remaining JSON types that are not texts, tried on one member. Here it is enough that the
    // reason names it.
    cases.push_back({"yamlFileNull", withMember("YamlFile", "null"), "« YamlFile »"});
    cases.push_back({"yamlFileList", withMember("YamlFile", "[\"a\"]"), "« YamlFile »"});
    cases.push_back({"yamlFileObject", withMember("YamlFile", "{}"), "« YamlFile »"});
    return cases;
}

class ParamUnusable : public ParamFileTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(ParamUnusable, IsReportedWithAReasonAndLeftUntouched) {
    const UnusableCase& c = GetParam();
    const ParamLoad r = loadBytes(c.bytes);
    // Unusable and not Missing: the file is there and was read, so it must not be treated as a
    // first use.
    EXPECT_EQ(r.outcome, ParamLoad::Outcome::Unusable);
    EXPECT_NE(r.reason.find(c.reasonPart), std::string::npos) << r.reason;
    // The trace must stay empty when the file is refused, even in cases where the JSON itself
    // could be read.
    EXPECT_TRUE(r.trace.empty());
    // The bytes are the same after the load, so a file with a mistake in it stays available to be
    // corrected by hand.
    EXPECT_EQ(readAll(file()), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, ParamUnusable, ::testing::ValuesIn(unusableCases()),
                         [](const ::testing::TestParamInfo<UnusableCase>& info) {
                             // The index starts at 0 and counts over the whole table. The 17 fixed
                             // cases come first, so the first one from the loop is named without17
                             // and the next notText18.
                             return std::string(info.param.name) + std::to_string(info.index);
                         });

// --- Failed saves ----------------------------------------------------------------------

// A write that stops midway (the file system refuses more bytes): the earlier file
// stays whole and no temporary file is left behind.
TEST_F(ParamFileTest, SaveFailingMidwayKeepsTheEarlierFile) {
    // The earlier file is written before the limit applies; it is the one that has to survive.
    saveParamFile(file(), kSample);
    const std::string before = readAll(file());
    Param longer = kSample;
    // Ten thousand bytes against a limit of 1000: the save can begin to write but cannot finish.
    longer.RepertApplis = std::string(10000, 'a');
    {
        // The inner block confines the limit to this one save, so that the checks after it run
        // under normal conditions.
        test::FileSizeLimit limit(1000);
        EXPECT_THROW(saveParamFile(file(), longer), FileError);
    }
    EXPECT_EQ(readAll(file()), before);
    // The half-written file must have been removed as well, not just kept away from the real name.
    EXPECT_EQ(entriesOf(dir()), std::vector<std::string>{"Fiparam.json"});
}

TEST_F(ParamFileTest, SaveIntoAReadOnlyFolderKeepsTheEarlierFile) {
    ORVELIN_NEEDS_PERMISSION_BITS();
    saveParamFile(file(), kSample);
    const std::string before = readAll(file());
    // Without the write right on the folder no entry can be created or renamed in it. The
    // parameter file itself remains writable, so a save that wrote straight into it would succeed
    // and not throw.
    fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
    Param changed = kSample;
    changed.RepertApplis = "E:/Autres";
    EXPECT_THROW(saveParamFile(file(), changed), FileError);
    // Given back before the checks, since the folder must be writable again for it to be emptied
    // at the end.
    fs::permissions(dir(), fs::perms::owner_all);
    EXPECT_EQ(readAll(file()), before);
}

TEST_F(ParamFileTest, SaveWhereNoFileCanBeIsRefused) {
    // The parent is a regular file.
    writeAll(dir() / "fichier", "x");
    // The path goes through a regular file as if it were a folder, so there is no place where even
    // a temporary file could be made.
    EXPECT_THROW(saveParamFile(dir() / "fichier" / "Fiparam.json", kSample), FileError);

    // A folder stands where the file must go; it is left as it was.
    fs::create_directory(file());
    // The file inside shows afterwards that the folder was neither replaced nor emptied by the
    // refused save.
    writeAll(file() / "dedans", "y");
    EXPECT_THROW(saveParamFile(file(), kSample), FileError);
    EXPECT_EQ(readAll(file() / "dedans"), "y");

    // A name longer than the file system allows.
    EXPECT_THROW(saveParamFile(dir() / std::string(300, 'n'), kSample), FileError);
}

// --- Values used as paths --------------------------------------------------------------

struct ValueCase {
    const char* name;
    // The rules are passed in and not taken from the platform, so both sets are tested on each
    // system.
    PathRules rules;
    std::string RepertApplis;
    // No value means that the path is accepted; otherwise this is the complete message, compared
    // word for word.
    std::optional<std::string> problem;
};

class ParamValues : public ::testing::TestWithParam<ValueCase> {};

// A value no path can hold is refused, naming the member and why; both systems' rules.
TEST_P(ParamValues, RefusesWhatNoPathCanHold) {
    const ValueCase& c = GetParam();
    // The other four members are valid under the chosen rules, so a reported problem can come from
    // RepertApplis alone.
    Param p =
        c.rules == PathRules::Windows
            ? Param{"C:/Arduino IDE/Arduino IDE.exe", "D:/Cartes", "C:/ide", "C:/ide/a.yaml", ""}
            : Param{"/opt/arduino-ide", "/cartes", "/ide", "/ide/a.yaml", ""};
    p.RepertApplis = c.RepertApplis;
    // The limits are met exactly and passed by one. For Posix bytes count: a slash and 4094
    // letters make 4095 and pass, while a slash and 2048 two-byte letters make 4097 and fail. For
    // Windows characters count: D:/ and 256 accented letters make 259 and pass. When a value holds
    // both a NUL and a line feed, the NUL is the one reported.
    EXPECT_EQ(paramValuesProblem(p, c.rules), c.problem);
}

// The start shared by the expected messages in the table below; each case adds the reason.
const std::string kMember = "membre « RepertApplis » ";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, ParamValues, ::testing::Values(
    ValueCase{"posixPlain", PathRules::Posix, "/home/éric/Applis", std::nullopt},
    ValueCase{"posixEmpty", PathRules::Posix, "", std::nullopt},
    ValueCase{"posixTabAndSpaces", PathRules::Posix, "/a\tb c ", std::nullopt},
    ValueCase{"posixNul", PathRules::Posix, std::string("/a\0b", 4), kMember + "qui contient un caractère nul"},
    ValueCase{"posixNulBeforeLineFeed", PathRules::Posix, std::string("/a\0\n", 4), kMember + "qui contient un caractère nul"},
    ValueCase{"posixLineFeed", PathRules::Posix, "/a\nb", kMember + "qui contient un saut de ligne"},
    ValueCase{"posixCarriageReturn", PathRules::Posix, "/a\r", kMember + "qui contient un saut de ligne"},
    ValueCase{"posixVerticalTab", PathRules::Posix, "/a\vb", kMember + "qui contient un saut de ligne"},
    ValueCase{"posixFormFeed", PathRules::Posix, "/a\fb", kMember + "qui contient un saut de ligne"},
    ValueCase{"posixNextLine", PathRules::Posix, "/a\xC2\x85", kMember + "qui contient un saut de ligne"},
    ValueCase{"posixLineSeparator", PathRules::Posix, "/a\xE2\x80\xA8", kMember + "qui contient un saut de ligne"},
    ValueCase{"posixParagraphSeparator", PathRules::Posix, "/a\xE2\x80\xA9", kMember + "qui contient un saut de ligne"},
    ValueCase{"posixAtTheLimit", PathRules::Posix, "/" + std::string(4094, 'x'), std::nullopt},
    ValueCase{"posixOverTheLimit", PathRules::Posix, "/" + std::string(4095, 'x'), kMember + "trop long pour un chemin (4096 octets, au plus 4095)"},
    ValueCase{"posixAccentsCountTwice", PathRules::Posix, [] { std::string s = "/"; for (int i = 0; i < 2048; ++i) s += "\xC3\xA9"; return s; }(), kMember + "trop long pour un chemin (4097 octets, au plus 4095)"},
    ValueCase{"posixTrailingBackslash", PathRules::Posix, "/home/u/apps\\", kMember + "qui contient une barre oblique inverse (\\), qui n'est pas un séparateur sous Linux"},
    ValueCase{"posixWindowsPath", PathRules::Posix, "C:\\Applis", kMember + "qui contient une barre oblique inverse (\\), qui n'est pas un séparateur sous Linux"},
    ValueCase{"windowsBackslashes", PathRules::Windows, "D:\\Applis\\", std::nullopt},
    ValueCase{"windowsNul", PathRules::Windows, std::string("D:/a\0", 5), kMember + "qui contient un caractère nul"},
    ValueCase{"windowsLineFeed", PathRules::Windows, "D:/a\n", kMember + "qui contient un saut de ligne"},
    ValueCase{"windowsAtTheLimit", PathRules::Windows, "D:/" + std::string(256, 'x'), std::nullopt},
    ValueCase{"windowsOverTheLimit", PathRules::Windows, "D:/" + std::string(257, 'x'), kMember + "trop long pour un chemin (260 caractères, au plus 259)"},
    ValueCase{"windowsAccentsCountOnce", PathRules::Windows, [] { std::string s = "D:/"; for (int i = 0; i < 256; ++i) s += "\xC3\xA9"; return s; }(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ParamValues, EachMemberIsChecked) {
    const Param good{"/opt/ide", "/cartes", "/ide", "/ide/a.yaml", "/applis"};
    // Goes through the members by pointer, so one loop body serves all five.
    for (std::string Param::*member : {&Param::PathExe, &Param::CartesPath, &Param::YamlPath,
                                       &Param::YamlFile, &Param::RepertApplis}) {
        // A new copy each time, so that the line feed added to one member is gone before the next
        // is tried.
        Param p = good;
        p.*member += "\n";
        const auto problem = paramValuesProblem(p, PathRules::Posix);
        // Must be an ASSERT, as the next line looks inside the optional.
        ASSERT_TRUE(problem);
        // Just the end is compared, because the name of the member at the start changes with each
        // turn.
        EXPECT_TRUE(problem->ends_with("» qui contient un saut de ligne")) << *problem;
    }
    // Without the line feed the same values are accepted, so the refusals above came from it and
    // from nothing else in the sample.
    EXPECT_EQ(paramValuesProblem(good, PathRules::Posix), std::nullopt);
}

struct AbsoluteCase {
    const char* name;
    PathRules rules;
    // The values as the file holds them; the next member has them as the tool must use them.
    Param given;
    Param used;
};

class ParamAbsolute : public ::testing::TestWithParam<AbsoluteCase> {};

// Relative paths are taken from the start folder; a bare executable's name stays for
// the PATH lookup; empty and absolute values stay as they are.
TEST_P(ParamAbsolute, RelativePathsAreTakenFromTheStartFolder) {
    const AbsoluteCase& c = GetParam();
    // The start folder has an accented letter and two levels below the root or the home, so
    // ../cartes has somewhere to go: /home/éric/orvelin becomes /home/éric/cartes.
    const std::string start =
        c.rules == PathRules::Windows ? "C:/Users/éric/Orvelin" : "/home/éric/orvelin";
    // Values that are made absolute also lose their dots, as ./ide/../ide/a.yaml ends in
    // orvelin/ide/a.yaml, while a value that is already absolute keeps even its /../ part. What
    // counts as absolute depends on the rules: D:/Cartes is relative under Posix, and on Windows
    // \ide takes the drive of the start folder and becomes C:/ide.
    const Param used = absoluteParam(c.given, start, c.rules);
    // The one member with a rule of its own: arduino-ide, with no separator, stays as it is, but
    // bin/arduino-ide is taken from the start folder.
    EXPECT_EQ(used.PathExe, c.used.PathExe);
    EXPECT_EQ(used.CartesPath, c.used.CartesPath);
    EXPECT_EQ(used.YamlPath, c.used.YamlPath);
    EXPECT_EQ(used.YamlFile, c.used.YamlFile);
    EXPECT_EQ(used.RepertApplis, c.used.RepertApplis);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, ParamAbsolute, ::testing::Values(
    AbsoluteCase{"posixRelative", PathRules::Posix,
                 {"bin/arduino-ide", "../cartes", "./ide", "./ide/../ide/a.yaml", "../apps"},
                 {"/home/éric/orvelin/bin/arduino-ide", "/home/éric/cartes", "/home/éric/orvelin/ide", "/home/éric/orvelin/ide/a.yaml", "/home/éric/apps"}},
    AbsoluteCase{"posixBareExecutableAndEmpty", PathRules::Posix,
                 {"arduino-ide", "", "", "", "apps"},
                 {"arduino-ide", "", "", "", "/home/éric/orvelin/apps"}},
    AbsoluteCase{"posixAbsoluteUnchanged", PathRules::Posix,
                 {"/opt/ide/../ide/arduino-ide", "/c", "/i", "/i/a.yaml", "/a//b"},
                 {"/opt/ide/../ide/arduino-ide", "/c", "/i", "/i/a.yaml", "/a//b"}},
    AbsoluteCase{"posixDriveIsRelative", PathRules::Posix,
                 {"/opt/ide", "D:/Cartes", "/i", "/i/a.yaml", "/a"},
                 {"/opt/ide", "/home/éric/orvelin/D:/Cartes", "/i", "/i/a.yaml", "/a"}},
    AbsoluteCase{"windowsRelative", PathRules::Windows,
                 {"ide\\arduino ide.exe", "..\\Cartes", ".", "..\\ide\\a.yaml", "Applis"},
                 {"C:/Users/éric/Orvelin/ide/arduino ide.exe", "C:/Users/éric/Cartes", "C:/Users/éric/Orvelin", "C:/Users/éric/ide/a.yaml", "C:/Users/éric/Orvelin/Applis"}},
    AbsoluteCase{"windowsRootedTakesTheStartDrive", PathRules::Windows,
                 {"Arduino IDE.exe", "D:/Cartes", "\\ide", "D:\\ide\\a.yaml", "/Applis"},
                 {"Arduino IDE.exe", "D:/Cartes", "C:/ide", "D:\\ide\\a.yaml", "C:/Applis"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The file as the tool uses it: relative paths absolute, checked again once absolute.
TEST_F(ParamFileTest, ForUseRelativeFromTheStartFolder) {
    // The parameter file and the start folder are the same place in this first part; the second
    // part uses a start folder that does not exist, since the paths are worked out as text.
    const std::string start = fromFsPath(dir());
    writeAll(file(),
             formatParamFile({"arduino-ide", "cartes", "ide", "ide/a.yaml", "../apps"}, "\n"));
    ParamLoad r = loadParamForUse(file(), start);
    ASSERT_EQ(r.outcome, ParamLoad::Outcome::Loaded) << r.reason;
    // Left bare, so that it can still be looked up on the PATH.
    EXPECT_EQ(r.param.PathExe, "arduino-ide");
    EXPECT_EQ(r.param.CartesPath, start + "/cartes");
    EXPECT_EQ(r.param.YamlFile, start + "/ide/a.yaml");
    // The .. is resolved and does not remain in the result, which is why the parent folder is the
    // expected start.
    EXPECT_EQ(r.param.RepertApplis, fromFsPath(dir().parent_path()) + "/apps");

    // Short as written, too long once taken from a long start folder.
    writeAll(file(), formatParamFile({"", "c", "", "", std::string(4000, 'a')}, "\n"));
    // The value alone has 4000 bytes and is within the limit. With the start folder it becomes 1 +
    // 200 + 1 + 4000 = 4202 bytes, so it is refused only because the check is made again on the
    // absolute path.
    r = loadParamForUse(file(), "/" + std::string(200, 's'));
    EXPECT_EQ(r.outcome, ParamLoad::Outcome::Unusable);
    EXPECT_EQ(r.reason,
              "membre « RepertApplis » trop long pour un chemin (4202 octets, au plus 4095)");
}

} // namespace
