#include "support/CoreSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Links.h"
#include "workspace/platform/Decoration.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

// Low byte first: é (U+00E9) becomes E9 00. A character beyond U+FFFF is already two units in the
// input, so 😀 (D83D DE00) comes out as 3D D8 00 DE with no special handling.
std::string utf16le(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

} // namespace

TEST(DesktopIni, IsTwoCrLfLinesInUtf16LittleEndianAfterItsMark) {
    struct Case {
        const char* icon;
        std::u16string_view expectedPath;
    };
    // The literal holding \x82 is split before "b" because a hex escape takes in every hex digit
    // that follows, and b is one. Bytes that do not form UTF-8 each cost one U+FFFD: E2 82 gives
    // two and the b survives, ED A0 80 gives three.
    const Case cases[] = {
        {"C:\\Users\\Zoé\\AppData\\Local\\Tovique\\Tovique.ico",
         u"C:\\Users\\Zoé\\AppData\\Local\\Tovique\\Tovique.ico"},
        {"\\\\serveur\\partage\\山田\\Tovique.ico", u"\\\\serveur\\partage\\山田\\Tovique.ico"},
        {"C:\\😀\\Tovique.ico", u"C:\\😀\\Tovique.ico"}, // a surrogate pair
        {"C:\\a\xff\\b", u"C:\\a\uFFFD\\b"},           // not UTF-8
        {"C:\\\xE2\x82"
         "b",
         u"C:\\\uFFFD\uFFFDb"},                          // cut short: each byte replaced
        {"C:\\\xED\xA0\x80", u"C:\\\uFFFD\uFFFD\uFFFD"}, // a surrogate's bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        const std::string bytes = desktopIniBytes(c.icon);
        const std::u16string text = std::u16string(u"[.ShellClassInfo]\r\nIconResource=") +
                                    std::u16string(c.expectedPath) + u",0\r\n";
        EXPECT_EQ(bytes, "\xFF\xFE" + utf16le(text));
        ASSERT_GE(bytes.size(), 4u);
        // The length 4 is given because the literal holds a NUL: built from a plain const char*,
        // the string would stop after "[" and have three bytes.
        EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE[\0", 4))
            << "the byte-order mark, then the first line";
    }
}

TEST(WithoutVerbatimPrefix, GivesThePathExplorerShows) {
    // The UNC form is more than a prefix to cut: "\\?\UNC\" has to turn back into "\\". The last
    // two paths carry no prefix and must come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"\\\\?\\C:\\Users\\Zoé\\Tovique.ico", "C:\\Users\\Zoé\\Tovique.ico"},
        {"\\\\?\\UNC\\serveur\\partage\\Tovique.ico", "\\\\serveur\\partage\\Tovique.ico"},
        {"C:\\déjà\\Tovique.ico", "C:\\déjà\\Tovique.ico"},
        {"\\\\serveur\\partage\\x", "\\\\serveur\\partage\\x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(withoutVerbatimPrefix(in), out) << in;
}

TEST(WindowsDecorationElsewhere, ReturnsAtOnce) {
    test::World world;
    const std::string folder = world.makeDir("Applis/Test1");
    const std::string icon = world.makeFile("res/Tovique.ico", "ico");
    testing::internal::CaptureStdout();
    set_folder_icon_windows(folder, icon);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(std::filesystem::is_empty(world.at("Applis/Test1")));
}

// Linux decoration in a private world: HOME, and fake "gio" and "nemo" first on PATH.
class LinuxDecoration : public ::testing::Test {
protected:
    void SetUp() override {
        folder = world.makeDir("Applis/Test1");
        icon = world.makeFile("res/Tovique.png", iconBytes);
    }

    // Decorates folder with icon; returns the trace lines written.
    std::string decorate(const std::string& target) {
        // The capture must be ended on the throwing path too, because GoogleTest allows one stdout
        // capture at a time and a test may call decorate again after an exception.
        testing::internal::CaptureStdout();
        try {
            set_folder_icon_linux(target, icon);
        } catch (...) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        return testing::internal::GetCapturedStdout();
    }

    std::string installed() const { return world.text("maison/.local/share/icons/Tovique.png"); }
    std::vector<std::string> gioCall(const std::string& target, const std::string& iconFile) const {
        return {"set", "-t", "string", target, "metadata::custom-icon", "file://" + iconFile};
    }
    // The call of a tool at `index`; none when there are not that many.
    std::vector<std::string> callOf(const std::string& tool, std::size_t index) const {
        const auto calls = world.callsOf(tool);
        // An index past the end gives an empty list, so a missing call shows up as a failed
        // comparison instead of a read out of bounds.
        return index < calls.size() ? calls[index] : std::vector<std::string>{};
    }

    test::World world; // HOME is maison/, the desktop tools record their calls
    std::string folder, icon;
    const std::string iconBytes = "\x89PNG image";
};

TEST_F(LinuxDecoration, InstallsTheIconOnceAndSetsTheFolderKey) {
    EXPECT_EQ(decorate(folder), "");
    EXPECT_EQ(test::fileBytes(test::pathOf(installed())), iconBytes);
    EXPECT_EQ(world.callsOf("gio"),
              std::vector<std::vector<std::string>>{gioCall(folder, installed())});
    EXPECT_EQ(world.callsOf("nemo"), std::vector<std::vector<std::string>>{{"-q"}});

    // A second program reuses the installed copy, even when the tool's icon changed.
    world.makeFile("res/Tovique.png", "nouvelle icône");
    // The source icon has new bytes by now, yet the installed file must keep the first ones; gio's
    // call number 1 is the one for this second folder.
    const std::string second = world.makeDir("Applis/Test2");
    decorate(second);
    EXPECT_EQ(test::fileBytes(test::pathOf(installed())), iconBytes);
    EXPECT_EQ(callOf("gio", 1), gioCall(second, installed()));
}

TEST_F(LinuxDecoration, NamesTheIconByItsLinkResolvedPath) {
    const std::string real = world.makeDir("ailleurs/icônes");
    // create_symlink makes the link alone, so its parent folder has to exist first.
    world.makeDir("maison/.local/share");
    std::filesystem::create_symlink(world.at("ailleurs/icônes"),
                                    world.at("maison/.local/share/icons"));
    decorate(folder);
    EXPECT_EQ(test::fileBytes(test::pathOf(real + "/Tovique.png")), iconBytes);
    EXPECT_EQ(callOf("gio", 0), gioCall(folder, real + "/Tovique.png"));
}

TEST_F(LinuxDecoration, AnAwkwardFolderNameReachesGioAsOneArgument) {
    // If a shell parsed this name, either the quotes and spaces would split it or $(touch pwned)
    // would leave a file in the current directory, which is what the last check looks for.
    const std::string odd = world.makeDir("Applis/a b 'c' \"d\"; $(touch pwned) `e`");
    decorate(odd);
    EXPECT_EQ(callOf("gio", 0), gioCall(odd, installed()));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
}

TEST_F(LinuxDecoration, MissingFolderOrIconIsTracedAndEndsIt) {
    const std::string missing = world.text("Applis/Absent");
    EXPECT_EQ(decorate(missing), "Dossier invalide : " + missing + "\n");
    const std::string file = world.makeFile("Applis/fichier", "x");
    EXPECT_EQ(decorate(file), "Dossier invalide : " + file + "\n");

    std::filesystem::remove(test::pathOf(icon));
    EXPECT_EQ(decorate(folder), "Icône introuvable : " + icon + "\n");

    // After all three refusals neither tool has run and no icon is installed, so folder and icon
    // are both checked before anything is changed.
    EXPECT_TRUE(world.callsOf("gio").empty());
    EXPECT_TRUE(world.callsOf("nemo").empty());
    EXPECT_FALSE(std::filesystem::exists(test::pathOf(installed())));
}

TEST_F(LinuxDecoration, MissingOrFailingToolsAreIgnored) {
    world.addRecordingTool("gio", 1);
    decorate(folder);
    EXPECT_EQ(world.callsOf("nemo").size(), 1u) << "a failing gio does not stop nemo";

    // Neither tool anywhere on PATH (the world restores PATH).
    world.setVariable("PATH", world.makeDir("vide"));
    // The empty string also shows that missing tools print nothing, and reaching this line shows
    // they throw nothing. The nemo count stays at 1, from the first decoration.
    EXPECT_EQ(decorate(world.makeDir("Applis/Test2")), "");
    EXPECT_EQ(world.callsOf("nemo").size(), 1u);
}

TEST_F(LinuxDecoration, IconFolderOrCopyThatCannotBeMadeThrows) {
    // A plain file stands where the icons folder's parent should be. It is removed afterwards so
    // that the second half can put a folder under the icon's own name, which blocks the copy
    // instead.
    world.makeFile("maison/.local/share", "a file where a folder must go");
    EXPECT_THROW(decorate(folder), FileError);
    std::filesystem::remove(world.at("maison/.local/share"));

    world.makeDir("maison/.local/share/icons/Tovique.png");
    EXPECT_THROW(decorate(folder), FileError);
    EXPECT_TRUE(world.callsOf("gio").empty());
}
