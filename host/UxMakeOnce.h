#pragma once

#include <atomic>
#include <memory>

/// The object of a slot that a const getter fills on its first call, from any
/// thread: make() runs only while the slot is empty, the first object
/// published wins, and every caller gets that one (a loser's object is
/// deleted). The slot's owner deletes the object with itself.
template <class T, class Make> T* uxMakeOnce(std::atomic<T*>& slot, Make&& make) {
    T* current = slot.load(std::memory_order_acquire);
    if (current != nullptr)
        return current;
    std::unique_ptr<T> fresh = make();
    if (slot.compare_exchange_strong(current, fresh.get(), std::memory_order_acq_rel))
        return fresh.release();
    return current; // another thread's, published meanwhile
}
