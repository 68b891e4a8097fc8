#include "support/TestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Links.h"
#include "workspace/platform/Decoration.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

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
        EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE[\0", 4))
            << "the byte-order mark, then the first line";
    }
}

TEST(WithoutVerbatimPrefix, GivesThePathExplorerShows) {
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
    test::TestWorld world;
    const QString folder = world.makeDir(QStringLiteral("Applis/Test1"));
    const QString icon = world.makeFile(QStringLiteral("res/Tovique.ico"), "ico");
    testing::internal::CaptureStdout();
    set_folder_icon_windows(folder.toStdString(), icon.toStdString());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Linux decoration in a private world: HOME, and fake "gio" and "nemo" first on PATH.
class LinuxDecoration : public ::testing::Test {
protected:
    void SetUp() override {
        world.addRecordingTool(QStringLiteral("gio"));
        world.addRecordingTool(QStringLiteral("nemo"));
        folder = world.makeDir(QStringLiteral("Applis/Test1"));
        icon = world.makeFile(QStringLiteral("res/Tovique.png"), iconBytes);
    }

    // Decorates folder with icon; returns the trace lines written.
    std::string decorate(const QString& target) {
        testing::internal::CaptureStdout();
        try {
            set_folder_icon_linux(target.toStdString(), icon.toStdString());
        } catch (...) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        return testing::internal::GetCapturedStdout();
    }

    QString installed() const {
        return world.home() + QStringLiteral("/.local/share/icons/Tovique.png");
    }
    QByteArray bytesOf(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList gioCall(const QString& target, const QString& iconFile) const {
        return {QStringLiteral("set"),
                QStringLiteral("-t"),
                QStringLiteral("string"),
                target,
                QStringLiteral("metadata::custom-icon"),
                QStringLiteral("file://") + iconFile};
    }

    test::TestWorld world;
    QString folder, icon;
    const QByteArray iconBytes = QByteArrayLiteral("\x89PNG image");
};

TEST_F(LinuxDecoration, InstallsTheIconOnceAndSetsTheFolderKey) {
    EXPECT_EQ(decorate(folder), "");
    EXPECT_EQ(bytesOf(installed()), iconBytes);
    EXPECT_EQ(world.callsOf(QStringLiteral("gio")),
              QList<QStringList>{gioCall(folder, installed())});
    EXPECT_EQ(world.callsOf(QStringLiteral("nemo")), QList<QStringList>{{QStringLiteral("-q")}});

    // A second program reuses the installed copy, even when the tool's icon changed.
    world.makeFile(QStringLiteral("res/Tovique.png"), "nouvelle icône");
    const QString second = world.makeDir(QStringLiteral("Applis/Test2"));
    decorate(second);
    EXPECT_EQ(bytesOf(installed()), iconBytes);
    EXPECT_EQ(world.callsOf(QStringLiteral("gio")).value(1), gioCall(second, installed()));
}

TEST_F(LinuxDecoration, NamesTheIconByItsLinkResolvedPath) {
    const QString real = world.makeDir(QStringLiteral("ailleurs/icônes"));
    world.makeDir(QStringLiteral("home/.local/share"));
    ASSERT_TRUE(QFile::link(real, world.home() + QStringLiteral("/.local/share/icons")));
    decorate(folder);
    EXPECT_EQ(bytesOf(real + QStringLiteral("/Tovique.png")), iconBytes);
    EXPECT_EQ(world.callsOf(QStringLiteral("gio")).value(0),
              gioCall(folder, real + QStringLiteral("/Tovique.png")));
}

TEST_F(LinuxDecoration, AnAwkwardFolderNameReachesGioAsOneArgument) {
    const QString odd = world.makeDir(QStringLiteral("Applis/a b 'c' \"d\"; $(touch pwned) `e`"));
    decorate(odd);
    EXPECT_EQ(world.callsOf(QStringLiteral("gio")).value(0), gioCall(odd, installed()));
    EXPECT_FALSE(QFile::exists(world.work() + QStringLiteral("/pwned")));
}

TEST_F(LinuxDecoration, MissingFolderOrIconIsTracedAndEndsIt) {
    const QString missing = world.path(QStringLiteral("Applis/Absent"));
    EXPECT_EQ(decorate(missing), "Dossier invalide : " + missing.toStdString() + "\n");
    const QString file = world.makeFile(QStringLiteral("Applis/fichier"), "x");
    EXPECT_EQ(decorate(file), "Dossier invalide : " + file.toStdString() + "\n");

    QFile::remove(icon);
    EXPECT_EQ(decorate(folder), "Icône introuvable : " + icon.toStdString() + "\n");

    EXPECT_TRUE(world.callsOf(QStringLiteral("gio")).isEmpty());
    EXPECT_TRUE(world.callsOf(QStringLiteral("nemo")).isEmpty());
    EXPECT_FALSE(QFile::exists(installed()));
}

TEST_F(LinuxDecoration, MissingOrFailingToolsAreIgnored) {
    world.addRecordingTool(QStringLiteral("gio"), 1);
    decorate(folder);
    EXPECT_EQ(world.callsOf(QStringLiteral("nemo")).size(), 1)
        << "a failing gio does not stop nemo";

    // Neither tool anywhere on PATH (the world restores PATH).
    qputenv("PATH", QFile::encodeName(world.makeDir(QStringLiteral("vide"))));
    EXPECT_EQ(decorate(world.makeDir(QStringLiteral("Applis/Test2"))), "");
    EXPECT_EQ(world.callsOf(QStringLiteral("nemo")).size(), 1);
}

TEST_F(LinuxDecoration, IconFolderOrCopyThatCannotBeMadeThrows) {
    world.makeFile(QStringLiteral("home/.local/share"), "a file where a folder must go");
    EXPECT_THROW(decorate(folder), FileError);
    QFile::remove(world.home() + QStringLiteral("/.local/share"));

    world.makeDir(QStringLiteral("home/.local/share/icons/Tovique.png"));
    EXPECT_THROW(decorate(folder), FileError);
    EXPECT_TRUE(world.callsOf(QStringLiteral("gio")).isEmpty());
}
