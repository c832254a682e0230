#pragma once
// What the MIDI input process and the module that starts it say to each other, one packet a
// message over a local sequenced-packet socket (descriptor 3 in the process). Both ends are built
// from this tree together, so the layout is plain and native; fields are copied, never cast in place.
//
// Program to process: list ports, open port n. Closing the socket ends the process.
// Process to program: ready (or the library's error, after which it ends), a listing, the answer
// to an open, and batches of messages as they arrive.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace midi_wire {

inline constexpr int process_socket = 3;
inline constexpr const char *process_file = "zeltamar_midi_input";

enum class Kind : std::uint32_t {
    list = 1,      // id
    open = 2,      // id, port index
    ready = 10,    // ok, error text
    listed = 11,   // id, ok, then names (or the error text)
    opened = 12,   // id, ok, error text
    messages = 13  // records until the packet's end
};

// A message of up to this many bytes crosses; the input ignores system exclusive, so a longer one
// does not come.
inline constexpr std::size_t max_message = 16;

// One message in a batch: arrival in nanoseconds of the steady clock, the library's delta time,
// the size, then the bytes.
inline constexpr std::size_t record_head = sizeof(std::int64_t) + sizeof(double) + 1;

// A packet as it is written: appends copy plain values.
class Writer
{
public:
    explicit Writer(Kind kind) { put(static_cast<std::uint32_t>(kind)); }
    template <typename T>
    void put(const T &value)
    {
        put_bytes(&value, sizeof(T));
    }
    void put_text(const std::string &text)
    {
        put(static_cast<std::uint32_t>(text.size()));
        put_bytes(text.data(), text.size());
    }
    void put_bytes(const void *data, std::size_t size)
    {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + size);
        if (size)
            std::memcpy(bytes_.data() + at, data, size);
    }
    const std::vector<char> &bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<char> bytes_;
};

// A packet as it is read: every read fails (none) past the packet's end.
class Reader
{
public:
    Reader(const char *data, std::size_t size) : at_(data), end_(data + size) {}
    template <typename T>
    std::optional<T> get()
    {
        if (std::size_t(end_ - at_) < sizeof(T))
            return std::nullopt;
        T value;
        std::memcpy(&value, at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    std::optional<std::string> get_text()
    {
        const std::optional<std::uint32_t> size = get<std::uint32_t>();
        if (!size || std::size_t(end_ - at_) < *size)
            return std::nullopt;
        std::string text(at_, *size);
        at_ += *size;
        return text;
    }
    const char *take(std::size_t size)
    {
        if (std::size_t(end_ - at_) < size)
            return nullptr;
        const char *from = at_;
        at_ += size;
        return from;
    }
    bool done() const { return at_ == end_; }

private:
    const char *at_;
    const char *end_;
};

}  // namespace midi_wire
