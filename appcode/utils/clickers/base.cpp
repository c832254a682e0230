/*
 * Drives a native click engine through the function table of a library loaded at run time.
 * ZeltoClicker::create() picks a table row and sets up the one object of that kind, whose
 * NativeModule loads the library. The engine is built at once or, when the output is to open
 * later, by open_output() or the first start(). While it plays, the engine's callback pushes beats
 * into a queue that is registered with BeatPump. ClickerAudio is null whenever there is no engine,
 * and the calls that need one then do nothing.
 */
#include "appcode/utils/clickers/base.h"

#include "appcode/const.h"

#include "appcode/log/log.h"
#include "appcode/playing/beat_pump.h"
#include "appcode/utils/wav_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <array>
#include <exception>
#include <optional>
#include <stdexcept>

// ---- the native library ------------------------------------------------------------------------

NativeModule::NativeModule(const char *library_name, const char *entry_symbol, const char *notice_line)
    : library_name_(library_name), entry_symbol_(entry_symbol), notice_line_(notice_line)
{
}

const ZeltoclickerPaApi *NativeModule::api(const QString &folder)
{
    if (attempted_)
        return api_;
    // Set before trying, so a failed load is not repeated and its notice is printed once. Later
    // calls get the first outcome, whatever folder they name.
    attempted_ = true;

    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    // QLibrary adds the platform's prefix and suffix itself, so "zeltoclicker_pa" finds
    // libzeltoclicker_pa.so on Linux.
    auto library = std::make_unique<QLibrary>(QDir(dir).absoluteFilePath(QString::fromLatin1(library_name_)));
    QString error;
    if (!library->load()) {
        error = library->errorString();
    } else if (auto entry = reinterpret_cast<ZeltoclickerPaApiEntry>(library->resolve(entry_symbol_)); !entry) {
        error = library->errorString();
    } else if (const ZeltoclickerPaApi *table = entry();
               !table || table->version < ZELTOCLICKER_PA_API_VERSION || table->struct_size < sizeof(ZeltoclickerPaApi)) {
        // A null table ends here as well. A newer or larger table is accepted; an older or smaller
        // one could lack functions that are called here.
        error = QStringLiteral("%1: unsupported interface version").arg(library->fileName());
    } else {
        api_ = table;
        library_ = std::move(library);
        return api_;
    }
    const QString rule(52, QLatin1Char('='));
    print_line(rule);
    print_line(QString::fromLatin1(notice_line_));
    print_line(rule);
    print_line(error);
    return nullptr;
}

// ---- the wrapper ---------------------------------------------------------------------------------

ZeltoClickerBase::ZeltoClickerBase(const QString &name) : name_(name) {}

ZeltoClickerBase::~ZeltoClickerBase()
{
    release_backend();  // a stream must not outlive the object that feeds it
    report("  DESTROYED");
}

void ZeltoClickerBase::report(const char *suffix) const
{
    debug_print(name_ + QString::fromLatin1(suffix));
}

void ZeltoClickerBase::initialize(const ClickEngineSetup &setup)
{
    report(" ON");
    release_backend();  // the live object set up again: its old engine goes first, stream and all
    if (setup.open_output_later) {
        // The library pulls in the audio system's libraries, which the window's first frame does
        // not need: loaded with the output.
        load_pending_ = true;
        pending_sample_name_ = setup.sample_name;
        output_debug_ = setup.debug;
        return;
    }
    // Loading comes first because the sounds are handed to the engine it creates.
    _load_backend(setup.debug, false);
    _pass_audiofiles_to_backend(setup.sample_name);
}

// Reports failures in the log instead of throwing. When the library or the engine cannot be had,
// ClickerAudio stays null and the metronome is silent.
void ZeltoClickerBase::_load_backend(bool debug, bool open_output_later)
{
    try {
        api_ = clicker_class();
        if (!api_)
            throw std::runtime_error("no native engine class");
        ClickerAudio = api_->create();
        if (!ClickerAudio)
            throw std::runtime_error("the native engine could not be created");
        // Its debug lines join the log's queue: written with the engine's own stream they would
        // hold the window while nobody reads standard output.
        api_->setDebugSink(ClickerAudio, &ZeltoClickerBase::engine_debug_line, nullptr);
        if (open_output_later) {
            // Only noted here; open_output() opens it once the sounds are in.
            output_pending_ = true;
            output_debug_ = debug;
        } else {
            api_->initializeAudio(ClickerAudio, debug ? 1 : 0);
        }
        if (api_->setCallback(ClickerAudio, &ZeltoClickerBase::visual_clicker_update, queue_.get()) != ZELTOCLICKER_OK)
            throw std::runtime_error("the beat callback was refused");
    } catch (const std::exception &e) {
        // In every mode: without this line a silent metronome has no explanation.
        print_line(QStringLiteral("cannot load backend ") + QString::fromUtf8(e.what()));
    }
}

