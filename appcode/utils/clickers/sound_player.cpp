/*
 * Click requests from the worker thread go into a queue shared with the output object, while the
 * calls that load sounds, open the output or play one at once go to that object directly. The
 * player and the output also share a set of opening counters. Starting a run remembers the number
 * of its opening, and the state of the run is later read by comparing that number with the
 * counters, so nothing has to wait for the device.
 */
#include "appcode/utils/clickers/sound_player.h"

#include "appcode/log/log.h"
#include "appcode/utils/wav_reader.h"

#include <QFile>

#include <exception>

using Clock = ClickSoundPlayer::Clock;

namespace {

std::unique_ptr<ClickSoundOutput> make_output(std::shared_ptr<ClickSoundOutput::RequestQueue> requests,
                                              std::shared_ptr<ClickSoundOutput::Openings> openings)
{
    const SoundModuleTable *module = program_modules::load<SoundModuleTable>();
    if (!module)
        return nullptr;  // the loader has said why; the player has no output
    return std::unique_ptr<ClickSoundOutput>(module->create(std::move(requests), std::move(openings)));
}

std::vector<float> read_sound(const QString &path, bool *ok = nullptr)
{
    try {
        std::vector<float> samples = read_float32_wav(QFile::encodeName(path).toStdString());
        if (ok)
            *ok = true;
        return samples;
    } catch (const std::exception &e) {
        print_line(QStringLiteral("cannot load click sound %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
    if (ok)
        *ok = false;
    return {};
}

}  // namespace

// The queue and the counters are declared before output_, so both exist when their pointers are
// copied here. Declaring output_ first would hand over members not yet constructed.
AudioSinkPlayer::AudioSinkPlayer() : output_(make_output(requests_, openings_)) {}

AudioSinkPlayer::~AudioSinkPlayer() = default;

void AudioSinkPlayer::load(int strength, const QString &path)
{
    // Checked before the cast below, which would turn a negative strength into a huge slot number.
    if (strength < 1 || strength > 3)
        return;
    // A file that fails to load gives an empty vector, and that is handed over too, so the
    // strength does not keep an earlier sound.
    std::vector<float> samples = read_sound(path);
    if (output_)
        output_->set_sound(std::size_t(strength), std::move(samples));
}

void AudioSinkPlayer::play(int strength, Clock::time_point due)
{
    // The result is ignored: a request the queue does not take is lost, and the worker goes on
    // without waiting.
    requests_->try_push({strength, due});
}

bool AudioSinkPlayer::open_output()
{
    if (!output_ || !output_->open()) {
        debug_print("no audio output, the click sounds stay silent");
        return false;
    }
    return true;
}

QString AudioSinkPlayer::missing_module() const
{
    return module_missing();
}

QString AudioSinkPlayer::module_missing()
{
    return program_modules::load<SoundModuleTable>() ? QString() : QString::fromLatin1(SoundModuleTable::file_name);
}

bool AudioSinkPlayer::has_output() const
{
    return output_ && output_->has_output();
}

void AudioSinkPlayer::set_running(bool running)
{
    if (output_)
        output_->set_running(running, Clock::now());
    // The number is read after the open. If asked then stands at 5, this run is opening 5, and a
    // loss recorded for opening 4 does not count against it. A stop leaves the number as it was.
    if (running)
        run_opening_ = open_output() ? openings_->asked.load() : 0;
}

ClickEngine::Output AudioSinkPlayer::output_state() const
{
    // Zero stands for no opening, so it is answered before any comparison with the counters.
    if (run_opening_ == 0)
        return ClickEngine::Output::none;
    if (openings_->lost.load() == run_opening_)
        return ClickEngine::Output::lost;
    if (openings_->failed.load() == run_opening_)
        return ClickEngine::Output::none;
    return ClickEngine::Output::playing;
}

void AudioSinkPlayer::play_once(int strength)
{
    // The range test comes first, so a bad strength does not open the output.
    if (strength < 1 || strength > 3 || !open_output())
        return;
    output_->play_now(std::size_t(strength));
}

void AudioSinkPlayer::play_file(const QString &path)
{
    // An empty vector alone cannot tell a failed read from a file without samples, hence the
    // separate flag.
    bool read = false;
    std::vector<float> samples = read_sound(path, &read);
    if (!read || !open_output())
        return;
    output_->set_sound(ClickSoundOutput::once_slot, std::move(samples));
    output_->play_now(ClickSoundOutput::once_slot);
}

bool AudioSinkPlayer::waiting_for_output() const
{
    // With 3 openings asked and 2 answered the output is still awaited; at 3 and 3 it is not.
    return openings_->answered.load() < openings_->asked.load();
}

std::shared_ptr<ClickSoundPlayer> make_qt_click_sound_player()
{
    return std::make_shared<AudioSinkPlayer>();
}
