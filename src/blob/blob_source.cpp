// The producers behind blob parameters that are not held in memory.
#include <fbquery/blob_source.h>

#include <istream>
#include <stdexcept>
#include <utility>

namespace fbquery {

BlobSource::BlobSource(Producer producer) : producer_(std::move(producer)) {}

BlobSource::BlobSource(std::istream& stream)
    : producer_([&stream](char* buffer, std::size_t room) -> std::size_t {
          stream.read(buffer, static_cast<std::streamsize>(room));
          if (stream.bad()) {
              throw std::runtime_error("the stream of a blob parameter could not be read");
          }
          return static_cast<std::size_t>(stream.gcount());
      })
{}

std::size_t BlobSource::read(char* buffer, std::size_t room) const
{
    return producer_ ? producer_(buffer, room) : 0;
}

}  // namespace fbquery
