/*
 * Checks that file operations count their changes and that a chosen one can be made to fail.
 * failChange(n) arms the n-th change and restarts the count, changesCounted tells how many were
 * reached, and the tests then look at what is left on disk.
 */
#include "support/CoreSupport.h"
#include "workspace/files/FaultInjection.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

class FaultInjection : public ::testing::Test {
protected:
    // The setting outlives a test, so it is switched off even when a check ended the test early;
    // otherwise the next test's changes could be refused.
    void TearDown() override { faultinjection::failChange(0); }
    std::size_t entriesIn(const fs::path& folder) {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
            ++n;
        return n;
    }
    test::TempFolder tmp;
    fs::path root = tmp.path();
};

// A replace is two changes (the temporary file, then the rename): each refused in turn
// leaves the earlier file whole and no temporary file.
TEST_F(FaultInjection, EachChangeOfAReplaceFailsAloneAndLeavesTheFileWhole) {
    const fs::path file = root / "f.txt";
    writeFileNew(file, "before");
    for (int n = 1; n <= 2; ++n) {
        faultinjection::failChange(n);
        EXPECT_THROW(writeFileAtomic(file, "after"), FileError) << n;
        EXPECT_EQ(faultinjection::changesCounted(), n);
        EXPECT_EQ(readFileBytes(file), "before");
        EXPECT_EQ(entriesIn(root), 1u);
    }
    // A replace makes two changes, so a third is never reached and the write succeeds.
    faultinjection::failChange(3);
    writeFileAtomic(file, "after");
    EXPECT_EQ(faultinjection::changesCounted(), 2);
    EXPECT_EQ(readFileBytes(file), "after");
}

TEST_F(FaultInjection, CountsFoldersRemovalsAndPermissionsAndOffMeansOff) {
    faultinjection::failChange(0);
    makeFolders(fromFsPath(root / "a" / "b"));
    setPermissions(root / "a", fs::perms::owner_all);
    removeEntry(root / "a");
    // Two folders made, one permission set and one removal make 4: removing a together with b
    // inside it counts once.
    EXPECT_EQ(faultinjection::changesCounted(), 4);

    faultinjection::failChange(2);
    try {
        makeFolders(fromFsPath(root / "a" / "b"));
        FAIL() << "the second folder was made";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("impossible de créer le dossier"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_directory(root / "a"));
    EXPECT_FALSE(fs::exists(root / "a" / "b"));
    makeFolders(fromFsPath(root / "a" / "b")); // the later changes go through
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
}

} // namespace
