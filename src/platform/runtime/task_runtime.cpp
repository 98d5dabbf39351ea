#include "platform/runtime/task_runtime.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/guard.h"
#include "platform/runtime/named_thread.h"
#include "util/format.h"

namespace platform {
namespace {

// A fixed set of workers over one queue. Tasks may block (file system, opening files);
// downloads wait on the HTTP engine's own thread, so they never hold a worker while idle.
class TaskRuntime {
public:
    TaskRuntime()
    {
        const unsigned count = std::max(4u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            // Named: a thread otherwise takes the name of whichever thread made the
            // runtime, the HTTP engine's included.
            workers_.push_back(start_named_thread("task-worker", [this] { work(); }));
        // Workers outlive main(): the runtime ends with the process, as running tasks do.
        for (auto& worker : workers_)
            worker.detach();
    }

    // False, and `task` left as it was, when `limit` tasks already wait.
    bool push(std::move_only_function<void()>& task, std::size_t limit)
    {
        {
            std::lock_guard lock(mutex_);
            if (queue_.size() >= limit)
                return false;
            queue_.push_back(std::move(task));
        }
        ready_.notify_one();
        return true;
    }

private:
    void work()
    {
        for (;;) {
            std::move_only_function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty(); });
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            run_guarded("task", task);
            task = nullptr;  // what it held goes here, still behind no lock
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::move_only_function<void()>> queue_;
    std::vector<std::thread> workers_;
};

TaskRuntime& shared_runtime()
{
    // Never destroyed: detached workers may still be waiting on it at exit.
    static TaskRuntime& runtime = *std::make_unique<TaskRuntime>().release();
    return runtime;
}

}  // namespace

void spawn_task(std::move_only_function<void()> task)
{
    shared_runtime().push(task, std::numeric_limits<std::size_t>::max());
}

void spawn_call(Invocation call, std::move_only_function<void(Invocation)> work)
{
    // One responder for the work and for the guard: whichever answers first, answers.
    auto responder = std::make_shared<Responder>(std::move(call.responder));
    call.responder = Responder([responder](Answer answer) { responder->respond(std::move(answer)); });
    std::move_only_function<void()> task = [responder, call = std::move(call), work = std::move(work)]() mutable {
        const auto escaped = run_guarded(util::format("command {}", call.command), [&] { work(std::move(call)); });
        if (escaped)
            responder->respond(std::unexpected(*escaped));
    };
    if (!shared_runtime().push(task, kMaxTasksWaiting))
        responder->respond(std::unexpected(std::string(kTooManyCallsWaitingText)));
}

}  // namespace platform
