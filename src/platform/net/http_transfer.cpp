#include "platform/net/http_transfer.h"

#include <algorithm>
#include <cctype>

#include "platform/net/http_status.h"
#include "platform/net/proxy_settings.h"
#include "util/format.h"
#include "util/text.h"

namespace platform {
namespace {

constexpr int kMaxRedirects = 9;
constexpr long kConnectTimeoutSeconds = 30;
// Large reads mean few writes; the transfers that get them are few enough (see
// http_client.cpp) that their buffers stay at a few MiB however many run.
constexpr long kLargeReadBufferBytes = 512 * 1024;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The scheme of a normalised address, whose scheme is already in lower case.
std::string_view scheme_of(std::string_view url)
{
    return url.substr(0, url.find(':'));
}

}  // namespace

HttpTransfer::HttpTransfer(std::string requesting, std::string folder, HttpFileDone done, HttpCookieLines cookies,
                           LowSpeedFloor floor)
    : requesting_(std::move(requesting)), folder_(std::move(folder)), done_(std::move(done)),
      cookies_(std::move(cookies)), floor_(floor)
{
}

HttpTransfer::~HttpTransfer()
{
    if (easy_)
        curl_easy_cleanup(easy_);
}

std::expected<CURL*, std::string> HttpTransfer::prepare()
{
    easy_ = curl_easy_init();
    if (!easy_)
        return std::unexpected(std::string("builder error: the HTTP client could not be created"));
    CURL* e = easy_;
    const std::string no_proxy = hosts_without_proxy();
    const bool ok = curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer_) == CURLE_OK &&
                    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
                    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                    // Redirects are followed by follow_redirect, one hop at a time.
                    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
                    // A client of its own per call: no connection carries over to another download.
                    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK &&
                    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
                    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK &&
                    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, floor_.bytes_per_second) == CURLE_OK &&
                    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, floor_.seconds) == CURLE_OK &&
                    (!large_buffer_ || curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kLargeReadBufferBytes) == CURLE_OK) &&
                    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
                    (no_proxy.empty() || curl_easy_setopt(e, CURLOPT_NOPROXY, no_proxy.c_str()) == CURLE_OK) &&
                    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfer::on_header) == CURLE_OK &&
                    curl_easy_setopt(e, CURLOPT_HEADERDATA, this) == CURLE_OK &&
                    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfer::on_body) == CURLE_OK &&
                    curl_easy_setopt(e, CURLOPT_WRITEDATA, this) == CURLE_OK && add_cookies() && aim_at(requesting_);
    if (!ok)
        return std::unexpected(std::string("builder error: the HTTP client refused its settings"));
    return e;
}

// The cookie engine, only when there are cookies: it sends each one where it belongs,
// redirects included, and never one to a host it was not set for.
bool HttpTransfer::add_cookies()
{
    if (cookies_.empty())
        return true;
    if (curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "") != CURLE_OK)
        return false;
    for (const auto& line : cookies_)
        if (curl_easy_setopt(easy_, CURLOPT_COOKIELIST, line.c_str()) != CURLE_OK)
            return false;
    return true;
}

// Points the handle at `url`, through the proxy its scheme asks for ("" goes direct).
bool HttpTransfer::aim_at(const std::string& url)
{
    requesting_ = url;
    error_buffer_[0] = '\0';
    start_head();
    const std::string proxy = proxy_for_scheme(scheme_of(requesting_));
    return curl_easy_setopt(easy_, CURLOPT_URL, requesting_.c_str()) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK;
}

bool HttpTransfer::follow_redirect(CURLcode result)
{
    if (result != CURLE_OK || stage_ != Stage::redirect)
        return false;
    const std::string from = requesting_;
    if (++redirects_ > kMaxRedirects)
        return fail_with(util::format("error following redirect for url ({}): too many redirects", from));
    const auto target = http_redirect_target(from, *location_);
    if (!target)
        return fail_with(util::format("error following redirect for url ({}): {}", from, target.error()));
    if (!aim_at(*target))
        return fail_with(
            util::format("error following redirect for url ({}): the HTTP client refused the address", from));
    return true;
}

void HttpTransfer::finish(CURLcode result)
{
    HttpFileOutcome outcome = outcome_of(result);
    curl_easy_cleanup(std::exchange(easy_, nullptr));
    answer(std::move(outcome));
}

void HttpTransfer::fail(std::string text)
{
    answer(std::unexpected(std::move(text)));
}

