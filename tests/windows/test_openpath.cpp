// Showing a folder on Windows: what is refused before the shell is asked. The shell's
// default action itself would open a window and is left out.

#include "WinTestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"

#include <gtest/gtest.h>

// The checks run once showing a folder is part of the tool; until then they are skipped.
#if __has_include("workspace/platform/OpenPath.h")
#include "workspace/platform/OpenPath.h"
#define ORVELIN_HAS_OPEN_PATH 1
#endif

using namespace orvelin;
using namespace orvelin::wintest;

TEST(WindowsOpenPath, RefusesWhatIsNotAnExistingFolder) {
#ifndef ORVELIN_HAS_OPEN_PATH
    GTEST_SKIP() << "open_path (workspace/OpenPath.h) is not there yet";
#else
    TempFolder temp;
    // A program's file given to the shell would be opened, or run for an executable.
    const fs::path program = temp / L"Programme été.exe";
    putRawBytes(program, "MZ");
    EXPECT_THROW(open_path(fromFsPath(program)), FileError);
    EXPECT_THROW(open_path(slashForm(fromFsPath(program))), FileError) << "\"/\"-form";
    EXPECT_THROW(open_path(fromFsPath(temp / L"absent")), FileError);
    EXPECT_THROW(open_path(""), FileError);
#endif
}

// The guide is opened only when it is a file: a folder of its name or nothing at all is
// said, not handed to the shell.
TEST(WindowsOpenPath, DocumentMustBeAFile) {
#ifndef ORVELIN_HAS_OPEN_PATH
    GTEST_SKIP() << "open_document (workspace/OpenPath.h) is not there yet";
#else
    TempFolder temp;
    const fs::path folder = temp / L"guide été.md";
    fs::create_directories(folder);
    EXPECT_THROW(open_document(fromFsPath(folder)), FileError);
    EXPECT_THROW(open_document(fromFsPath(temp / L"absent.md")), FileError);
    EXPECT_THROW(open_document(""), FileError);
#endif
}
