// Launches each start-up probe many times and reports the time from launch to the first frame and
// the peak resident memory, for the program and for a bare Qt Quick window.
// Usage: bench_startup [runs] [other program probe...]   (run from anywhere; the probes lie beside this
// program). Other probes, say the program's probe from an earlier build with its res/ beside it, take
// their turns in the same run, so a before and an after meet the same load.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

struct Sample
{
    double first_frame_ms = -1;
    double peak_rss_mb = -1;         // whole run, from the kernel's accounting of the child
    double first_frame_rss_mb = -1;  // the peak so far when the first frame was shown
};

bool run_once(const std::string &probe, Sample &sample)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const long long t0 = monotonic_ns();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);  // shown only when a run fails
        close(out[0]);
        close(out[1]);
        setenv("BENCH_STARTUP_T0_NS", std::to_string(t0).c_str(), 1);
        execl(probe.c_str(), probe.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto at = text.find("BENCH first_frame_ns=");
    if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: no first frame reported (status %d)\n%s", probe.c_str(), status, text.c_str());
        return false;
    }
    sample.first_frame_ms = std::atoll(text.c_str() + at + std::strlen("BENCH first_frame_ns=")) / 1e6;
    sample.peak_rss_mb = usage.ru_maxrss / 1024.0;
    if (const auto rss = text.find("peak_rss_kb=", at); rss != std::string::npos)
        sample.first_frame_rss_mb = std::atoll(text.c_str() + rss + std::strlen("peak_rss_kb=")) / 1024.0;
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::string here(argv[0]);
    here = here.substr(0, here.find_last_of('/') + 1);
    if (here.empty())
        here = "./";

    // Offscreen unless the caller chose a platform; a scratch per-user folder, so no real data is touched.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char config[] = "/tmp/bench_startup_XXXXXX";
    if (!mkdtemp(config))
        return 1;
    setenv("XDG_CONFIG_HOME", config, 1);

    std::printf("%d runs each, interleaved, QT_QPA_PLATFORM=%s\n", runs, std::getenv("QT_QPA_PLATFORM"));
    // The probes take turns, so a change in the machine's load reaches all alike.
    std::vector<std::string> names = {here + "bench_startup_bare", here + "bench_startup_zeltamar"};
    for (int i = 2; i < argc; ++i)
        names.emplace_back(argv[i]);
    const size_t count = names.size();
    std::vector<std::vector<double>> times(count), memory(count), first_memory(count);
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        for (size_t p = 0; p < count; ++p) {
            Sample sample;
            if (!run_once(names[p], sample)) {
                ++failures;
                continue;
            }
            times[p].push_back(sample.first_frame_ms);
            memory[p].push_back(sample.peak_rss_mb);
            first_memory[p].push_back(sample.first_frame_rss_mb);
        }
    }
    // Two peaks: the run's (the output's device probe comes just after the first frame) and the
    // one the first frame was shown with, the start-up's own.
    std::printf("%-24s %10s %10s %10s %10s %10s %10s %10s %10s\n", "probe", "min ms", "median ms", "max ms", "peak MB",
                "1st fr MB", "time/bare", "peak/bare", "1st/bare");
    for (size_t p = 0; p < count; ++p) {
        if (times[p].empty())
            continue;
        std::printf("%-24s %10.1f %10.1f %10.1f %10.1f %10.1f", names[p].substr(names[p].find_last_of('/') + 1).c_str(),
                    *std::min_element(times[p].begin(), times[p].end()), median(times[p]),
                    *std::max_element(times[p].begin(), times[p].end()), median(memory[p]), median(first_memory[p]));
        if (p > 0 && !times[0].empty())
            std::printf(" %10.2f %10.2f %10.2f", median(times[p]) / median(times[0]), median(memory[p]) / median(memory[0]),
                        median(first_memory[p]) / median(first_memory[0]));
        std::printf("\n");
        if (p > 1)
            std::printf("%24s (%s)\n", "", names[p].c_str());
    }
    const std::string cleanup = std::string("rm -rf '") + config + "'";
    [[maybe_unused]] const int rc = std::system(cleanup.c_str());
    return failures ? 1 : 0;
}
