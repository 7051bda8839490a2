/**
 * @file reused_storage.h
 * @brief Storage that stays mapped between inputs: under the sanitizers every
 *        fresh heap block of rowBuffer's size costs an mmap and its page faults.
 */
#pragma once

#include <fbquery/query.h>

#include <new>

using namespace fbquery;

namespace fuzz {

/// A T built in caller-given static storage and destroyed with this object.
template <typename T>
class Reused {
public:
    explicit Reused(unsigned char* storage) : object_(new (storage) T()) {}
    ~Reused() { object_->~T(); }
    Reused(const Reused&) = delete;
    Reused& operator=(const Reused&) = delete;

    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }
    T* get() const { return object_; }

private:
    T* object_;
};

/// Lends a Query row storage that stays mapped between inputs, as Reused does
/// for the Query itself, and takes it back before the Query is destroyed.
class LentRowBuffer {
public:
    explicit LentRowBuffer(Query& query) : query_(query) { query_.rowBuffer = storage; }
    ~LentRowBuffer() { query_.rowBuffer = nullptr; }
    LentRowBuffer(const LentRowBuffer&) = delete;
    LentRowBuffer& operator=(const LentRowBuffer&) = delete;

private:
    alignas(8) static inline char storage[rowBufferSize];
    Query& query_;
};

}  // namespace fuzz
