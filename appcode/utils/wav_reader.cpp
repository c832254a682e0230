#include "appcode/utils/wav_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

namespace {

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4);

using FourCC = std::array<char, 4>;

class ByteReader
{
public:
    explicit ByteReader(const std::string &filename) : file_(filename, std::ios::binary)
    {
        if (!file_)
            throw std::system_error(errno ? errno : ENOENT, std::generic_category(), filename);
        file_.seekg(0, std::ios::end);
        const std::streamoff end = file_.tellg();
        if (end < 0)
            throw std::system_error(EIO, std::generic_category(), filename);
        size_ = static_cast<std::uint64_t>(end);
        file_.seekg(0);
    }

    std::uint64_t remaining() const { return size_ - position_; }

    // Up to `count` bytes: fewer at the end of the file.
    std::size_t read(char *into, std::size_t count)
    {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining()));
        if (n > 0 && !file_.read(into, static_cast<std::streamsize>(n)))
            throw std::system_error(EIO, std::generic_category(), "reading the wave file");
        position_ += n;
        return n;
    }

    // Skipping past the end stops at the end.
    void skip(std::uint64_t count)
    {
        position_ += std::min(count, remaining());
        file_.seekg(static_cast<std::streamoff>(position_));
    }

private:
    std::ifstream file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

bool is(const FourCC &id, const char (&text)[5])
{
    return std::memcmp(id.data(), text, 4) == 0;
}

std::uint32_t little32(const unsigned char *b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

std::uint32_t readSize(ByteReader &in)
{
    unsigned char bytes[4];
    if (in.read(reinterpret_cast<char *>(bytes), 4) != 4)
        throw WavDecodeError("wave file ends inside a chunk size");
    return little32(bytes);
}

}  // namespace

std::vector<float> read_float32_wav(const std::string &filename)
{
    ByteReader in(filename);

    FourCC id{};
    // These messages stand as they are: the rest of the program shows them as they come.
    if (in.read(id.data(), 4) != 4 || !is(id, "RIFF"))
        throw WavFormatError("To nie jest plik WAV!");
    char riffSize[4];
    in.read(riffSize, 4);  // ignored: the chunks run to the physical end of the file
    if (in.read(id.data(), 4) != 4 || !is(id, "WAVE"))
        throw WavFormatError("Plik nie jest w formacie WAVE!");

    bool seenFormat = false;
    bool seenData = false;
    std::vector<char> sampleBytes;
    for (;;) {
        const std::size_t idLength = in.read(id.data(), 4);
        if (idLength == 0)
            break;
        if (idLength < 4)
            throw WavDecodeError("wave file ends inside a chunk identifier");
        const std::uint32_t size = readSize(in);

        if (is(id, "fmt ")) {
            seenFormat = true;
            unsigned char fields[16];
            if (in.read(reinterpret_cast<char *>(fields), 16) != 16)
                throw WavDecodeError("wave file ends inside the format chunk");
            const unsigned formatTag = unsigned(fields[0]) | unsigned(fields[1]) << 8;
            if (formatTag != 3)  // IEEE float; integer and extensible files are refused alike
                throw WavFormatError("File is not float32!");
            // A chunk declared shorter than its 16 fields leaves nothing readable after it.
            in.skip(size >= 16 ? std::uint64_t(size) - 16 : in.remaining());
        } else if (is(id, "data")) {
            seenData = true;
            // Never trust the declared size for memory: at most what the file still holds.
            const std::uint64_t available = std::min<std::uint64_t>(size, in.remaining());
            sampleBytes.resize(static_cast<std::size_t>(available));
            in.read(sampleBytes.data(), sampleBytes.size());
        } else {
            in.skip(size);  // fact, LIST and every other chunk
        }
        // An odd-sized body is followed by one pad byte: "RIFF" aligns every chunk to two bytes.
        if (size % 2 != 0)
            in.skip(1);
    }

    if (!seenFormat || !seenData)
        throw WavFormatError("Broken wave file");
    if (sampleBytes.size() % 4 != 0)
        throw WavDecodeError("wave data is not a whole number of 32-bit samples");

    std::vector<float> samples(sampleBytes.size() / 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto bits = little32(reinterpret_cast<const unsigned char *>(sampleBytes.data()) + 4 * i);
        samples[i] = std::bit_cast<float>(bits);
    }
    return samples;
}
