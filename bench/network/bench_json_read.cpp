// Reading a backups list (an object keyed by backup name) of 10,000 and 100,000 entries: the
// ordered reader against ordered_json's own parser and the unordered json parser.
//   bench_json_read [entries...]      default: 10000 100000

#include "appcode/json/ordered_json_reader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The running number is part of each key, so no two keys are equal and the parsed member count
// must come out as `entries`; zero or fewer gives "{}".
std::string backups_list(int entries)
{
    std::string text = "{";
    for (int i = 0; i < entries; ++i) {
        if (i)
            text += ", ";
        char entry[160];
        // Entry 61 is named "Backup 61 2026-12-06 10:01:01"; the unsigned product wraps modulo
        // 2^32, so it fits the eight hex digits.
        std::snprintf(entry, sizeof entry, "\"Backup %d 2026-12-%02d 10:%02d:%02d\": \"%08x-1d2c-4b3a-8f00-%012d\"", i,
                      1 + i % 28, i % 60, (i / 60) % 60, unsigned(i) * 2654435761u, i);
        text += entry;
    }
    return text + "}";
}

// The count leaves through `members` so the caller can check it; the parsed temporaries die inside
// `read`, so freeing them is timed too.
template <class Read>
double seconds(Read read, std::size_t &members)
{
    const auto start = std::chrono::steady_clock::now();
    members = read();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes;
    // Text that is not a number becomes 0 and times an empty object.
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000};
    std::printf("%10s %10s %14s %14s %14s\n", "entries", "bytes", "ordered_json", "reader", "plain json");
    for (const int entries : sizes) {
        const std::string text = backups_list(entries);
        std::size_t a = 0, b = 0, c = 0;
        const double old_way = seconds([&] { return nlohmann::ordered_json::parse(text).size(); }, a);
        const double reader = seconds([&] { return ordered_json_reader::read(text)->size(); }, b);
        const double plain = seconds([&] { return nlohmann::json::parse(text).size(); }, c);
        // A reader that drops or doubles a member ends the run before its row is printed.
        if (a != std::size_t(entries) || b != a || c != a)
            return 1;
        std::printf("%10d %10zu %12.3f s %12.3f s %12.3f s\n", entries, text.size(), old_way, reader, plain);
    }
    return 0;
}
