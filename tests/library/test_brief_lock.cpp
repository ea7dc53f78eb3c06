// Tests of the lock that a folder run's threads share.
#include "BriefLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using tarvex::lib::BriefLock;

namespace {

TEST(BriefLock, TryLockFailsWhileHeldAndSucceedsOnceFree) {
    BriefLock lock;
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock());
    bool otherThreadGotIt = true;
    std::thread([&] { otherThreadGotIt = lock.try_lock(); }).join();
    EXPECT_FALSE(otherThreadGotIt);
    lock.unlock();
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

// Short sections, which waiters spin through, and long ones, past the spin,
// which they sleep through and must be woken from: no increment is lost and
// no waiter is left asleep.
TEST(BriefLock, KeepsThreadsOutOfEachOthersSectionsShortAndLong) {
    struct Case {
        const char* name;
        int rounds;
        std::chrono::microseconds hold;
    };
    for (const Case& c : {Case{"short", 20000, std::chrono::microseconds(0)},
                          Case{"long", 40, std::chrono::microseconds(300)}}) {
        BriefLock lock;
        long counter = 0; // guarded by lock only
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        std::vector<std::thread> threads;
        constexpr int kThreads = 8;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int k = 0; k < c.rounds; ++k) {
                    std::lock_guard<BriefLock> guard(lock);
                    if (inside.fetch_add(1) != 0) {
                        ++overlaps;
                    }
                    ++counter;
                    if (c.hold.count() > 0) {
                        std::this_thread::sleep_for(c.hold);
                    }
                    inside.fetch_sub(1);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(counter, static_cast<long>(kThreads) * c.rounds) << c.name;
        EXPECT_EQ(overlaps.load(), 0) << c.name;
    }
}

} // namespace
