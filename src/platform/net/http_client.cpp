#include "platform/net/http_client.h"

#include <algorithm>
#include <atomic>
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
    explicit Engine(unsigned index)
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
                run_guarded("transfer", [&] { transfer->fail(std::move(easy.error())); });
                ended();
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
            run_guarded("transfer", [&] { transfer->finish(result); });
            transfer.reset();
            ended();
        }
    }

    void ended();

    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::atomic<std::size_t> load_{0};
    std::mutex mutex_;
    std::vector<std::unique_ptr<HttpTransfer>> incoming_;
    std::unordered_map<CURL*, std::unique_ptr<HttpTransfer>> active_;  // engine thread only
};

// The engines and the line of transfers waiting for a place among those in flight.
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
        bool transfer_refused = false;
        {
            std::lock_guard lock(mutex_);
            if (in_flight_ < kMaxTransfersInFlight) {
                ++in_flight_;
            } else if (waiting_.size() < kMaxTransfersWaiting) {
                waiting_.push_back(std::move(transfer));
                return;
            } else {
                transfer_refused = true;
            }
        }
        if (transfer_refused) {
            transfer->fail(std::string(kTooManyTransfersWaitingText));
            return;
        }
        least_loaded().submit(std::move(transfer));
    }

    // A transfer in flight has answered: its place goes to the first one waiting.
    void ended()
    {
        std::unique_ptr<HttpTransfer> next;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) {
                --in_flight_;
                return;
            }
            next = std::move(waiting_.front());
            waiting_.pop_front();
        }
        least_loaded().submit(std::move(next));
    }

private:
    Engine& least_loaded()
    {
        return **std::ranges::min_element(engines_, {}, [](const auto& engine) { return engine->load(); });
    }

    std::vector<std::unique_ptr<Engine>> engines_;
    std::mutex mutex_;
    std::size_t in_flight_ = 0;
    std::deque<std::unique_ptr<HttpTransfer>> waiting_;
};

Transfers& transfers()
{
    // Never destroyed: its detached threads may still run while the process ends.
    static Transfers& instance = *std::make_unique<Transfers>().release();
    return instance;
}

void Engine::ended()
{
    load_.fetch_sub(1, std::memory_order_relaxed);
    transfers().ended();
}

}  // namespace

void http_download(std::string url_text, std::string folder, HttpFileDone done, HttpCookieLines cookies)
{
    auto url = http_request_url(url_text);
    if (!url) {
        done(std::unexpected(std::move(url.error())));
        return;
    }
    transfers().submit(
        std::make_unique<HttpTransfer>(std::move(*url), std::move(folder), std::move(done), std::move(cookies)));
}

}  // namespace platform
