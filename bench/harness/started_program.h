#pragma once
// A program started for one run of a benchmark, as a desktop starts it, and its whole process
// tree ended and collected afterwards.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

#include "harness/monotonic_clock.h"

namespace bench {

// This process's environment with HOME and the XDG folders moved under `root` (so every run
// starts alike and nothing of the user's is touched) and no session bus: with none named and
// a display present, GIO would start one, and it would outlive the run.
std::vector<std::string> run_environment(const std::filesystem::path& root);

// Started with output to /dev/null. At the end the program is asked to end as a desktop asks
// it (SIGTERM); whatever of its tree is still running after a grace period is killed. The
// benchmark must be a subreaper (PR_SET_CHILD_SUBREAPER), so that what the program leaves
// behind comes to it, is found below it and is collected; `spared` (a server of the
// benchmark's own) is left alone.
class StartedProgram {
public:
    StartedProgram(std::vector<std::string> command, std::vector<std::string> environment, pid_t spared);
    ~StartedProgram() { end_tree(); }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t pid() const { return pid_; }
    // The monotonic time just before the program was started.
    Nanoseconds started() const { return started_; }
    bool has_ended();
    // "exit code 1", "signal 11": how the program ended, once it has.
    std::string how_it_ended() const;

private:
    bool collect();
    bool collect_until(Nanoseconds deadline);
    void end_tree();

    pid_t spared_;
    pid_t pid_ = -1;
    Nanoseconds started_ = 0;
    bool ended_ = false;
    int status_ = 0;
};

}  // namespace bench
