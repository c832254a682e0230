#pragma once
// Beat events leave the engine's timing thread through a fixed-size lock-free queue; the GUI thread
// drains it. Nothing here allocates, locks or calls Qt after construction.

#include <array>
#include <atomic>
#include <cstddef>

struct BeatEvent
{
    int count = 0;     // beat number in the bar, from 1
    int strength = 0;  // 0 silent, 1 normal, 2 accent, 3 strong
};

template <typename T, std::size_t N>  // one producer at a time, one consumer (GUI)
class SpscQueue
{
    static_assert((N & (N - 1)) == 0, "N must be a power of two");

public:
    bool try_push(const T &v) noexcept  // full: the caller drops the event and counts it
    {
        const auto head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == N)
            return false;
        slots_[head % N] = v;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    bool try_pop(T &out) noexcept
    {
        const auto tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire))
            return false;
        out = slots_[tail % N];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<T, N> slots_{};
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};  // one cache line each
};

// What an engine hands the GUI thread: its events and how many it had to drop on a full queue.
class BeatQueue
{
public:
    void push(const BeatEvent &event) noexcept
    {
        if (!events_.try_push(event))
            dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    bool pop(BeatEvent &out) noexcept { return events_.try_pop(out); }
    std::size_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    SpscQueue<BeatEvent, 256> events_;
    std::atomic<std::size_t> dropped_{0};
};
static_assert(std::atomic<std::size_t>::is_always_lock_free);
