// Folder decoration on a Windows file system: the bytes of "desktop.ini", the attributes
// of the file and of the folder, and the icon copy installed once under LOCALAPPDATA.

#include "WinTestSupport.h"
#include "workspace/files/FileOps.h"

// The checks run once the decoration is part of the tool; until then they are skipped.
#if __has_include("workspace/platform/Decoration.h")
#include "workspace/platform/Decoration.h"
#define ORVELIN_HAS_DECORATION 1
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace orvelin;
using namespace orvelin::wintest;

namespace {

// A program folder to decorate, an icon file standing for the tool's own, and
// LOCALAPPDATA pointing into the temporary folder.
class WindowsDecoration : public ::testing::Test {
protected:
    void SetUp() override {
        const wchar_t* before = _wgetenv(L"LOCALAPPDATA");
        localAppDataBefore_ = before ? before : L"";
        prepare();
#ifndef ORVELIN_HAS_DECORATION
        GTEST_SKIP() << "set_folder_icon_windows (workspace/Decoration.h) is not there yet";
#endif
    }

    void prepare() {
        appli_ = temp_ / L"Applis été" / L"Test1";
        fs::create_directories(appli_);
        fs::create_directories(temp_ / L"ressources");
        icon_ = temp_ / L"ressources" / L"Tovique.ico";
        putRawBytes(icon_, iconBytes_);
        localAppData_ = temp_ / L"Local";
        fs::create_directories(localAppData_);
        ASSERT_EQ(_wputenv_s(L"LOCALAPPDATA", localAppData_.c_str()), 0);
    }

    // Decorates folder with icon_, as the creation of a program does.
    void decorate(const fs::path& folder) {
#ifdef ORVELIN_HAS_DECORATION
        set_folder_icon_windows(fromFsPath(folder), fromFsPath(icon_));
#else
        (void)folder;
#endif
    }

    void TearDown() override {
        _wputenv_s(L"LOCALAPPDATA", localAppDataBefore_.c_str());
    }

    fs::path installedIcon() const {
        return localAppData_ / L"Tovique" / L"Tovique.ico";
    }

    TempFolder temp_;
    fs::path appli_, icon_, localAppData_;
    std::wstring localAppDataBefore_;
    const std::string iconBytes_ = std::string("\0\0\1\0icône", 10);
};

} // namespace

TEST_F(WindowsDecoration, WritesDesktopIniAndSetsTheAttributes) {
    addAttributes(appli_, FILE_ATTRIBUTE_HIDDEN);
    decorate(appli_);

    ASSERT_EQ(rawBytes(installedIcon()), iconBytes_);
    EXPECT_EQ(rawBytes(appli_ / L"desktop.ini"), expectedDesktopIni(longPath(installedIcon())));
    // Read as Explorer reads it: the icon's path, accents included.
    EXPECT_EQ(profileString(appli_ / L"desktop.ini", L".ShellClassInfo", L"IconResource"),
              longPath(installedIcon()) + L",0");
    const DWORD ini = attributes(appli_ / L"desktop.ini");
    EXPECT_EQ(ini & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM});
    const DWORD folder = attributes(appli_);
    EXPECT_NE(folder & FILE_ATTRIBUTE_SYSTEM, 0u);
    EXPECT_NE(folder & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(folder & FILE_ATTRIBUTE_HIDDEN, 0u) << "other attributes are kept";
}

TEST_F(WindowsDecoration, SecondProgramReusesTheInstalledIconCopy) {
    decorate(appli_);
    putRawBytes(icon_, "nouvelle icône");
    const fs::path second = temp_ / L"Applis été" / L"Test2";
    fs::create_directories(second);
    decorate(second);

    EXPECT_EQ(rawBytes(installedIcon()), iconBytes_) << "the copy is not replaced";
    EXPECT_EQ(rawBytes(second / L"desktop.ini"), expectedDesktopIni(longPath(installedIcon())));
}

TEST_F(WindowsDecoration, FailuresAreTracedAndLeaveNoDesktopIni) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no LOCALAPPDATA", [] { _wputenv_s(L"LOCALAPPDATA", L""); }},
        {"icon missing", [this] { fs::remove(icon_); }},
        {"program folder missing", [this] { fs::remove(appli_); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        c.arrange();
        testing::internal::CaptureStdout();
        decorate(appli_);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Erreur icône dossier : "), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(appli_ / L"desktop.ini"));
    }
}
