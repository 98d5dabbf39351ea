/*
 * Checks files and buffers against the generated byte sequence, and runs the body server as a
 * child process. The constructor spawns the program with the folder as its argument and reads its
 * first stdout line as the port. The destructor kills and reaps the child.
 */
#include "support/body_server.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

// Advances the offset once per byte. An empty span is always true.
bool is_generated(std::span<const char> bytes, std::uint64_t offset)
{
    for (const char byte : bytes)
        if (static_cast<unsigned char>(byte) != generated_byte(offset++))
            return false;
    return true;
}

bool file_is_generated(const std::filesystem::path& path, std::uint64_t size)
{
    std::error_code error;
    // A size check first: a missing file or a wrong length fails without being read.
    if (std::filesystem::file_size(path, error) != size || error)
        return false;
    std::ifstream file(path, std::ios::binary);
    std::vector<char> block(4 << 20);
    std::uint64_t offset = 0;
    while (offset < size) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(file.gcount());
        // Reads in 4 MiB blocks. A read of zero bytes before `size` means the file shrank while
        // being read.
        if (got == 0 || !is_generated({block.data(), got}, offset))
            return false;
        offset += got;
    }
    return true;
}

BodyServer::BodyServer(std::filesystem::path folder) : folder_(std::move(folder))
{
    int out[2];
    // Both ends are close-on-exec; dup2 onto stdout clears the flag on the child's copy only.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("body server: no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string program = QUORLINTH_BODY_SERVER;
    std::string where = folder_.string();
    char* argv[] = {program.data(), where.data(), nullptr};
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    // The child announces its port on the first line. Bytes are read one at a time, so nothing
    // past the newline is consumed.
    while (spawned == 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    if (spawned != 0 || line.empty())
        throw std::runtime_error("body server did not start");
    port_ = static_cast<std::uint16_t>(std::stoi(line));
}

BodyServer::~BodyServer()
{
    // SIGKILL, then waitpid, so no zombie is left behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string BodyServer::url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace test_support
