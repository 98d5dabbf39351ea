#pragma once
// Threads named for what they do from their first instant. A new thread takes its
// creator's name, so the creator wears the new name while it creates the thread: no one
// listing the threads ever sees a worker under the name of whoever happened to make it.

#include <array>
#include <string>
#include <thread>
#include <utility>

#include <pthread.h>

namespace platform {

// `name`: at most 15 bytes, the system's limit.
template<typename Body>
std::thread start_named_thread(const std::string& name, Body&& body)
{
    std::array<char, 16> own{};
    pthread_getname_np(pthread_self(), own.data(), own.size());
    pthread_setname_np(pthread_self(), name.c_str());
    std::thread thread(std::forward<Body>(body));
    pthread_setname_np(pthread_self(), own.data());
    return thread;
}

}  // namespace platform