// The moves between stages: the only code that changes stage_.

// A response head begins: with each request, and after each interim answer.
void HttpTransfer::start_head()
{
    stage_ = Stage::head;
    location_.reset();
}

// A response head is complete: its status says what comes next.
bool HttpTransfer::end_head(long status)
{
    if (status < 200) {
        start_head();  // an interim answer: the final one's head follows
        return true;
    }
    if (status / 100 == 3 && status != 304 && location_) {
        stage_ = Stage::redirect;
        return true;
    }
    if (status / 100 != 2)
        return fail_with(http_status_error_text(status, requesting_));
    stage_ = Stage::body;
    location_.reset();
    return true;
}

// The body's file, made when the first byte comes (or at the end, for an empty body).
bool HttpTransfer::open_file()
{
    auto file = UnnamedFile::create_in(folder_);
    if (!file)
        return fail_with(std::move(file.error()));
    file_ = std::move(*file);
    return true;
}

// Whatever was received is dropped with the stage that held it. False, so that a callback
// can return it to stop the transfer.
bool HttpTransfer::fail_with(std::string text)
{
    stage_ = Stage::failed;
    location_.reset();
    file_.reset();
    failure_ = std::move(text);
    return false;
}

// The call's one answer; the file it carries has left the body stage.
void HttpTransfer::answer(HttpFileOutcome outcome)
{
    stage_ = Stage::answered;
    location_.reset();
    file_.reset();
    failure_.clear();
    done_(std::move(outcome));
}

HttpFileOutcome HttpTransfer::outcome_of(CURLcode result)
{
    if (stage_ == Stage::failed)
        return std::unexpected(std::move(failure_));
    if (result == CURLE_OK) {
        if (const long status = response_code(); status / 100 != 2)
            return std::unexpected(http_status_error_text(status, requesting_));
        // An empty body made no file on the way.
        if (!file_ && !open_file())
            return std::unexpected(std::move(failure_));
        return std::move(*file_);
    }
    const std::string cause = cause_of(result);
    if (stage_ == Stage::body)
        return std::unexpected("request or response body error: " + cause);
    return std::unexpected(util::format("error sending request for url ({}): {}", effective_url(), cause));
}

long HttpTransfer::response_code() const
{
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// The address of the request under way.
std::string HttpTransfer::effective_url() const
{
    char* url = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        return url;
    return requesting_;
}

std::string HttpTransfer::cause_of(CURLcode result) const
{
    std::string cause = error_buffer_[0] ? error_buffer_ : curl_easy_strerror(result);
    while (!cause.empty() && (cause.back() == '\n' || cause.back() == ' '))
        cause.pop_back();
    return cause;
}

// Whole header lines, one call each; a blank line ends a response head.
std::size_t HttpTransfer::on_header(char* data, std::size_t size, std::size_t count, void* self) noexcept
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    const std::string_view line(data, size * count);
    try {
        return transfer.header_line(line) ? line.size() : 0;
    } catch (...) {
        transfer.fail_with("request or response body error: out of memory");
        return 0;
    }
}

// Only a head being read counts: the trailers a chunked body may end with come here too,
// and cannot change what its head said.
bool HttpTransfer::header_line(std::string_view line)
{
    if (stage_ != Stage::head)
        return true;
    if (line.starts_with("HTTP/")) {
        start_head();
        return true;
    }
    if (util::starts_with_ascii_no_case(line, "location:")) {
        location_ = std::string(trimmed(line.substr(9)));
        return true;
    }
    if (line != "\r\n" && line != "\n")
        return true;
    return end_head(response_code());
}

std::size_t HttpTransfer::on_body(char* data, std::size_t size, std::size_t count, void* self) noexcept
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    const std::size_t bytes = size * count;
    try {
        return transfer.body_piece({reinterpret_cast<const std::byte*>(data), bytes}) ? bytes : 0;
    } catch (...) {
        transfer.fail_with("request or response body error: out of memory");
        return 0;
    }
}

bool HttpTransfer::body_piece(std::span<const std::byte> bytes)
{
    // Only a 2xx answer's body is a document: a redirect's own body is dropped.
    if (stage_ != Stage::body)
        return true;
    if (!file_ && !open_file())
        return false;
    if (auto written = file_->write(bytes); !written)
        return fail_with(std::move(written.error()));
    return true;
}

}  // namespace platform
