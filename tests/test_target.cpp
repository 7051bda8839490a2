// The run's target, credentials and database folder, from the environment.
#include "test_target.h"

#include "environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace fbtest {
namespace {

// The server's view of its folder; the server runs on this machine as user
// firebird, so the folder is world-writable and sticky like /tmp.
constexpr const char* serverFolder = "/tmp/fbquery-server-tests";
constexpr const char* embeddedPassword = "embedded";

std::string serverPassword()
{
    std::string password;
    std::string error;
    if (!support::readSysdbaPassword(support::passwordFile(), password, error)) {
        ADD_FAILURE() << error << "; server tests need it";
    }
    return password;
}

void ensureFolder(const std::string& folder)
{
    ::mkdir(folder.c_str(), 01777);
    // mkdir applies the umask; the server's user must still be able to write.
    ::chmod(folder.c_str(), 01777);
}

std::string embeddedFolder()
{
    return std::filesystem::temp_directory_path().string() + "/fbquery-embedded-tests";
}

}  // namespace

bool isServer()
{
    const std::string target = support::environmentOr("FBQUERY_TEST_TARGET", "embedded");
    if (target == "server") {
        return true;
    }
    if (target != "embedded") {
        ADD_FAILURE() << "FBQUERY_TEST_TARGET must be embedded or server, not " << target;
    }
    return false;
}

Credentials credentials()
{
    if (isServer()) {
        return {"SYSDBA", serverPassword()};
    }
    return {"SYSDBA", embeddedPassword};
}

std::string databaseLocation(const std::string& fileName)
{
    if (isServer()) {
        ensureFolder(serverFolder);
        return support::serverHost() + ":" + serverFolder + "/" + fileName;
    }
    const std::string folder = embeddedFolder();
    ensureFolder(folder);
    return folder + "/" + fileName;
}

std::string localFile(const std::string& location)
{
    if (!isServer()) {
        return location;
    }
    const auto colon = location.find(':');
    return colon == std::string::npos ? location : location.substr(colon + 1);
}

std::string uniqueDatabaseName()
{
    static std::atomic<int> counter{0};
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string full
        = test == nullptr ? "global" : std::string(test->test_suite_name()) + "." + test->name();
    std::string name;
    for (const char c : full) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                           || (c >= '0' && c <= '9') || c == '-' || c == '.';
        name += plain ? c : '_';
    }
    // Long names are cut; the hash of the full name keeps them apart.
    name = name.substr(0, 40);
    std::uint32_t hash = 2166136261u;
    for (const char c : full) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "-%08x-%ld-%d.fdb", static_cast<unsigned>(hash),
                  static_cast<long>(::getpid()), ++counter);
    return name + suffix;
}

}  // namespace fbtest
