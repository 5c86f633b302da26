/*
 * Checks that locating a bundle that does not exist ends the process with a message naming that
 * bundle.
 */
#include "Bifold/Support/ResourceBundle.h"

#include <gtest/gtest.h>

namespace Bifold {
namespace {

TEST(ResourceBundleDeathTest, EndsTheProcessWhenTheBundleIsMissing)
{
    // This style runs the test binary afresh for the child, so threads already running here do not
    // disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)ResourceBundle::locate(u"NoSuchPackage_Module"),
                 "unable to find bundle named NoSuchPackage_Module");
}

} // namespace
} // namespace Bifold
