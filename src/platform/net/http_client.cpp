#include "platform/net/http_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <curl/curl.h>

#include "platform/net/http_transfer.h"
#include "platform/runtime/guard.h"
#include "platform/runtime/named_thread.h"
#include "platform/system/descriptors.h"
#include "util/format.h"

namespace platform {
namespace {

// Enough threads that receiving and writing several large bodies is not held to one core,
// few enough that they cost nothing while idle.
constexpr unsigned kEngineThreads = 4;

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// One thread driving its share of the transfers through a multi handle of its own.
class Engine {
public:
    explicit Engine(unsigned index) : first_(index == 0)
    {
        multi_.reset(curl_multi_init());
        std::thread thread = start_named_thread(util::format("http-engine-{}", index), [this] { run(); });
        // Lives until the process ends, as the transfers it carries do.
        thread.detach();
    }

    std::size_t load() const { return load_.load(std::memory_order_relaxed); }

    void submit(std::unique_ptr<HttpTransfer> transfer)
    {
        load_.fetch_add(1, std::memory_order_relaxed);
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_.get());
    }

private:
    void run()
    {
        for (;;) {
            run_guarded("transfer engine", [this] {
                start_incoming();
                int running = 0;
                curl_multi_perform(multi_.get(), &running);
                collect_finished();
            });
            curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
            // One engine is enough to notice descriptors that came free elsewhere.
            if (first_)
                look_again();
        }
    }

    void start_incoming()
    {
        std::vector<std::unique_ptr<HttpTransfer>> arrived;
        {
            std::lock_guard lock(mutex_);
            arrived.swap(incoming_);
        }
        for (auto& transfer : arrived) {
            auto easy = transfer->prepare();
            if (easy && curl_multi_add_handle(multi_.get(), *easy) != CURLM_OK)
                easy = std::unexpected(std::string("builder error: the HTTP client could not start the request"));
            if (!easy) {
                const bool large = transfer->has_large_buffer();
                run_guarded("transfer", [&] { transfer->fail(std::move(easy.error())); });
                ended(large);
                continue;
            }
            active_.emplace(*easy, std::move(transfer));
        }
    }

    void collect_finished()
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi_.get(), easy);
            auto found = active_.find(easy);
            if (found == active_.end())
                continue;
            if (found->second->follow_redirect(result) && curl_multi_add_handle(multi_.get(), easy) == CURLM_OK)
                continue;
            auto transfer = std::move(found->second);
            active_.erase(found);
            const bool large = transfer->has_large_buffer();
            run_guarded("transfer", [&] { transfer->finish(result); });
            transfer.reset();
            ended(large);
        }
    }

    void ended(bool had_large_buffer);
    static void look_again();

    const bool first_;
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::atomic<std::size_t> load_{0};
    std::mutex mutex_;
    std::vector<std::unique_ptr<HttpTransfer>> incoming_;
    std::unordered_map<CURL*, std::unique_ptr<HttpTransfer>> active_;  // engine thread only
};

// The engines and the line of transfers waiting for descriptors.
class Transfers {
public:
    Transfers()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        for (unsigned i = 0; i < kEngineThreads; ++i)
            engines_.push_back(std::make_unique<Engine>(i));
    }

    void submit(std::unique_ptr<HttpTransfer> transfer)
    {
        std::vector<std::unique_ptr<HttpTransfer>> starting;
        bool transfer_refused = false;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.size() < kMaxTransfersWaiting) {
                waiting_.push_back(std::move(transfer));
                starting = admit();
            } else {
                transfer_refused = true;
            }
        }
        if (transfer_refused) {
            transfer->fail(std::string(kTooManyTransfersWaitingText));
            return;
        }
        start(std::move(starting));
    }

    // A transfer in flight has answered: what it held may let others start.
    void ended(bool had_large_buffer)
    {
        std::vector<std::unique_ptr<HttpTransfer>> starting;
        {
            std::lock_guard lock(mutex_);
            --in_flight_;
            if (had_large_buffer)
                --large_buffers_;
            starting = admit();
        }
        start(std::move(starting));
    }

    // Called now and then: descriptors the rest of the program gave back may let the line move.
    void look_again()
    {
        std::vector<std::unique_ptr<HttpTransfer>> starting;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty())
                return;
            starting = admit();
        }
        start(std::move(starting));
    }

