#pragma once
// Owning handles for GLib and WebKit objects: one deleter per kind, no scattered unrefs.

#include <memory>
#include <utility>

#include <glib-object.h>

namespace platform {

// Holds one reference to a GObject. adopt() takes a reference the caller already owns
// (a "transfer full" return); retain() adds a reference of its own.
template<typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr retain(T* object)
    {
        if (object)
            g_object_ref(object);
        return GObjectPtr(object);
    }
    GObjectPtr(const GObjectPtr& other) : object_(other.object_)
    {
        if (object_)
            g_object_ref(object_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectPtr()
    {
        if (object_)
            g_object_unref(object_);
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    T* release() { return std::exchange(object_, nullptr); }

private:
    explicit GObjectPtr(T* object) : object_(object) {}
    T* object_ = nullptr;
};

// Gives one reference back on the main thread, whichever thread lets it go: the engine's
// objects must be finalized where they live. On the main thread, at once; elsewhere (or on
// the main thread outside the loop), at the loop's next turn.
inline void unref_on_main_thread(gpointer object)
{
    GMainContext* main = g_main_context_default();
    if (g_main_context_is_owner(main)) {
        g_object_unref(object);
        return;
    }
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer held) -> gboolean {
            g_object_unref(held);
            return G_SOURCE_REMOVE;
        },
        object, nullptr);
    g_source_attach(source, main);
    g_source_unref(source);
}

// A GObjectPtr for objects that travel to worker and transfer threads (an answer's message,
// held by the call it answers): copies may be made and dropped on any thread, but each
// reference is given back on the main thread, so the last one never ends there elsewhere.
template<typename T>
class MainThreadPtr {
public:
    MainThreadPtr() = default;
    static MainThreadPtr retain(T* object)
    {
        if (object)
            g_object_ref(object);
        return MainThreadPtr(object);
    }
    MainThreadPtr(const MainThreadPtr& other) : object_(other.object_)
    {
        if (object_)
            g_object_ref(object_);
    }
    MainThreadPtr(MainThreadPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    MainThreadPtr& operator=(MainThreadPtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~MainThreadPtr()
    {
        if (object_)
            unref_on_main_thread(object_);
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    explicit MainThreadPtr(T* object) : object_(object) {}
    T* object_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};
struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GStrvDeleter {
    void operator()(char** strings) const { g_strfreev(strings); }
};
struct GBytesDeleter {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

using GCharPtr = std::unique_ptr<char, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GStrvPtr = std::unique_ptr<char*, GStrvDeleter>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

// For out-parameters: `GError* raw = nullptr; call(&raw); GErrorPtr error{raw};`

}  // namespace platform
