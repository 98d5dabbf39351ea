#pragma once
// Requests held until released: released whatever way the test ends, so that the site's
// handlers return before the site goes.

#include <condition_variable>
#include <mutex>

namespace test_support {

class Gate {
public:
    ~Gate() { open(); }
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

}  // namespace test_support
