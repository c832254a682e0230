// The floor for the playing program's CPU: the smallest JACK client that plays the same click. The
// engine's render step writes the whole run into memory before the client starts (the offline render),
// and the process callback only copies the next frames out, as a bare player of a file would.
// Usage: play_cpu_reference BPM DIVISION PATTERN SECONDS SOUND_FOLDER   (PATTERN: one digit per beat)
// Runs until the seconds have passed or it is terminated; prints nothing once it plays.

#include "appcode/utils/wav_reader.h"
#include "zeltoclicker_base.h"

#include <jack/jack.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
struct Player
{
    std::vector<float> audio;
    std::size_t position = 0;
    jack_port_t *port = nullptr;
};

int process(jack_nframes_t frames, void *user) noexcept
{
    auto *player = static_cast<Player *>(user);
    auto *out = static_cast<float *>(jack_port_get_buffer(player->port, frames));
    for (jack_nframes_t i = 0; i < frames; ++i) {
        out[i] = player->audio[player->position];
        if (++player->position == player->audio.size())
            player->position = 0;
    }
    return 0;
}

volatile std::sig_atomic_t stop = 0;
void on_signal(int)
{
    stop = 1;
}
}  // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: play_cpu_reference BPM DIVISION PATTERN SECONDS SOUND_FOLDER\n");
        return 2;
    }
    const int bpm = std::atoi(argv[1]), division = std::atoi(argv[2]), seconds = std::atoi(argv[4]);
    const std::string pattern_text = argv[3], folder = argv[5];

    zeltoclicker::ZeltoclickerBase engine;
    const char *files[] = {"click_normal.wav", "click_accent.wav", "click_strong.wav"};
    std::vector<std::vector<float>> sounds;
    for (int strength = 1; strength <= 3; ++strength) {
        try {
            sounds.push_back(read_float32_wav(folder + "/" + files[strength - 1]));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", files[strength - 1], e.what());
            return 1;
        }
        engine.assignFloatAudio(std::uint8_t(strength), sounds.back().data(), sounds.back().size());
    }
    std::vector<std::uint8_t> pattern;
    for (char digit : pattern_text)
        pattern.push_back(std::uint8_t(digit - '0'));
    engine.setClicks(pattern.data(), pattern.size());
    engine.setBPM(std::uint16_t(bpm));
    engine.setDivision(std::uint8_t(division));
    engine.prepareStart();

    Player player;
    player.audio.resize(std::size_t(seconds + 1) * zeltoclicker::ZeltoclickerBase::sampleRate);
    for (std::size_t done = 0; done < player.audio.size(); done += 128)
        engine.render(player.audio.data() + done, std::min<std::size_t>(128, player.audio.size() - done));

    jack_client_t *client = jack_client_open("play_cpu_reference", JackNoStartServer, nullptr);
    if (!client) {
        std::fprintf(stderr, "no JACK server\n");
        return 1;
    }
    player.port = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, &player);
    if (!player.port || jack_activate(client) != 0)
        return 1;
    jack_connect(client, jack_port_name(player.port), "system:playback_1");

    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    std::signal(SIGALRM, on_signal);
    alarm(unsigned(seconds));
    while (!stop)
        pause();  // no wake-ups of its own while it plays
    jack_client_close(client);
    return 0;
}
