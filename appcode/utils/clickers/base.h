#pragma once
// The engines that render the click in a native engine library: the wrapper that owns one native
// engine object, feeds it the click sounds and forwards the contract's operations to it.

#include "appcode/utils/clickers/beat_queue.h"
#include "appcode/utils/clickers/click_engine.h"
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

    // Whether a native engine object stands behind this wrapper.
    bool has_backend() const { return ClickerAudio != nullptr; }
    std::size_t beats_dropped() const { return queue_->dropped(); }

    // The native engine's beat callback, on the audio thread: queues the event and nothing else.
    static void visual_clicker_update(void *queue, int count, int strength) noexcept;

protected:
    explicit ZeltoClickerBase(const QString &name);

    // The native engine's table, or null when its library is not there. Found again at every set-up.
    virtual const ZeltoclickerPaApi *clicker_class() = 0;

    // Set-up, run on every creation, also of the live object: a new native engine, the sounds again.
    void initialize();

    // The class's live object, or a new one when none is held any more; set up by the caller.
    template <typename T>
    static std::shared_ptr<T> live_or_new()
    {
        static std::weak_ptr<T> instance;  // one per engine class
        std::shared_ptr<T> engine = instance.lock();
        if (engine) {
            engine->report(" already initialized");
        } else {
            engine = std::shared_ptr<T>(new T);
            instance = engine;
        }
        return engine;
    }

    void report(const char *suffix) const;

private:
    void _load_backend();
    void _pass_audiofiles_to_backend();
    std::vector<float> _load_float32_from_wave_file(const QString &file_path) const;
    void release_backend();
    void check(int result, const char *operation, long long value) const;

    QString name_;
    const ZeltoclickerPaApi *api_ = nullptr;
    ZeltoclickerPaEngine *ClickerAudio = nullptr;  // the only reference the program keeps
    std::shared_ptr<BeatQueue> queue_ = std::make_shared<BeatQueue>();
};
