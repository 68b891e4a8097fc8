// Links on Windows: resolveLinks and writeTarget follow symbolic links and junctions as
// the system does (MinGW's std::filesystem follows none), and names are compared
// without case as NTFS compares them. The links are made by makeLink, which says in the
// output what it could make (under Wine 8, only a Unix link that Wine shows as one).

#include "WinTestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Links.h"
#include "workspace/files/NameCase.h"
#include "workspace/files/Paths.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace orvelin;
using namespace orvelin::wintest;

namespace {

// T\Réel été\Sous dossier\réglages.yaml, and T\Lien été leading to T\Réel été.
class WindowsLinks : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(real_ / L"Sous dossier");
        putRawBytes(file(), "réglages");
        const MadeLink made = makeLink(link_, longPath(real_));
        static bool told = false;
        if (!told) {
            std::cout << "Links for the tests: " << made.how << std::endl;
            told = true;
        }
        if (!made.made)
            GTEST_SKIP() << "no link can be made here: " << made.how;
    }

    fs::path file() const { return real_ / L"Sous dossier" / L"réglages.yaml"; }

    TempFolder temp_;
    const fs::path real_ = temp_ / L"Réel été";
    const fs::path link_ = temp_ / L"Lien été";
};

std::string utf8(const fs::path& p) {
    return narrow(p.wstring());
}

} // namespace

TEST_F(WindowsLinks, ResolveLinksFollowsTheLinkAndKeepsWhatDoesNotExist) {
    const std::wstring real = longPath(real_);
    struct Case {
        const char* what;
        std::string path;
        std::wstring expected;
    };
    const Case cases[] = {
        {"an existing file through the link", utf8(link_ / L"Sous dossier" / L"réglages.yaml"),
         real + L"\\Sous dossier\\réglages.yaml"},
        {"the link itself", utf8(link_), real},
        {"names that do not exist yet, kept as written",
         utf8(link_ / L"Nouveau") + "/Programme été/arduino-cli.yaml",
         real + L"\\Nouveau\\Programme été\\arduino-cli.yaml"},
        {"another case, \"/\" separators: the file system's own spelling",
         slashForm(utf8(temp_ / L"LIEN ÉTÉ" / L"SOUS DOSSIER" / L"RÉGLAGES.YAML")),
         real + L"\\Sous dossier\\réglages.yaml"},
        {"no link on the way", utf8(real_ / L"Sous dossier"), real + L"\\Sous dossier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(resolveLinks(c.path), narrow(c.expected));
    }
}

TEST_F(WindowsLinks, WriteTargetIsTheFileALinkLeadsTo) {
    const fs::path fileLink = temp_ / L"réglages lien.yaml";
    const MadeLink made = makeLink(fileLink, longPath(file()));
    ASSERT_TRUE(made.made) << made.how;
    EXPECT_EQ(writeTarget(fileLink).wstring(), longPath(file()));
    // Neither a plain file nor a missing one is followed anywhere.
    EXPECT_EQ(writeTarget(file()), file());
    EXPECT_EQ(writeTarget(temp_ / L"absent.yaml"), temp_ / L"absent.yaml");
}

TEST_F(WindowsLinks, WriteTargetRefusesALinkThatLeadsNowhere) {
    const fs::path gone = temp_ / L"disparu.yaml";
    putRawBytes(gone, "x");
    const fs::path fileLink = temp_ / L"lien disparu.yaml";
    const MadeLink made = makeLink(fileLink, longPath(gone));
    ASSERT_TRUE(made.made) << made.how;
    ASSERT_TRUE(DeleteFileW(gone.c_str()));
    if (attributes(fileLink) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "a link that leads nowhere is not seen here (Wine hides a Unix link "
                        "whose target is gone)";
    EXPECT_THROW(writeTarget(fileLink), FileError);
}

TEST(WindowsNameCase, ComparesAsNtfsDoes) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"C:\\Applis\\Test1", "c:\\APPLIS\\test1", true},
        {"É", "é", true},
        {"Détecteur de pluie", "DÉTECTEUR DE PLUIE", true},
        {"Σ", "σ", true},
        {"Ж", "ж", true},
        {"ß", "SS", false},        // no expansion: one letter is not two
        {"é", "e\xCC\x81", false}, // composed and decomposed are different names
        {"é", "e", false},
        {"Test1", "Test12", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
}
