// libFuzzer target for the click sound reader: any bytes must give samples or one of its
// errors, never a crash, a hang or an allocation beyond the file.

#include "appcode/utils/wav_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string path = "/dev/shm/wav_reader_fuzz." + std::to_string(getpid()) + ".wav";
    static const bool removed_at_exit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removed_at_exit;
    if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        const auto samples = read_float32_wav(path);
        if (samples.size() * 4 > size)
            __builtin_trap();  // more samples than the file has bytes
    } catch (const WavFormatError &) {
    } catch (const WavDecodeError &) {
    }
    return 0;
}
