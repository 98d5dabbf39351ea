/*
 * Keeps the bytes in an anonymous private mapping, grown with mremap so growth moves pages instead
 * of copying bytes.
 */
#include "platform/net/byte_buffer.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {
namespace {

// Small reserves still map at least 64 KiB, so early appends do not remap each time.
constexpr std::size_t kSmallestMapping = 64 * 1024;

std::size_t page_rounded(std::size_t bytes)
{
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // For example, with 4096-byte pages, 70000 rounds up to 73728.
    return (bytes + page - 1) / page * page;
}

}  // namespace

ByteBuffer::~ByteBuffer()
{
    if (data_)
        ::munmap(data_, capacity_);
}

bool ByteBuffer::reserve(std::size_t capacity)
{
    if (capacity <= capacity_)
        return true;
    const std::size_t mapped = page_rounded(std::max(capacity, kSmallestMapping));
    // MREMAP_MAYMOVE may move the block, so any span from bytes() taken earlier no longer points
    // at the data.
    void* block = data_ ? ::mremap(data_, capacity_, mapped, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // On failure the old mapping and its bytes stay as they were.
    if (block == MAP_FAILED)
        return false;
    // Best effort: with 2 MiB pages a large body takes a few hundred faults, not 65,536.
    ::madvise(block, mapped, MADV_HUGEPAGE);
    data_ = static_cast<std::byte*>(block);
    capacity_ = mapped;
    return true;
}

bool ByteBuffer::append(std::span<const std::byte> bytes)
{
    if (bytes.empty())
        return true;
    // Growth at least doubles. For example, a full 64 KiB buffer taking one more byte reserves 128
    // KiB.
    if (size_ + bytes.size() > capacity_ && !reserve(std::max(size_ + bytes.size(), capacity_ * 2)))
        return false;
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    return true;
}

}  // namespace platform