void ZeltoClickerBase::_pass_audiofiles_to_backend(const QString &sample_name)
{
    if (!ClickerAudio)
        return;
    for (const auto &[strength, pattern] : Const::SOUND_TABLE()) {
        const QString path = sound_path(pattern, sample_name);
        try {
            // The path is encoded the way the platform names files, so folders with non-ASCII
            // names work.
            const std::vector<float> samples = read_float32_wav(QFile::encodeName(path).toStdString());
            api_->assignFloatAudio(ClickerAudio, strength, samples.data(), samples.size());
        } catch (const std::exception &e) {
            // That strength stays silent but its beats are still shown; the engine goes on.
            print_line(QStringLiteral("cannot load click sound %1: %2").arg(path, QString::fromUtf8(e.what())));
        }
    }
}

// Can be called again at any time: a second call finds ClickerAudio null and stops there. It also
// cancels a postponed setup, so open_output() afterwards has nothing to load.
void ZeltoClickerBase::release_backend()
{
    BeatPump::instance().remove_source(queue_.get());
    load_pending_ = false;
    output_pending_ = false;
    if (!ClickerAudio)
        return;
    // Safe order: the callback goes first, then the stream, then the object.
    api_->destroyAudio(ClickerAudio);
    api_->release(ClickerAudio);
    ClickerAudio = nullptr;
}

void ZeltoClickerBase::engine_debug_line(void *, const char *line, std::size_t length)
{
    // The length is passed along, so the line needs no terminating zero.
    app_log::write_line(QString::fromUtf8(line, qsizetype(length)));
}

// The engine calls this with the queue pointer given to setCallback(). It only queues the beat,
// and being noexcept it lets no exception unwind into the engine's code.
void ZeltoClickerBase::visual_clicker_update(void *queue, int count, int strength) noexcept
{
    static_cast<BeatQueue *>(queue)->push({count, strength});
}

void ZeltoClickerBase::check(int result, const char *operation, long long value) const
{
    // Turns a refusal into an exception that names the call and the value: a refused setBPM of 900
    // reads "setBPM: value out of range: 900".
    if (result != ZELTOCLICKER_OK)
        throw std::out_of_range(std::string(operation) + ": value out of range: " + std::to_string(value));
}

void ZeltoClickerBase::set_bpm(int value)
{
    // Without an engine the value is dropped, not remembered; start() passes tempo, clicks and
    // division anew.
    if (ClickerAudio)
        check(api_->setBPM(ClickerAudio, value), "setBPM", value);
}

void ZeltoClickerBase::set_clicks(const QList<int> &clicks_params)
{
    if (!ClickerAudio)
        return;
    // A copy of the caller's list: a later change in place does not reach the engine.
    const std::vector<std::int64_t> strengths(clicks_params.begin(), clicks_params.end());
    // Tested here so that the message names the bad strength: {1, 300} reports 300, while a
    // refusal by the engine itself reports the list's length.
    for (std::int64_t s : strengths)
        if (s < 0 || s > 255)
            check(ZELTOCLICKER_REFUSED, "setClicks", s);
    check(api_->setClicks(ClickerAudio, strengths.data(), strengths.size()), "setClicks", qsizetype(strengths.size()));
}

void ZeltoClickerBase::set_division(int division)
{
    if (ClickerAudio)
        check(api_->setDivision(ClickerAudio, division), "setDivision", division);
}

// Does whatever setup was postponed, and nothing on later calls because each flag is cleared
// before its step. True means that an engine exists, not that its output opened.
bool ZeltoClickerBase::open_output()
{
    if (load_pending_) {
        load_pending_ = false;
        // Passing true sets output_pending_, which the block below picks up, so the output opens
        // only after the sounds are assigned.
        _load_backend(output_debug_, true);
        _pass_audiofiles_to_backend(pending_sample_name_);
    }
    if (!ClickerAudio)
        return false;
    if (output_pending_) {
        output_pending_ = false;
        api_->initializeAudio(ClickerAudio, output_debug_ ? 1 : 0);
    }
    return true;
}

