#pragma once
// The engines that render the click in a native engine library: the wrapper that owns one native
// engine object, feeds it the click sounds and forwards the contract's operations to it.

#include "appcode/playing/beat_queue.h"
#include "appcode/playing/click_engine.h"
#include "native/zeltoclicker_pa/zeltoclicker_pa_api.h"

#include <QLibrary>
#include <QString>

#include <memory>
#include <vector>

// One native engine library, loaded by absolute path from a folder (never through the system's
// search path). The first attempt decides for the whole run, as a module that is loaded once.
class NativeModule
{
public:
    NativeModule(const char *library_name, const char *entry_symbol, const char *notice_line);
    // The library's table, or null after the framed notice when it cannot be loaded or is too old.
    // An empty folder means the program's own.
    const ZeltoclickerPaApi *api(const QString &folder = QString());

private:
    const char *library_name_;
    const char *entry_symbol_;
    const char *notice_line_;
    bool attempted_ = false;
    const ZeltoclickerPaApi *api_ = nullptr;
    std::unique_ptr<QLibrary> library_;  // kept loaded for the rest of the run
};

class ZeltoClickerBase : public ClickEngine, public std::enable_shared_from_this<ZeltoClickerBase>
{
public:
    ~ZeltoClickerBase() override;

    QString name() const override { return name_; }
    void start(int bpm, const QList<int> &clicks_params, int division) override;
    void stop() override;
    void destroy() override;
    void set_bpm(int value) override;
    void set_clicks(const QList<int> &clicks_params) override;
    void set_division(int division) override;
    bool open_output() override;
    bool start_failed() const override { return start_failed_; }
    Output output_state() override;

    // Whether a native engine object stands behind this wrapper.
    bool has_backend() const { return ClickerAudio != nullptr; }
    // Whether the native engine is still to be loaded, at open_output() or the first start.
    bool backend_pending() const { return load_pending_; }
    std::size_t beats_dropped() const { return queue_->dropped(); }

    // The native engine's beat callback, on the audio thread: queues the event and nothing else.
    static void visual_clicker_update(void *queue, int count, int strength) noexcept;
    // The native engine's debug lines, on the GUI thread: queued for standard output, never waited for.
    static void engine_debug_line(void *, const char *line, std::size_t length);

protected:
    explicit ZeltoClickerBase(const QString &name);

    // The native engine's table, or null when its library is not there. Found again at every set-up.
    virtual const ZeltoclickerPaApi *clicker_class() = 0;

    // Set-up, run on every creation, also of the live object: a new native engine, the sounds of
    // `setup.sample_name` again.
    void initialize(const ClickEngineSetup &setup);

    // The live object of `instance`'s class (or kind), or a new one made by `make` when none is held
    // any more; set up by the caller.
    template <typename T, typename Make>
    static std::shared_ptr<T> live_or_new(std::weak_ptr<T> &instance, Make make)
    {
        std::shared_ptr<T> engine = instance.lock();
        if (engine) {
            engine->report(" already initialized");
        } else {
            engine = make();
            instance = engine;
        }
        return engine;
    }

    void report(const char *suffix) const;

private:
    void _load_backend(bool debug, bool open_output_later);
    void _pass_audiofiles_to_backend(const QString &sample_name);
    void release_backend();
    void check(int result, const char *operation, long long value) const;

    QString name_;
    const ZeltoclickerPaApi *api_ = nullptr;
    ZeltoclickerPaEngine *ClickerAudio = nullptr;  // the only reference the program keeps
    bool load_pending_ = false;                    // the library and engine are still to be loaded
    QString pending_sample_name_;                  // the sound set they will get
    bool output_pending_ = false;                  // the engine exists but has not opened its output yet
    bool output_debug_ = false;
    bool start_failed_ = false;
    std::shared_ptr<BeatQueue> queue_ = std::make_shared<BeatQueue>();
};

// The native engines, one row per platform library. The texts are printed as they stand.
struct NativeEngineRow
{
    ClickEngineKind kind;
    const char *display_name;  // the engine's name(), in its debug lines and the fallback notice
    const char *library_name;  // the file beside the program
    const char *entry_symbol;  // the library's one exported function
    const char *notice_line;   // framed when the library cannot be loaded
};

// The row of a native kind; null for the fallback engine.
const NativeEngineRow *native_engine_row(ClickEngineKind kind);

// The desktop (PortAudio), Android (AAudio) and iOS engines: one class, told apart by their row.
class ZeltoClicker final : public ZeltoClickerBase
{
public:
    // The kind's live object set up again, or a new one. The library is looked for in
    // `setup.module_folder`, and only at the first creation of the kind in the run. Throws
    // std::invalid_argument for a kind that has no native library.
    static std::shared_ptr<ZeltoClicker> create(ClickEngineKind kind, const ClickEngineSetup &setup);

protected:
    const ZeltoclickerPaApi *clicker_class() override;

private:
    explicit ZeltoClicker(const NativeEngineRow &row);

    const NativeEngineRow &row_;
    QString module_folder_;
};
