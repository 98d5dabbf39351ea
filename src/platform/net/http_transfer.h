#pragma once
// One GET with its own easy handle, its body written to an unnamed file as it arrives.
// Redirects are followed here, one request after another on the same handle, so that each
// hop goes through the proxy its own scheme asks for.

#include <optional>
#include <string>

#include <curl/curl.h>

#include "platform/net/http_client.h"

namespace platform {

class HttpTransfer {
public:
    // `requesting`: the address as http_request_url gave it.
    HttpTransfer(std::string requesting, std::string folder, HttpFileDone done, HttpCookieLines cookies,
                 LowSpeedFloor floor);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Reads in large pieces, for speed on a large body; before prepare().
    void use_large_buffer() { large_buffer_ = true; }
    bool has_large_buffer() const { return large_buffer_; }

    // The handle set up for the first request, or the failure that ends the call.
    std::expected<CURL*, std::string> prepare();

    // After curl has finished one request: true when it was a redirect and the handle is
    // now set up for the next one.
    bool follow_redirect(CURLcode result);

    // Answers the call: with the file after a 2xx body, else with the failure.
    void finish(CURLcode result);
    void fail(std::string text);

private:
    // Where the transfer stands. Every request starts at `head`; only the moves below (kept
    // together in http_transfer.cpp) change the stage, and leaving one drops what it held.
    enum class Stage {
        head,      // a response head is arriving; interim (1xx) answers come and go here
        redirect,  // a redirect's head is complete: its body is dropped, then the next request goes out
        body,      // the final answer is a 2xx: its body goes to the file
        failed,    // the call has failed, for the reason users read
        answered,  // done_ has been called
    };
    void start_head();
    bool end_head(long status);
    bool open_file();
    bool fail_with(std::string text);
    void answer(HttpFileOutcome outcome);

    bool add_cookies();
    bool aim_at(const std::string& url);
    HttpFileOutcome outcome_of(CURLcode result);
    std::string effective_url() const;
    std::string cause_of(CURLcode result) const;
    long response_code() const;

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) noexcept;
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) noexcept;
    bool header_line(std::string_view line);
    bool body_piece(std::span<const std::byte> bytes);

    std::string requesting_;  // the address the current request goes to
    std::string folder_;
    HttpFileDone done_;
    HttpCookieLines cookies_;
    LowSpeedFloor floor_;
    bool large_buffer_ = false;
    CURL* easy_ = nullptr;
    char error_buffer_[CURL_ERROR_SIZE] = {};
    int redirects_ = 0;

    Stage stage_ = Stage::head;
    std::optional<std::string> location_;  // head: the head's Location so far; redirect: where it leads
    std::optional<UnnamedFile> file_;      // body: the body so far, made with its first byte
    std::string failure_;                  // failed: the reason
};

}  // namespace platform
