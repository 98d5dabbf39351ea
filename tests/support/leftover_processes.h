#pragma once
// Nothing a test starts may outlive it: a program left running keeps the test runner's output
// open (or just runs on), so the run hangs or the machine fills up. From construction the test
// process adopts every orphan of what it starts (a program launched through a double fork
// included); at destruction every process still running below it, other than the web engine's
// own helpers, is a failure of the test, and is then ended.

#include <chrono>

namespace test_support {

class LeftoverProcessCheck {
public:
    LeftoverProcessCheck();
    ~LeftoverProcessCheck();
    LeftoverProcessCheck(const LeftoverProcessCheck&) = delete;
    LeftoverProcessCheck& operator=(const LeftoverProcessCheck&) = delete;

    // How long a process may take to end after the test before it counts as left behind.
    static constexpr std::chrono::seconds kGrace{5};
};

}  // namespace test_support