private:
    using Clock = std::chrono::steady_clock;
    // Counting reads /proc: not for every transfer of a burst, and not from a count so old
    // that the rest of the program may have taken what it found free.
    static constexpr auto kCountGap = std::chrono::milliseconds(20);
    static constexpr auto kCountKept = std::chrono::seconds(1);
    // Large reads speed up large bodies; this many at once bound what their buffers hold.
    static constexpr std::size_t kLargeBuffers = 16;

    // Takes from the head of the line every transfer there is room for. Lock held.
    std::vector<std::unique_ptr<HttpTransfer>> admit()
    {
        std::vector<std::unique_ptr<HttpTransfer>> starting;
        while (!waiting_.empty() && has_room()) {
            ++in_flight_;
            if (large_buffers_ < kLargeBuffers) {
                ++large_buffers_;
                waiting_.front()->use_large_buffer();
            }
            starting.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
        }
        return starting;
    }

    bool has_room()
    {
        const auto now = Clock::now();
        const bool stale = now - counted_at_ > kCountKept;
        if ((stale || in_flight_ >= allowance_) && now - counted_at_ >= kCountGap) {
            counted_at_ = now;
            const std::size_t limit = descriptor_limit();
            // Transfers in flight may not have opened their descriptors yet when counted: each
            // is taken as still to open its own, or a burst would overrun the reserve.
            const std::size_t taken = open_descriptor_count() + descriptors_kept_back(limit) +
                                      in_flight_ * kDescriptorsPerTransfer;
            allowance_ = in_flight_ + (limit > taken ? (limit - taken) / kDescriptorsPerTransfer : 0);
        }
        // One at least, or the line could wait for ever on descriptors no transfer holds.
        return in_flight_ < allowance_ || in_flight_ == 0;
    }

    void start(std::vector<std::unique_ptr<HttpTransfer>> starting)
    {
        for (auto& transfer : starting)
            least_loaded().submit(std::move(transfer));
    }

    Engine& least_loaded()
    {
        return **std::ranges::min_element(engines_, {}, [](const auto& engine) { return engine->load(); });
    }

    std::vector<std::unique_ptr<Engine>> engines_;
    std::mutex mutex_;
    std::size_t in_flight_ = 0;
    std::size_t large_buffers_ = 0;
    std::size_t allowance_ = 0;  // transfers in flight the last count left room for
    Clock::time_point counted_at_{};
    std::deque<std::unique_ptr<HttpTransfer>> waiting_;
};

Transfers& transfers()
{
    // Never destroyed: its detached threads may still run while the process ends.
    static Transfers& instance = *std::make_unique<Transfers>().release();
    return instance;
}

void Engine::ended(bool had_large_buffer)
{
    load_.fetch_sub(1, std::memory_order_relaxed);
    transfers().ended(had_large_buffer);
}

void Engine::look_again()
{
    transfers().look_again();
}

}  // namespace

std::size_t descriptors_kept_back(std::size_t limit)
{
    return std::clamp<std::size_t>(limit / 4, 128, 1024);
}

void http_download(std::string url_text, std::string folder, HttpFileDone done, HttpCookieLines cookies,
                   LowSpeedFloor floor)
{
    auto url = http_request_url(url_text);
    if (!url) {
        done(std::unexpected(std::move(url.error())));
        return;
    }
    transfers().submit(
        std::make_unique<HttpTransfer>(std::move(*url), std::move(folder), std::move(done), std::move(cookies), floor));
}

}  // namespace platform
