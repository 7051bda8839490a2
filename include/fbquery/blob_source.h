/**
 * @file blob_source.h
 * @brief Bytes of a blob parameter produced piece by piece while the blob is
 *        written, from a callable or a std::istream, never held whole.
 */
#pragma once

#include <fbquery/export.h>

#include <cstddef>
#include <functional>
#include <iosfwd>

namespace fbquery {

/**
 * @brief Where the bytes of a blob parameter come from when they are not held
 *        in memory: a file, a socket, generated data of any size.
 *
 * Bound as a value, `Parameter(source)`, it is written as a blob in the
 * execute's transaction (for executeBatch, just before the block of its row
 * runs), in segments of up to 65535 bytes (64 KiB less one: the most one
 * segment holds), each asked of the source into one buffer of that size. A
 * Parameter refers to the source, it does not copy it: the source (and the
 * stream it reads) must outlive the execute, and a source is read once, so it
 * binds one value of one execute.
 */
class FBQUERY_EXPORT BlobSource {
public:
    /// Writes up to `room` bytes into `buffer` and returns how many it wrote;
    /// 0 ends the blob. An exception it throws leaves the execute with the
    /// blob cancelled and nothing of the call run; so does a count over
    /// `room`, thrown as std::length_error.
    using Producer = std::function<std::size_t(char* buffer, std::size_t room)>;

    /// Bytes from a callable.
    explicit BlobSource(Producer producer);
    /// Bytes from the stream, from where it stands to its end. A read that
    /// fails (badbit), and a stream failed before it is read (an ifstream
    /// that never opened: failbit without eofbit), throw std::runtime_error
    /// out of the execute, which stores nothing.
    explicit BlobSource(std::istream& stream);

    /// Up to `room` bytes into `buffer`, as many as the producer gives; 0 at the end.
    /// @throws std::length_error when the producer says it gave more than `room`
    std::size_t read(char* buffer, std::size_t room) const;

private:
    Producer producer_;
};

}  // namespace fbquery
