// A lock for sections of a few microseconds that many threads enter often.
#pragma once

#include <atomic>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tarvex::lib {

/// A mutex whose waiters spin for a short while before they sleep. A folder
/// run's threads take their shared lock once per file and hold it for a few
/// microseconds; a thread that sleeps on it instead and is woken again loses
/// far more than that, on a virtual machine often a good part of a
/// millisecond, since its processor is halted meanwhile. Meets the standard's
/// Lockable requirements, for std::lock_guard and std::unique_lock.
class BriefLock {
  public:
    BriefLock() = default;
    BriefLock(const BriefLock&) = delete;
    BriefLock& operator=(const BriefLock&) = delete;

    void lock() noexcept {
        if (try_lock()) {
            return;
        }
        // Spin on a plain load, so that the waiters do not take the line
        // from the holder, and look at the clock only now and then.
        const auto until = std::chrono::steady_clock::now() + kSpinFor;
        for (unsigned spins = 1;; ++spins) {
            if (state_.load(std::memory_order_relaxed) == kFree && try_lock()) {
                return;
            }
            relax();
            if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until) {
                break;
            }
        }
        // Taken as "waited for", so that its unlock wakes a sleeper; the
        // one who takes it this way may wake one for nothing, which is harmless.
        while (state_.exchange(kWaitedFor, std::memory_order_acquire) != kFree) {
            state_.wait(kWaitedFor, std::memory_order_relaxed);
        }
    }

    bool try_lock() noexcept {
        int expected = kFree;
        return state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }

    void unlock() noexcept {
        if (state_.exchange(kFree, std::memory_order_release) == kWaitedFor) {
            state_.notify_one();
        }
    }

  private:
    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    static constexpr int kWaitedFor = 2; // held, and a thread may sleep on it
    /// Longer than the sections it guards take, far shorter than a sleep.
    static constexpr std::chrono::microseconds kSpinFor{20};

    static void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    std::atomic<int> state_{kFree};
};

} // namespace tarvex::lib
