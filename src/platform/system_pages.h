/**
 * @file system_pages.h
 * @brief Memory mapped straight from the system for short-lived bulk storage.
 */
#pragma once

#include <cstddef>

namespace fbquery {

namespace detail {

/**
 * @brief An anonymous private mapping of whole pages, unmapped on destruction.
 *
 * Pages never written are never resident, and unmapped ones leave the process
 * at once, where blocks freed to the C allocator may stay resident for reuse.
 */
class SystemPages {
public:
    /// Maps at least `size` bytes, zero-filled; throws std::bad_alloc when refused.
    explicit SystemPages(std::size_t size);
    ~SystemPages();
    SystemPages(SystemPages&& other) noexcept;
    SystemPages(const SystemPages&) = delete;
    SystemPages& operator=(const SystemPages&) = delete;
    SystemPages& operator=(SystemPages&&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_;
    std::size_t size_;
};

}  // namespace detail

}  // namespace fbquery
