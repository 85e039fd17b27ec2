// The library's hook tables, the engine's implementations behind them, and the library's
// mutex and thread objects.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/audio/library/qjal_hooks.h"
#include "tests/audio/audio_test_support.h"

namespace {

class QjalHooksTest : public audio_test::AudioTest {};

int g_lock_calls = 0;
void* fake_create() { return &g_lock_calls; }
void fake_destroy(void*) {}
bool fake_lock(void*)
{
    ++g_lock_calls;
    return true;
}
void fake_unlock(void*) {}

TEST_F(QjalHooksTest, ASetterRefusesATableWithANullEntryAndKeepsTheOldOne)
{
    const QJAL_MutexFunctions installed = QJAL_Mutexes();
    QJAL_MutexFunctions broken{fake_create, fake_destroy, fake_lock, nullptr};
    EXPECT_EQ(QJAL_SetMutexFunctions(&broken), 1);
    EXPECT_EQ(QJAL_SetMutexFunctions(nullptr), 1);
    EXPECT_EQ(QJAL_Mutexes().create, installed.create);
    EXPECT_EQ(QJAL_Mutexes().unlock, installed.unlock);
    QJAL_AllocatorFunctions no_free{QJAL_Allocator().alloc, QJAL_Allocator().aligned_alloc, nullptr};
    EXPECT_EQ(QJAL_SetAllocatorFunctions(&no_free), 1);
    EXPECT_NE(QJAL_Allocator().free, nullptr);
    // A complete table is taken.
    QJAL_MutexFunctions fake{fake_create, fake_destroy, fake_lock, fake_unlock};
    EXPECT_EQ(QJAL_SetMutexFunctions(&fake), 0);
    {
        QJALMutex m;
        QJALLock hold(m);
    }
    EXPECT_EQ(g_lock_calls, 1);
    EXPECT_EQ(QJAL_SetMutexFunctions(&installed), 0);
}

TEST_F(QjalHooksTest, EngineAllocatorClearsAndRefusesZero)
{
    EXPECT_EQ(QJAL_Allocator().alloc(0), nullptr);
    EXPECT_EQ(QJAL_Allocator().aligned_alloc(16, 0), nullptr);
    auto* block = static_cast<uint8_t*>(QJAL_Allocator().alloc(64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0) << i;
    QJAL_Free(block);
    void* aligned = QJAL_Allocator().aligned_alloc(64, 100);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    QJAL_Free(aligned);
}

TEST_F(QjalHooksTest, EngineMutexIsRecursive)
{
    QJALMutex m;
    std::atomic<bool> other_got_it{false};
    m.lock();
    m.lock();  // the holder locks again
    std::thread other([&] {
        m.lock();
        other_got_it = true;
        m.unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(other_got_it);
    m.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(other_got_it) << "still held once";
    m.unlock();
    other.join();
    EXPECT_TRUE(other_got_it);
}

struct Poller {
    QJALThread thread;
    std::atomic<int> polls{0};
    static uint64_t main(void* arg)
    {
        auto* self = static_cast<Poller*>(arg);
        void* handle = self->thread.handle();
        while (!QJALThread::should_stop(handle)) {
            ++self->polls;
            QJALThread::sleep(2);
        }
        return 7;
    }
};

TEST_F(QjalHooksTest, ThreadsStopWhenJoined)
{
    QJALThread empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(empty.should_stop());
    empty.join();  // nothing to do
    Poller p;
    ASSERT_TRUE(p.thread.start(&Poller::main, &p));
    EXPECT_FALSE(p.thread.start(&Poller::main, &p)) << "an object holds one thread";
    while (p.polls.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    p.thread.join();
    EXPECT_TRUE(p.thread.empty());
    int after = p.polls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(p.polls.load(), after) << "the body has returned";
    p.thread.join();  // joined already: nothing
}

TEST_F(QjalHooksTest, TestClockStandsInForTheSteadyClock)
{
    audio_test::SetNow(42);
    EXPECT_EQ(QJAL_NowNs(), 42);
    QJAL_SetTestClock(nullptr);
    int64_t a = QJAL_NowNs();
    int64_t b = QJAL_NowNs();
    EXPECT_GT(a, 42);
    EXPECT_GE(b, a);
}

}  // namespace
