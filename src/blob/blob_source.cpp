// The producers behind blob parameters that are not held in memory.
#include <fbquery/blob_source.h>

#include <istream>
#include <stdexcept>
#include <string>
#include <utility>

namespace fbquery {

BlobSource::BlobSource(Producer producer) : producer_(std::move(producer)) {}

BlobSource::BlobSource(std::istream& stream)
    : producer_([&stream](char* buffer, std::size_t room) -> std::size_t {
          // Failed without reaching its end: never opened, or a read that
          // failed before; it would give no bytes, stored as an empty blob.
          if (stream.fail() && !stream.eof()) {
              throw std::runtime_error("the stream of a blob parameter is not readable"
                                       " (it failed or was never opened)");
          }
          stream.read(buffer, static_cast<std::streamsize>(room));
          if (stream.bad()) {
              throw std::runtime_error("the stream of a blob parameter could not be read");
          }
          return static_cast<std::size_t>(stream.gcount());
      })
{}

std::size_t BlobSource::read(char* buffer, std::size_t room) const
{
    const std::size_t given = producer_ ? producer_(buffer, room) : 0;
    if (given > room) {
        // Bytes past the room were written where they do not belong, and
        // cutting them would store a blob the producer did not mean.
        throw std::length_error("the producer of a blob parameter gave " + std::to_string(given)
                                + " bytes for a room of " + std::to_string(room));
    }
    return given;
}

}  // namespace fbquery
