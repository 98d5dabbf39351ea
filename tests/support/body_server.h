#pragma once
// A web server in a process of its own (tests/tools/body_server.cpp), for bodies too large
// to hold and for benchmarks, whose server must not share the measured process:
//
//   test_support::BodyServer server(folder);
//   server.url("/files/big.pdf");        // the file folder/big.pdf, sent with sendfile
//   server.url("/bytes/1048576/a.pdf");  // 1 MiB of generated_byte(0), generated_byte(1), …
//   server.url("/stall/65536/a.pdf");    // announces 128 KiB, sends 64 KiB, then waits
//   server.url("/drip/1000/a.pdf");      // announces 1000 bytes, sends one a second
//
// Generated bodies leave a mark "<folder>/<name>.sent" once they are under way: after the
// whole stall part, after the first byte of a drip, or after the first 64 MiB of a large
// body (at its end for a small one).
// The process ends with the object, and with the process that started it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace test_support {

// The bytes of a generated body repeat with this period, chosen to fall across pages.
inline constexpr std::size_t kGeneratedPeriod = (std::size_t{1} << 20) + 13;

inline unsigned char generated_byte(std::uint64_t offset)
{
    std::uint64_t x = (offset % kGeneratedPeriod) * 0x9e3779b97f4a7c15u;
    x ^= x >> 29;
    return static_cast<unsigned char>(x >> 24);
}

// Whether `bytes` are the generated body's bytes from `offset` on.
bool is_generated(std::span<const char> bytes, std::uint64_t offset);
// Whether the file holds exactly the first `size` bytes of a generated body.
bool file_is_generated(const std::filesystem::path& path, std::uint64_t size);

class BodyServer {
public:
    explicit BodyServer(std::filesystem::path folder);
    ~BodyServer();
    BodyServer(const BodyServer&) = delete;
    BodyServer& operator=(const BodyServer&) = delete;

    std::string url(std::string_view path) const;
    std::uint16_t port() const { return port_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace test_support
