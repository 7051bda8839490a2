// Replays inputs of the fuzz target without libFuzzer, in the ordinary build:
//   fbquery_fuzz_replay FILE|FOLDER...             runs each file (a folder's in name order)
//   fbquery_fuzz_replay --describe FILE|FOLDER...  prints each file's fields instead
// Exits 0 when every input ran clean; a broken invariant aborts.
#include "entry.h"
#include "input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gathers the files named on the command line and either feeds each one's bytes to the fuzz entry
// point or prints its parsed fields. A folder is expanded one level deep and sorted, because
// directory iteration has no specified order. A path that is no folder is passed on unchecked, so
// a missing file shows up only when main tries to read it. The first unreadable file ends the run
// with exit code 1.
std::vector<fs::path> inputFiles(const fs::path& argument)
{
    if (!fs::is_directory(argument)) {
        return {argument};
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool readFile(const fs::path& file, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file opens and yields no bytes, which counts as success.
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv)
{
    // The flag counts only as the first argument; further back it would be taken for a path.
    const bool describe = argc > 1 && std::strcmp(argv[1], "--describe") == 0;
    const int first = describe ? 2 : 1;
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--describe] FILE|FOLDER...\n", argv[0]);
        return 2;
    }
    int inputs = 0;
    for (int i = first; i < argc; ++i) {
        for (const fs::path& file : inputFiles(argv[i])) {
            std::vector<std::uint8_t> bytes;
            if (!readFile(file, bytes)) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
            if (describe) {
                const std::string line = fuzz::describe(fuzz::parse(bytes.data(), bytes.size()));
                std::printf("%s: %s\n", file.filename().c_str(), line.c_str());
                continue;
            }
            // Written before the call, so that when a broken invariant aborts the process, the
            // last such line names the input that did it.
            std::fprintf(stderr, "replaying %s\n", file.c_str());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++inputs;
        }
    }
    if (!describe) {
        std::fprintf(stderr, "replayed %d inputs\n", inputs);
    }
    return 0;
}
