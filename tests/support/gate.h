#pragma once
// Requests held until released: released whatever way the test ends, when the test's own gate
// goes. Copies share it: a handler holds a copy of its own, so one that reaches the gate after
// the test has returned (while the site still winds down) never waits on a gate already gone.

#include <condition_variable>
#include <memory>
#include <mutex>

namespace test_support {

class Gate {
public:
    Gate() = default;
    Gate(const Gate& other) : state_(other.state_), releases_when_gone_(false) {}
    Gate& operator=(const Gate&) = delete;
    ~Gate()
    {
        if (releases_when_gone_)
            open();
    }

    void open() const
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->open = true;
        }
        state_->changed.notify_all();
    }
    void wait() const
    {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [this] { return state_->open; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool releases_when_gone_ = true;
};

}  // namespace test_support
