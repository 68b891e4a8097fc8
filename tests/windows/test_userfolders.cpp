// The user's home folder on Windows, read in wide form: a user name with letters the
// ANSI code page lacks still gives the real path.

#include "WinTestSupport.h"
#include "workspace/platform/UserFolders.h"

#include <gtest/gtest.h>

using namespace orvelin;
using namespace orvelin::wintest;

TEST(WindowsUserFolders, HomeIsUserProfileWithEveryLetterKept) {
    // "Zoé" fits the Western code page, "山田" and "Ł" do not: the ANSI environment
    // would give them as "?".
    for (const wchar_t* profile :
         {L"C:\\Users\\Zoé", L"C:\\Users\\山田 Łukasz", L"\\\\serveur\\profils\\Élodie"}) {
        SCOPED_TRACE(narrow(profile));
        ScopedEnvironment env(L"USERPROFILE", profile);
        EXPECT_EQ(userHomeFolder(), narrow(profile));
    }
}

TEST(WindowsUserFolders, WithoutUserProfileTheProfileFolderIsAsked) {
    ScopedEnvironment env(L"USERPROFILE", L"");
    const std::string home = userHomeFolder();
    ASSERT_FALSE(home.empty()) << "the profile's known folder";
    const DWORD a = attributes(fs::path(widen(home)));
    ASSERT_NE(a, INVALID_FILE_ATTRIBUTES) << home;
    EXPECT_NE(a & FILE_ATTRIBUTE_DIRECTORY, 0u) << home;
}
