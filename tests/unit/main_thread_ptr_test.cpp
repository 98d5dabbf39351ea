// An object that travels to a worker thread with a call is finalized on the main thread,
// whichever thread lets it go last.

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/gobject_ptr.h"

namespace {

using platform::MainThreadPtr;

struct Finalized {
    std::optional<std::thread::id> on;
};

// The main thread as the program runs it: the owner of the default main context.
class MainThreadPtrTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
    void TearDown() override { g_main_context_release(g_main_context_default()); }

    static MainThreadPtr<GObject> watched(Finalized& finalized)
    {
        auto* object = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));
        g_object_weak_ref(
            object, [](gpointer data, GObject*) { static_cast<Finalized*>(data)->on = std::this_thread::get_id(); },
            &finalized);
        auto held = MainThreadPtr<GObject>::retain(object);
        g_object_unref(object);
        return held;
    }

    static void turn_loop_until(const Finalized& finalized)
    {
        for (int turn = 0; turn < 1000 && !finalized.on; ++turn)
            g_main_context_iteration(nullptr, FALSE);
    }
};

TEST_F(MainThreadPtrTest, TheLastReferenceDroppedOnAWorkerIsGivenBackOnTheMainThread)
{
    for (const bool main_keeps_a_copy : {false, true}) {
        Finalized finalized;
        auto held = watched(finalized);
        MainThreadPtr<GObject> kept;
        if (main_keeps_a_copy)
            kept = held;
        std::thread worker([carried = std::move(held)] { (void)carried.get(); });
        worker.join();
        kept = {};
        EXPECT_FALSE(finalized.on.has_value()) << "finalized before the main loop turned";
        turn_loop_until(finalized);
        EXPECT_EQ(finalized.on, std::this_thread::get_id()) << "main thread keeps a copy: " << main_keeps_a_copy;
    }
}

TEST_F(MainThreadPtrTest, OnTheMainThreadTheReferenceGoesAtOnce)
{
    Finalized finalized;
    {
        auto held = watched(finalized);
        auto copy = held;
    }
    EXPECT_EQ(finalized.on, std::this_thread::get_id());
}

}  // namespace
