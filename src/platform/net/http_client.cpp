#include "platform/net/http_client.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include <curl/curl.h>
#include <pthread.h>

#include "platform/net/http_status.h"
#include "util/format.h"

namespace platform {
namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;

constexpr long kMaxRedirects = 9;
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60;
constexpr long kReadBufferBytes = 512 * 1024;

bool starts_with_no_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// One GET with its own easy handle: nothing of it is shared with another call.
class Transfer {
public:
    Transfer(std::string url_text, HttpDone done) : url_text_(std::move(url_text)), done_(std::move(done)) {}

    // Builds the request; an error here is the call's outcome and nothing is sent.
    std::expected<CURL*, std::string> prepare()
    {
        auto url = http_request_url(url_text_);
        if (!url)
            return std::unexpected(std::move(url.error()));
        requesting_ = std::move(*url);
        easy_.reset(curl_easy_init());
        if (!easy_)
            return std::unexpected(std::string("builder error: the HTTP client could not be created"));
        CURL* e = easy_.get();
        const bool ok =
            curl_easy_setopt(e, CURLOPT_URL, requesting_.c_str()) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer_) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
            // A client of its own per call: no connection carries over to another download.
            curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReadBufferBytes) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_HEADERDATA, this) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_WRITEDATA, this) == CURLE_OK;
        if (!ok)
            return std::unexpected(std::string("builder error: the HTTP client refused its settings"));
        return e;
    }

    void finish(std::expected<void, std::string> started, CURLcode result)
    {
        HttpOutcome outcome = started ? outcome_of(result) : std::unexpected(std::move(started.error()));
        easy_.reset();
        auto done = std::move(done_);
        done(std::move(outcome));
    }

private:
    HttpOutcome outcome_of(CURLcode result)
    {
        if (failure_)
            return std::unexpected(std::move(*failure_));
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
            if (status / 100 != 2)
                return std::unexpected(http_status_error_text(status, requesting_));
            return std::move(body_);
        }
        const std::string cause = cause_of(result);
        if (result == CURLE_TOO_MANY_REDIRECTS)
            return std::unexpected(
                util::format("error following redirect for url ({}): too many redirects", redirected_from_));
        if (!in_final_response_ && !redirected_from_.empty() &&
            (result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_URL_MALFORMAT)) {
            const std::string why = result == CURLE_UNSUPPORTED_PROTOCOL ? "URL scheme is not allowed" : cause;
            return std::unexpected(util::format("error following redirect for url ({}): {}", redirected_from_, why));
        }
        if (in_final_response_)
            return std::unexpected("request or response body error: " + cause);
        return std::unexpected(util::format("error sending request for url ({}): {}", effective_url(), cause));
    }

    // The address of the request under way, after any redirect followed.
    std::string effective_url() const
    {
        char* url = nullptr;
        if (curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            return url;
        return requesting_;
    }

    std::string cause_of(CURLcode result) const
    {
        std::string cause = error_buffer_[0] ? error_buffer_ : curl_easy_strerror(result);
        while (!cause.empty() && (cause.back() == '\n' || cause.back() == ' '))
            cause.pop_back();
        return cause;
    }

    // Whole header lines, one call each; a blank line ends a response head. Only the head
    // of the response that is not followed further decides the outcome.
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) noexcept
    {
        auto& transfer = *static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        try {
            return transfer.header_line(line) ? line.size() : 0;
        } catch (...) {
            transfer.failure_ = out_of_memory_text();
            return 0;
        }
    }

    bool header_line(std::string_view line)
    {
        if (line.starts_with("HTTP/")) {
            // A new response: curl has already moved its address on to a followed redirect.
            requesting_ = effective_url();
            head_has_location_ = false;
            return true;
        }
        if (starts_with_no_case(line, "location:")) {
            head_has_location_ = true;
            return true;
        }
        if (line != "\r\n" && line != "\n")
            return true;

        long status = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status < 200)
            return true;
        if (status / 100 == 3 && status != 304 && head_has_location_) {
            redirected_from_ = requesting_;
            return true;
        }
        in_final_response_ = true;
        if (status / 100 != 2) {
            failure_ = http_status_error_text(status, requesting_);
            return false;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0 && static_cast<std::uint64_t>(length) > kMaxHttpBody) {
            failure_ = too_large_text();
            return false;
        }
        // One buffer sized once: the body is never held twice.
        if (length > 0 && !body_.reserve(static_cast<std::size_t>(length))) {
            failure_ = out_of_memory_text();
            return false;
        }
        return true;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) noexcept
    {
        auto& transfer = *static_cast<Transfer*>(self);
        const std::size_t bytes = size * count;
        if (transfer.body_.size() + bytes > kMaxHttpBody) {
            transfer.failure_ = too_large_text();
            return 0;
        }
        if (!transfer.body_.append({reinterpret_cast<const std::byte*>(data), bytes})) {
            transfer.failure_ = out_of_memory_text();
            return 0;
        }
        return bytes;
    }

    static std::string too_large_text() { return "request or response body error: the body is larger than 2 GiB"; }
    static std::string out_of_memory_text() { return "request or response body error: out of memory"; }

    std::string url_text_;
    HttpDone done_;
    EasyPtr easy_;
    char error_buffer_[CURL_ERROR_SIZE] = {};
    std::string requesting_;       // the address the current request goes to
    std::string redirected_from_;  // the address whose response was the last redirect
    bool head_has_location_ = false;
    bool in_final_response_ = false;
    std::optional<std::string> failure_;
    HttpBody body_;
};

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// One thread drives every transfer through a single multi handle: a slow server costs
// a socket, not a thread, so any number of downloads progress together.
class Engine {
public:
    Engine()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_.reset(curl_multi_init());
        std::thread thread([this] { run(); });
        pthread_setname_np(thread.native_handle(), "http-engine");
        // Lives until the process ends, as the transfers it carries do.
        thread.detach();
    }

    void submit(std::unique_ptr<Transfer> transfer)
    {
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
            start_incoming();
            int running = 0;
            curl_multi_perform(multi_.get(), &running);
            collect_finished();
            curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
        }
    }

    void start_incoming()
    {
        std::vector<std::unique_ptr<Transfer>> arrived;
        {
            std::lock_guard lock(mutex_);
            arrived.swap(incoming_);
        }
        for (auto& transfer : arrived) {
            auto easy = transfer->prepare();
            if (easy && curl_multi_add_handle(multi_.get(), *easy) != CURLM_OK)
                easy = std::unexpected(std::string("builder error: the HTTP client could not start the request"));
            if (!easy) {
                transfer->finish(std::unexpected(std::move(easy.error())), CURLE_OK);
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
            auto transfer = std::move(found->second);
            active_.erase(found);
            transfer->finish({}, result);
        }
    }

    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active_;  // engine thread only
};

Engine& engine()
{
    // Never destroyed: its detached thread may still run while the process ends.
    static Engine& instance = *std::make_unique<Engine>().release();
    return instance;
}

}  // namespace

void http_get(std::string url_text, HttpDone done)
{
    engine().submit(std::make_unique<Transfer>(std::move(url_text), std::move(done)));
}

}  // namespace platform
