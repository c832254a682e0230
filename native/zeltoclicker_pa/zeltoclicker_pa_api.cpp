// The exported function table: argument checks at the C boundary, then the engine.

#include "zeltoclicker_pa_api.h"

#include "stderr_mute.h"
#include "zeltoclicker_pa.h"

#include <limits>
#include <new>

using zeltoclicker::ZeltoclickerPA;

// Completes the type the C header only declares, so callers hold a bare pointer while the engine
// lives inside by value: one allocation makes both, and deleting the handle runs the engine's
// destructor.
struct ZeltoclickerPaEngine
{
    ZeltoclickerPA engine;
};

namespace {

// Range check to run before each narrowing cast, for unsigned T. With uint8_t, 255 passes while
// 256 and -1 fail; cast unchecked, 256 would become 0 and -1 would become 255.
template <typename T>
bool fits(std::int64_t value)
{
    return value >= 0 && value <= std::int64_t(std::numeric_limits<T>::max());
}

ZeltoclickerPaEngine *create()
{
    // The nothrow form turns a failed allocation of the handle into NULL, as a C caller cannot
    // catch bad_alloc.
    return new (std::nothrow) ZeltoclickerPaEngine;
}

void release(ZeltoclickerPaEngine *handle)
{
    if (!handle)
        return;
    delete handle;  // lets its output process go
}

int setBPM(ZeltoclickerPaEngine *handle, std::int64_t value)
{
    if (!handle || !fits<std::uint16_t>(value))
        return ZELTOCLICKER_REFUSED;
    handle->engine.setBPM(static_cast<std::uint16_t>(value));
    return ZELTOCLICKER_OK;
}

int setDivision(ZeltoclickerPaEngine *handle, std::int64_t value)
{
    if (!handle || !fits<std::uint8_t>(value))
        return ZELTOCLICKER_REFUSED;
    handle->engine.setDivision(static_cast<std::uint8_t>(value));
    return ZELTOCLICKER_OK;
}

int setClicks(ZeltoclickerPaEngine *handle, const std::int64_t *strengths, std::size_t count)
{
    if (!handle || (count > 0 && !strengths))
        return ZELTOCLICKER_REFUSED;
    // Checked whole before anything is stored, so a refused list changes nothing.
    std::uint8_t kept[ZeltoclickerPA::maxClicks] = {};
    for (std::size_t i = 0; i < count; ++i) {
        // Entries past maxClicks are checked too, though they are not kept: a 300 at any position
        // refuses the whole list.
        if (!fits<std::uint8_t>(strengths[i]))
            return ZELTOCLICKER_REFUSED;
        if (i < ZeltoclickerPA::maxClicks)
            kept[i] = static_cast<std::uint8_t>(strengths[i]);
    }
    // The count goes on as the caller gave it, not cut to maxClicks, so the engine's setClicks has
    // to bound its own reads of kept.
    handle->engine.setClicks(kept, count);
    return ZELTOCLICKER_OK;
}

int assignFloatAudio(ZeltoclickerPaEngine *handle, std::int64_t strength, const float *samples, std::size_t count)
{
    // A null samples pointer is accepted only with a count of 0.
    if (!handle || !fits<std::uint8_t>(strength) || (count > 0 && !samples))
        return ZELTOCLICKER_REFUSED;
    handle->engine.assignFloatAudio(static_cast<std::uint8_t>(strength), samples, count);
    return ZELTOCLICKER_OK;
}

int setCallback(ZeltoclickerPaEngine *handle, ZeltoclickerBeatCallback fn, void *user_data)
{
    if (!handle || !fn)
        return ZELTOCLICKER_REFUSED;
    handle->engine.setCallback(fn, user_data);
    return ZELTOCLICKER_OK;
}

int initializeAudio(ZeltoclickerPaEngine *handle, int debug)
{
    if (!handle)
        return ZELTOCLICKER_REFUSED;
    handle->engine.initializeAudio(debug != 0);
    return ZELTOCLICKER_OK;
}

int destroyAudio(ZeltoclickerPaEngine *handle)
{
    if (!handle)
        return ZELTOCLICKER_REFUSED;
    handle->engine.destroyAudio();
    return ZELTOCLICKER_OK;
}

// OK means only that the call was accepted; whether an output process could be started is told by
// isRunning.
int startMetronome(ZeltoclickerPaEngine *handle)
{
    if (!handle)
        return ZELTOCLICKER_REFUSED;
    handle->engine.startMetronome();
    return ZELTOCLICKER_OK;
}

int stopMetronome(ZeltoclickerPaEngine *handle)
{
    if (!handle)
        return ZELTOCLICKER_REFUSED;
    handle->engine.stopMetronome();
    return ZELTOCLICKER_OK;
}

// A null handle gives -1, which is non-zero, so callers must compare with 1 rather than test for
// truth.
int isRunning(ZeltoclickerPaEngine *handle)
{
    if (!handle)
        return ZELTOCLICKER_REFUSED;
    return handle->engine.isRunning() ? 1 : 0;
}

// Unlike setCallback, a null fn is let through, since it selects standard output again.
int setDebugSink(ZeltoclickerPaEngine *handle, ZeltoclickerDebugSink fn, void *user_data)
{
    if (!handle)
        return ZELTOCLICKER_REFUSED;
    handle->engine.setDebugSink(fn, user_data);
    return ZELTOCLICKER_OK;
}

int outputStatus(ZeltoclickerPaEngine *handle)
{
    if (!handle)
        return ZELTOCLICKER_REFUSED;
    // The cast relies on OutputStatus having the same numbers as the ZELTOCLICKER_OUTPUT_ macros;
    // change both together.
    return int(handle->engine.outputStatus());
}

std::FILE *muteStderr()
{
    return zeltoclicker::mute_stderr();
}

std::FILE *unmuteStderr()
{
    return zeltoclicker::unmute_stderr();
}

// Filled by position, so the order must follow the struct in the header, not the definitions
// above. setBPM and setDivision share a signature: swapping them would still compile and send
// tempo to the division.
constexpr ZeltoclickerPaApi api = {
    ZELTOCLICKER_PA_API_VERSION,
    sizeof(ZeltoclickerPaApi),
    ZeltoclickerPA::waveSize,
    create,
    release,
    setBPM,
    setClicks,
    setDivision,
    assignFloatAudio,
    setCallback,
    initializeAudio,
    destroyAudio,
    startMetronome,
    stopMetronome,
    muteStderr,
    unmuteStderr,
    isRunning,
    setDebugSink,
    outputStatus,
};

}  // namespace

// C linkage keeps the name unmangled, so a lookup by ZELTOCLICKER_PA_API_SYMBOL finds it; the
// attribute exports it even when the build hides symbols by default.
extern "C" __attribute__((visibility("default"))) const ZeltoclickerPaApi *zeltoclicker_pa_api(void)
{
    return &api;
}
