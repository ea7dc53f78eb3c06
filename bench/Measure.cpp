/*
 * Counts heap use by replacing the global operator new and delete, and supplies the plain field
 * reader and the median that timings are compared with. The replaced forms of new pass their
 * blocks through allocated and those of delete through release, which touch the shared atomic
 * counters only while counting is set. A HeapPeak zeroes the counters and sets that flag, and its
 * destructor clears it. The state is global, so a second live HeapPeak would wipe the first one's
 * figures.
 */
#include "Measure.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string_view>

namespace tarvex::bench {

std::size_t readFloor(const std::vector<std::string>& files) {
    std::size_t count = 0;
    std::string line;
    // The views point into line, so they hold only until the next getline; the vector is reused to
    // keep its capacity.
    std::vector<std::string_view> fields;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        while (std::getline(in, line)) {
            fields.clear();
            std::size_t k = 0;
            while (k < line.size()) {
                while (k < line.size() && (line[k] == ' ' || line[k] == '\t' || line[k] == '\r'))
                    ++k;
                const std::size_t first = k;
                while (k < line.size() && line[k] != ' ' && line[k] != '\t' && line[k] != '\r')
                    ++k;
                // Trailing blanks leave k equal to first, so "A 1\r" gives two fields and no empty
                // third.
                if (k > first)
                    fields.emplace_back(line.data() + first, k - first);
            }
            count += fields.size();
        }
    }
    benchmark::DoNotOptimize(count);
    return count;
}

double median(std::vector<double>& samples) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    // For 1, 2, 4, 9 the middle pair is at indexes 1 and 2, giving 3.
    return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

namespace {

std::atomic<bool> counting{false};
std::atomic<std::int64_t> inUse{0};
std::atomic<std::int64_t> mostInUse{0};

void* allocated(void* p) {
    if (p == nullptr)
        throw std::bad_alloc();
    if (counting.load(std::memory_order_relaxed)) {
        // The usable size can exceed the request; release reads the same figure, so a block's
        // addition and subtraction cancel.
        const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
        const std::int64_t now = inUse.fetch_add(size, std::memory_order_relaxed) + size;
        std::int64_t most = mostInUse.load(std::memory_order_relaxed);
        // A failed exchange reloads most, so the loop ends once now is stored or another thread
        // has recorded at least as much.
        while (now > most &&
               !mostInUse.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
        }
    }
    return p;
}

void release(void* p) noexcept {
    // The size must be read before free. Blocks older than the HeapPeak are subtracted too, so
    // inUse can fall below zero.
    if (p != nullptr && counting.load(std::memory_order_relaxed))
        inUse.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)),
                        std::memory_order_relaxed);
    std::free(p);
}

} // namespace

HeapPeak::HeapPeak() {
    inUse = 0;
    mostInUse = 0;
    counting = true;
}

HeapPeak::~HeapPeak() {
    counting = false;
}

std::int64_t HeapPeak::peak() const {
    return mostInUse.load();
}

} // namespace tarvex::bench

// The program's allocations, counted for HeapPeak.
void* operator new(std::size_t size) {
    // malloc(0) may return null, which allocated would take for exhaustion.
    return tarvex::bench::allocated(std::malloc(size ? size : 1));
}
void* operator new[](std::size_t size) {
    return tarvex::bench::allocated(std::malloc(size ? size : 1));
}
void* operator new(std::size_t size, std::align_val_t align) {
    // Rounds size up to a multiple of the power-of-two alignment: 100 at 64 becomes 163 & ~63 =
    // 128.
    return tarvex::bench::allocated(std::aligned_alloc(
        static_cast<std::size_t>(align),
        (size + static_cast<std::size_t>(align) - 1) & ~(static_cast<std::size_t>(align) - 1)));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    tarvex::bench::release(p);
}
void operator delete[](void* p) noexcept {
    tarvex::bench::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    tarvex::bench::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    tarvex::bench::release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    tarvex::bench::release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    tarvex::bench::release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    tarvex::bench::release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    tarvex::bench::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    tarvex::bench::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    tarvex::bench::release(p);
}
