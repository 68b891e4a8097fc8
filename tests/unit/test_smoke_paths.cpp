/*
 * Checks that joinSlash joins with "/" even under Windows rules, and that an empty path becomes
 * ".".
 */
#include "workspace/Paths.h"

#include <gtest/gtest.h>

using namespace orvelin;

TEST(PathsSmoke, JoinsAndSlashes) {
    EXPECT_EQ(joinSlash("D:/Applis", "Test1", PathRules::Windows), "D:/Applis/Test1");
    EXPECT_EQ(nativeForm("", PathRules::Posix), ".");
}
