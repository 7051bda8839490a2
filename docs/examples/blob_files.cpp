// docs/blob_streams.md: a file copied into a blob and back, through buffers of
// one segment, never held whole.
#include <fbquery/fbquery.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

/// A file of `size` bytes to copy.
void makeFile(const std::string& name, std::size_t size)
{
    std::ofstream out(name, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) {
        // The pattern repeats every 251 bytes, which does not divide 65535: the second segment
        // starts with byte value 65535 % 251 = 24, not 0, so exchanged segments show up in the
        // comparison.
        out.put(static_cast<char>(i % 251));
    }
}

bool sameFiles(const std::string& a, const std::string& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    // istreambuf_iterator yields raw bytes without skipping white space. The four-iterator
    // std::equal also returns false when one file is only the beginning of the other.
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    const std::string original = path + ".in";
    const std::string copy = path + ".out";
    // 200000 bytes make three segments of 65535 and a last one of 3395, so a short final piece is
    // covered too.
    makeFile(original, 200000);
    fbquery::Database db{};
    if (db.connect("VESK", "", path.c_str())) {
        return 1;
    }
    // Stays 1 until the commit succeeds. The block below ends the query's lifetime before
    // db.disconnect().
    int status = 1;
    {
        fbquery::Query query{};
        if (query.init(db.statusVector, db)
            || query.execute("create table FILES (NAME varchar(80), DATA blob)")) {
            std::printf("cannot make the table: %s\n", db.errorText().c_str());
            return 1;
        }
        // [into-a-blob]
        // The file goes in 65535-byte segments, read as they are written.
        std::ifstream in(original, std::ios::binary);
        // The stream is read during execute(), so it must stay open until that call returns.
        const fbquery::BlobSource source(in);
        if (query.execute("insert into FILES (NAME, DATA) values (?, ?)", {"original", source})) {
            std::printf("insert failed: %s\n", db.errorText().c_str());
            return 1;
        }
        // [into-a-blob]
        // [out-of-a-blob]
        // Each piece is one stored segment, from the reader's one buffer.
        if (query.execute("select DATA from FILES where NAME = ?", {"original"})
            || !query.fetch()) {
            return 1;
        }
        fbquery::BlobReader reader;
        if (reader.open(query, 0)) {
            return 1;
        }
        std::ofstream out(copy, std::ios::binary);
        std::string_view piece;
        int pieces = 0;
        // read() returns true on failure, and an empty piece also ends the loop; atEnd() then
        // tells the two apart. A piece is a view of the reader's buffer, so it is written out
        // before the next read() reuses it.
        while (!reader.read(piece) && !piece.empty()) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            ++pieces;
        }
        if (!reader.atEnd()) {
            std::printf("read failed: %s\n", db.errorText().c_str());
            return 1;
        }
        // [out-of-a-blob]
        out.close();
        // sameFiles() opens the copy anew, so out is closed first; otherwise its last buffered
        // bytes could be missing from the file.
        std::printf("%d pieces; the copy is %s\n", pieces,
                    sameFiles(original, copy) ? "the same" : "different");
        status = query.commit() ? 1 : 0;
    }
    std::remove(original.c_str());
    std::remove(copy.c_str());
    db.disconnect();
    return status;
}
