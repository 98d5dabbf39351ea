#pragma once
// A growable block of bytes in a mapping of its own. It grows without copying (the pages
// are moved, not the bytes) and asks for huge pages, so a large download costs few page
// faults and is never held twice.

#include <cstddef>
#include <span>
#include <utility>

namespace platform {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    ByteBuffer& operator=(ByteBuffer&& other) noexcept
    {
        ByteBuffer dropped(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    // Room for `capacity` bytes in all. False when the system cannot give the memory.
    bool reserve(std::size_t capacity);
    // False, with nothing appended, when the system cannot give the memory.
    bool append(std::span<const std::byte> bytes);

    std::span<const std::byte> bytes() const { return {data_, size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace platform
