/*
 * Forks and executes a command with a given environment and its standard streams on /dev/null,
 * taking the monotonic time just before the fork. has_ended checks the direct child without
 * blocking. The destructor's end_tree sends SIGTERM and reaps within a grace period. It then kills
 * everything still below this process except the spared pid, and waits again. Reaping covers only
 * processes whose parent is this one, and a pass counts as done only when none of the runs'
 * processes is left.
 */
#include "harness/started_program.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/app_harness.h"
#include "support/process_tree.h"

extern char** environ;

namespace bench {
namespace {

using namespace std::chrono_literals;

constexpr auto kEndGrace = 5s;  // for a run's processes to end once asked, and again once killed

// The pointers point into `texts`, which must outlive them; the closing null is what execve needs
// to find the end.
std::vector<char*> null_terminated(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Every process of the runs still below this one, but the spared one.
std::vector<test_support::ProcessEntry> run_processes(pid_t spared)
{
    // Processes for which the predicate holds, here only the spared one, are left out of the list.
    return test_support::processes_below(
        ::getpid(), [spared](const test_support::ProcessEntry& process) { return process.pid == spared; });
}

}  // namespace

std::vector<std::string> run_environment(const std::filesystem::path& root)
{
    // An inherited variable whose name an override sets is dropped, and the overrides are then
    // appended, so each name appears once.
    auto overrides = test_support::user_folder_environment(root);
    // A socket path under the root that nothing listens on.
    std::string no_bus = "unix:path=";
    no_bus += (root / "no-session-bus").string();
    overrides.emplace_back("DBUS_SESSION_BUS_ADDRESS", std::move(no_bus));
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable = *entry;
        const auto name = variable.substr(0, variable.find('='));
        if (std::ranges::none_of(overrides, [&](const auto& item) { return item.first == name; }))
            environment.emplace_back(variable);
    }
    for (const auto& [name, value] : overrides) {
        std::string variable = name;
        variable += '=';
        variable += value;
        environment.push_back(std::move(variable));
    }
    return environment;
}

StartedProgram::StartedProgram(std::vector<std::string> command, std::vector<std::string> environment, pid_t spared)
    : spared_(spared)
{
    // Everything is made ready before the fork; between fork and exec only plain calls.
    const auto argv = null_terminated(command);
    const auto envp = null_terminated(environment);
    // Opened before the fork; O_CLOEXEC closes it in the new program, while the dup2 copies on 0,
    // 1 and 2 stay open.
    const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    started_ = monotonic_now();
    // If fork fails, pid_ is -1, which has_ended reports as ended and how_it_ended as "could not
    // be started".
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(quiet, STDIN_FILENO);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(quiet);
}

bool StartedProgram::has_ended()
{
    // Once the program is reaped, ended_ stays true and waitpid is never asked about that pid
    // again.
    if (!ended_ && pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_)
        ended_ = true;
    return ended_ || pid_ <= 0;
}

std::string StartedProgram::how_it_ended() const
{
    if (pid_ <= 0)
        return "could not be started";
    std::string how = WIFEXITED(status_) ? "exit code " : "signal ";
    how += std::to_string(WIFEXITED(status_) ? WEXITSTATUS(status_) : WTERMSIG(status_));
    return how;
}

// Collects the ones that came to this process; true when none of the runs' is left.
bool StartedProgram::collect()
{
    // Only direct children can be reaped, and leftovers handed to this process count as such;
    // reaping the program here marks it ended without recording a status.
    for (const auto& process : run_processes(spared_))
        if (process.parent == ::getpid() && ::waitpid(process.pid, nullptr, WNOHANG) == process.pid)
            ended_ = ended_ || process.pid == pid_;
    // Listed again after reaping; true only when nothing but the spared process is left.
    return run_processes(spared_).empty();
}

bool StartedProgram::collect_until(Nanoseconds deadline)
{
    // Checks every 20 ms until the tree is gone or the deadline passes.
    while (!collect()) {
        if (monotonic_now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void StartedProgram::end_tree()
{
    if (pid_ <= 0)
        return;
    // A program that has already ended gets no SIGTERM; its leftovers are still collected.
    if (!has_ended())
        ::kill(pid_, SIGTERM);
    if (collect_until(monotonic_now() + in_nanoseconds(kEndGrace)))
        return;
    // SIGKILL goes to every remaining process of the runs, not just the program.
    for (const auto& process : run_processes(spared_))
        ::kill(process.pid, SIGKILL);
    // Survivors of the second grace period are only reported on stderr, and the destructor
    // returns.
    if (!collect_until(monotonic_now() + in_nanoseconds(kEndGrace)))
        for (const auto& process : run_processes(spared_))
            std::fprintf(stderr, "left running after a run: process %d (%s)\n", process.pid, process.name.c_str());
}

}  // namespace bench
