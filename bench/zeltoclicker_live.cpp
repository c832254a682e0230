// Live run of the real stream: loads zeltoclicker_pa.so from this program's folder, clicks on
// the default output for a while and compares the beat events' arrival with the tempo.
// With --idle 1 it measures this process's CPU time instead: with no output opened, with the
// output open while stopped, and while clicking, --seconds each.
//
//   zeltoclicker_live --bpm B --division D --seconds S [--idle 1]

#include "zeltoclicker_pa_api.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Arrivals
{
    std::vector<std::int64_t> nanoseconds;  // sized before the stream starts: no allocation on the audio thread
    std::atomic<std::size_t> count{0};
    static void beat(void *self, int, int)
    {
        auto *a = static_cast<Arrivals *>(self);
        const std::size_t at = a->count.load(std::memory_order_relaxed);
        if (at >= a->nanoseconds.size())
            return;
        a->nanoseconds[at] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
        a->count.store(at + 1, std::memory_order_release);
    }
};

std::string programFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string folder(path);
    return folder.substr(0, folder.rfind('/'));
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Share of one core this process used over `seconds` of wall time.
double cpuShare(long seconds)
{
    const double before = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (cpuSeconds() - before) / wall;
}

}  // namespace

int main(int argc, char **argv)
{
    long bpm = 140, division = 4, seconds = 60, idle = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (!std::strcmp(argv[i], "--bpm"))
            bpm = value;
        else if (!std::strcmp(argv[i], "--division"))
            division = value;
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = value;
        else if (!std::strcmp(argv[i], "--idle"))
            idle = value;
    }
    if (bpm <= 0 || division <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: zeltoclicker_live --bpm B --division D --seconds S\n");
        return 2;
    }

    const std::string modulePath = programFolder() + "/zeltoclicker_pa.so";
    void *module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    const auto entry = reinterpret_cast<ZeltoclickerPaApiEntry>(dlsym(module, ZELTOCLICKER_PA_API_SYMBOL));
    const ZeltoclickerPaApi *api = entry ? entry() : nullptr;
    if (!api || api->version < 1) {  // only the first version's entries are used here
        std::fprintf(stderr, "%s: unexpected library version\n", modulePath.c_str());
        return 1;
    }

    const double periodSeconds = 60.0 / double(bpm) / (double(division) / 4.0);
    Arrivals arrivals;
    arrivals.nanoseconds.resize(std::size_t(double(seconds) / periodSeconds) + 16);

    ZeltoclickerPaEngine *engine = api->create();
    std::vector<float> click(600);
    for (std::size_t i = 0; i < click.size(); ++i)
        click[i] = 0.5f * std::exp(-float(i) / 100.0f) * std::cos(float(i) * 0.13f);
    for (int strength = 1; strength <= 3; ++strength)
        api->assignFloatAudio(engine, strength, click.data(), click.size());
    api->setBPM(engine, bpm);
    api->setDivision(engine, division);
    api->setCallback(engine, &Arrivals::beat, &arrivals);
    if (idle) {
        const double none = cpuShare(seconds);
        api->initializeAudio(engine, 0);
        const double open = cpuShare(seconds);
        api->startMetronome(engine);
        const double clicking = cpuShare(seconds);
        api->stopMetronome(engine);
        api->destroyAudio(engine);
        api->release(engine);
        std::printf("CPU of this process, share of one core over %ld s each:\n", seconds);
        std::printf("  no output opened:        %.4f %%\n", none * 100);
        std::printf("  output open, stopped:    %.4f %%\n", open * 100);
        std::printf("  clicking %ld/%ld:         %.4f %%\n", bpm, division, clicking * 100);
        return 0;
    }
    api->initializeAudio(engine, 1);
    api->startMetronome(engine);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    api->stopMetronome(engine);
    api->destroyAudio(engine);
    api->release(engine);

    const std::size_t n = arrivals.count.load();
    if (n < 3) {
        std::printf("beats heard: %zu (no stream?)\n", n);
        return 1;
    }
    // Arrival times follow the device's buffer schedule; a least-squares line through them gives
    // the period the system clock saw, and the largest distance from that line the jitter.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double t0 = double(arrivals.nanoseconds[0]);
    for (std::size_t k = 0; k < n; ++k) {
        const double y = (double(arrivals.nanoseconds[k]) - t0) / 1e9;
        sx += double(k);
        sy += y;
        sxx += double(k) * double(k);
        sxy += double(k) * y;
    }
    const double slope = (double(n) * sxy - sx * sy) / (double(n) * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / double(n);
    double jitter = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double y = (double(arrivals.nanoseconds[k]) - t0) / 1e9;
        jitter = std::max(jitter, std::fabs(y - (intercept + slope * double(k))));
    }
    std::printf("beats heard: %zu\n", n);
    std::printf("period set: %.6f ms, measured: %.6f ms (%+.1f ppm)\n", periodSeconds * 1e3, slope * 1e3,
                (slope / periodSeconds - 1.0) * 1e6);
    std::printf("largest arrival jitter: %.3f ms\n", jitter * 1e3);
    return 0;
}