void ZeltoClickerBase::start(int bpm, const QList<int> &clicks_params, int division)
{
    open_output();  // a play that comes before the window's first frame loads and opens it here
    start_failed_ = !ClickerAudio;
    if (!ClickerAudio)
        return;
    report(" starting");
    // Through the virtual setters, so a platform class's own version applies.
    set_clicks(clicks_params);
    // A refused value throws from these setters before the queue is registered and the engine
    // started.
    set_bpm(bpm);
    set_division(division);
    // Registered before the stream runs: registering drops stale events, never the first beat.
    BeatPump::instance().add_source(queue_);
    api_->startMetronome(ClickerAudio);
    // The engine reports no error from starting, so it is asked whether it runs; any answer but 1
    // counts as failed.
    start_failed_ = api_->isRunning(ClickerAudio) != 1;
}

ClickEngine::Output ZeltoClickerBase::output_state()
{
    // A missing engine is not a lost output; start() records that case in start_failed_.
    if (!ClickerAudio)
        return Output::playing;
    switch (api_->outputStatus(ClickerAudio)) {
    case ZELTOCLICKER_OUTPUT_LOST:
        return Output::lost;
    case ZELTOCLICKER_OUTPUT_NONE:
        return Output::none;
    default:
        return Output::playing;
    }
}

void ZeltoClickerBase::stop()
{
    // Cleared even without an engine, so a failed start is forgotten once play is stopped.
    start_failed_ = false;
    if (!ClickerAudio)
        return;
    // Stopped before its queue is unregistered, so the queue stays registered while the engine
    // still plays.
    api_->stopMetronome(ClickerAudio);
    BeatPump::instance().remove_source(queue_.get());
    report(" stopped");
}

void ZeltoClickerBase::destroy()
{
    release_backend();
}

// ---- the native engines by platform --------------------------------------------------------------

namespace {
// A row's position is also its slot in the per-kind arrays below, which take their size from this
// table.
constexpr std::array<NativeEngineRow, 3> native_engines{{
    {ClickEngineKind::PortAudio, "PortAudio Zeltoclicker", "zeltoclicker_pa", "zeltoclicker_pa_api",
     "============ no zeltoclicker_pa module ============"},
    {ClickEngineKind::AAudio, "AAUDIO Zeltoclicker", "zeltoclicker_aaudio", "zeltoclicker_aaudio_api",
     "============ no zeltoclicker_aaudio module ============"},
    {ClickEngineKind::Ios, "IOS Zeltoclicker", "zeltoclicker_apple", "zeltoclicker_apple_api",
     "=========== no zeltoclicker_apple module ==========="},
}};

std::size_t row_index(const NativeEngineRow &row)
{
    // Works by address, so the row must be an element of the table and not a copy: the Ios row
    // gives 2.
    return std::size_t(&row - native_engines.data());
}
}  // namespace

const NativeEngineRow *native_engine_row(ClickEngineKind kind)
{
    // A kind without a row gives null, which create() turns into an exception.
    for (const NativeEngineRow &row : native_engines)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

ZeltoClicker::ZeltoClicker(const NativeEngineRow &row) : ZeltoClickerBase(QString::fromLatin1(row.display_name)), row_(row)
{
}

// Asking again for a kind whose object is still alive sets up that same object again, so its
// earlier holders share the new setup and the old engine is released.
std::shared_ptr<ZeltoClicker> ZeltoClicker::create(ClickEngineKind kind, const ClickEngineSetup &setup)
{
    const NativeEngineRow *row = native_engine_row(kind);
    if (!row)
        throw std::invalid_argument("no native click engine of this kind");
    // Weak pointers, so this table does not keep an engine alive after its last owner lets go.
    static std::array<std::weak_ptr<ZeltoClicker>, native_engines.size()> instances;  // one live object per kind
    std::shared_ptr<ZeltoClicker> engine = live_or_new(
        instances[row_index(*row)], [row] { return std::shared_ptr<ZeltoClicker>(new ZeltoClicker(*row)); });
    // Set before initialize(), which may load the library at once and reads the folder then.
    engine->module_folder_ = setup.module_folder;
    engine->initialize(setup);
    return engine;
}

const ZeltoclickerPaApi *ZeltoClicker::clicker_class()
{
    // Outlives the clicker objects, so a clicker built later reuses the loaded library, or the
    // recorded failure, and its own folder no longer matters.
    static std::array<std::optional<NativeModule>, native_engines.size()> modules;  // one per library
    std::optional<NativeModule> &module = modules[row_index(row_)];
    if (!module)
        module.emplace(row_.library_name, row_.entry_symbol, row_.notice_line);
    return module->api(module_folder_);
}
