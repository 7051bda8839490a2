// Environment settings and the SYSDBA password file.
#include "environment.h"

#include <cstdlib>
#include <fstream>

namespace support {
namespace {

// What a shell's [[:space:]] matches, as scripts/lib.sh trims.
constexpr const char* blanks = " \t\n\v\f\r";

std::string trimmed(const std::string& text)
{
    // A text of blanks alone has no first character to keep and gives "", so the substr below
    // always has both ends.
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string unquoted(const std::string& text)
{
    // The size check keeps a lone quote from counting as its own pair. Both ends must be the same
    // character: "a" gives a, while "a' stays whole.
    const bool quoted = text.size() >= 2 && (text.front() == '"' || text.front() == '\'')
                        && text.back() == text.front();
    return quoted ? text.substr(1, text.size() - 2) : text;
}

}  // namespace

std::string environmentOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string serverHost() { return environmentOr("FBQUERY_SERVER_HOST", "localhost"); }

std::string passwordFile()
{
    return environmentOr("FBQUERY_SERVER_PASSWORD_FILE", "/etc/firebird/3.0/SYSDBA.password");
}

bool readSysdbaPassword(const std::string& file, std::string& password, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the SYSDBA password file " + file
                + " (set FBQUERY_SERVER_PASSWORD_FILE)";
        return false;
    }
    const std::string key = "ISC_PASSWORD=";
    bool found = false;
    std::string value;
    // The loop runs to the end of the file instead of stopping at a match, so that a later
    // ISC_PASSWORD= line replaces an earlier one.
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        // The key must open the trimmed line; "export ISC_PASSWORD=x" does not match.
        if (line.compare(0, key.size(), key) == 0) {
            found = true;
            // Trimming comes before unquoting, so blanks outside the quotes go and those inside
            // stay: ISC_PASSWORD= " a " yields a with a blank on each side.
            value = unquoted(trimmed(line.substr(key.size())));
        }
    }
    // The caller's password is assigned only past this check and keeps its old value on failure.
    if (!found || value.empty()) {
        error = (found ? "an empty ISC_PASSWORD line in " : "no ISC_PASSWORD line in ") + file;
        return false;
    }
    password = value;
    return true;
}

}  // namespace support
