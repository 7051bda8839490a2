// Anonymous mappings for bulk storage that must leave the process when released.
#include "platform/system_pages.h"

#include <sys/mman.h>

#include <new>

namespace fbquery {

namespace detail {

SystemPages::SystemPages(std::size_t size) : data_(nullptr), size_(size)
{
    void* const mapped
        = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(mapped);
}

SystemPages::~SystemPages()
{
    if (data_ != nullptr) {
        munmap(data_, size_);
    }
}

SystemPages::SystemPages(SystemPages&& other) noexcept : data_(other.data_), size_(other.size_)
{
    other.data_ = nullptr;
    other.size_ = 0;
}

}  // namespace detail

}  // namespace fbquery
