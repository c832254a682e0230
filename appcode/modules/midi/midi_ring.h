#pragma once
// The MIDI library's input callback hands each message to an ordinary thread through this: a fixed
// ring of fixed slots, one writer (the callback) and one reader, no lock and no allocation on
// either side. A message that finds the ring full is counted and dropped.

#include "appcode/modules/midi/midi_wire.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace midi_ring {

struct Slot
{
    std::int64_t received_ns = 0;  // steady clock
    double delta = 0;
    std::uint8_t size = 0;
    std::array<std::uint8_t, midi_wire::max_message> bytes{};
};

template <std::size_t Capacity>
class Ring
{
    static_assert((Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    // Writer only. False (and counted) when the ring is full or the message too long.
    bool push(const std::uint8_t *bytes, std::size_t size, double delta, std::int64_t received_ns) noexcept
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (size > midi_wire::max_message || head - tail_.load(std::memory_order_acquire) >= Capacity) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        Slot &slot = slots_[head & (Capacity - 1)];
        slot.received_ns = received_ns;
        slot.delta = delta;
        slot.size = static_cast<std::uint8_t>(size);
        for (std::size_t i = 0; i < size; ++i)
            slot.bytes[i] = bytes[i];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Reader only: the oldest message, or null; release() it when done with it.
    const Slot *front() const noexcept
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire))
            return nullptr;
        return &slots_[tail & (Capacity - 1)];
    }
    void release() noexcept { tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    std::size_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    std::array<Slot, Capacity> slots_{};
    alignas(64) std::atomic<std::size_t> head_{0};  // written by the writer
    alignas(64) std::atomic<std::size_t> tail_{0};  // written by the reader
    std::atomic<std::size_t> dropped_{0};
};

}  // namespace midi_ring
