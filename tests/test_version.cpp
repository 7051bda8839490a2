// The version header says the version CMake's project() gives (passed in as
// FBQUERY_PROJECT_VERSION), and the umbrella header brings it.
#include <fbquery/fbquery.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace fbtest {
namespace {

TEST(Version, TextIsTheProjectVersion)
{
    EXPECT_STREQ(FBQUERY_VERSION_STRING, FBQUERY_PROJECT_VERSION);
}

TEST(Version, NumbersSpellTheText)
{
    // Plain integer literals, so that a caller's #if can compare them.
    static_assert(std::is_same_v<decltype(FBQUERY_VERSION_MAJOR), int>);
#if FBQUERY_VERSION_MAJOR < 0 || FBQUERY_VERSION_MINOR < 0 || FBQUERY_VERSION_PATCH < 0
#error the version numbers are not integers
#endif
    const std::string spelled = std::to_string(FBQUERY_VERSION_MAJOR) + "."
                                + std::to_string(FBQUERY_VERSION_MINOR) + "."
                                + std::to_string(FBQUERY_VERSION_PATCH);
    EXPECT_EQ(spelled, FBQUERY_VERSION_STRING);
}

}  // namespace
}  // namespace fbtest
