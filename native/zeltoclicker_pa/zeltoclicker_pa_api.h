/* The click engine library's whole interface, for programs that load it at run time.
 *
 * The library exports one C symbol, zeltoclicker_pa_api(), which returns a table of functions.
 * A caller checks `version` (and `struct_size`) before using any entry; later versions only
 * append entries.
 *
 * Threads: every entry is called from one controlling thread. The stream and its render step run
 * in the output process, zeltoclicker_output, which the library starts from its own folder; the
 * beat callback runs on the library's watch thread of that process: it is called once per click,
 * as the click is rendered and before it sounds, and must return quickly without blocking (no
 * locks, no allocation; hand the event to a lock-free queue).
 *
 * Integer arguments are taken as int64_t so that values outside an argument's range can be
 * refused: such a call returns ZELTOCLICKER_REFUSED and changes nothing.
 */
#ifndef ZELTOCLICKER_PA_API_H
#define ZELTOCLICKER_PA_API_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZELTOCLICKER_PA_API_VERSION 4u
#define ZELTOCLICKER_PA_API_SYMBOL "zeltoclicker_pa_api"

#define ZELTOCLICKER_OK 0
#define ZELTOCLICKER_REFUSED (-1)

#define ZELTOCLICKER_OUTPUT_FINE 0
#define ZELTOCLICKER_OUTPUT_LOST 1
#define ZELTOCLICKER_OUTPUT_NONE 2

typedef struct ZeltoclickerPaEngine ZeltoclickerPaEngine; /* opaque */

/* Audio thread. beat counts from 1 within the bar; strength 0 is a silent beat. */
typedef void (*ZeltoclickerBeatCallback)(void *user_data, int beat, int strength);

/* Controlling thread, inside the entry that writes the line; the line that names the host API
   comes from the watch thread, once the output's stream runs. One debug line, without its line
   end, `length` bytes of UTF-8 (not NUL-terminated); valid only during the call. Must not wait on
   standard output or anything slow: the controlling thread is the program's window. */
typedef void (*ZeltoclickerDebugSink)(void *user_data, const char *line, size_t length);

typedef struct ZeltoclickerPaApi
{
    uint32_t version;     /* ZELTOCLICKER_PA_API_VERSION */
    uint32_t struct_size; /* sizeof(ZeltoclickerPaApi) of the library */
    uint32_t wave_size;   /* most samples a click sound keeps (2048) */

    /* A new engine: 120 BPM, division 4, pattern 2 1 1 1, no sounds, no callback, nothing
       opened. NULL when memory runs out. */
    ZeltoclickerPaEngine *(*create)(void);
    /* Frees the engine; no beat event is delivered once this returns. Its output process is
       told to close its stream and end, and is killed when it does not. NULL is ignored. */
    void (*release)(ZeltoclickerPaEngine *engine);

    /* Tempo 0..65535 beats per minute; 0 clicks nothing. */
    int (*setBPM)(ZeltoclickerPaEngine *engine, int64_t value);
    /* Strengths 0..255, one per beat of the bar; at most the first 32 are kept. An empty
       pattern keeps the stored strengths and plays beat 1 only. */
    int (*setClicks)(ZeltoclickerPaEngine *engine, const int64_t *strengths, size_t count);
    /* Clicks per whole note, 0..255; 0 clicks nothing. */
    int (*setDivision)(ZeltoclickerPaEngine *engine, int64_t value);
    /* The sound of a strength 0..255, mono 48 kHz samples; longer than wave_size is cut. */
    int (*assignFloatAudio)(ZeltoclickerPaEngine *engine, int64_t strength, const float *samples, size_t count);
    /* Replaces the beat callback; fn must not be NULL. Once this returns the previous
       callback is no longer called. */
    int (*setCallback)(ZeltoclickerPaEngine *engine, ZeltoclickerBeatCallback fn, void *user_data);

    /* Starts the output process, which starts PortAudio, opens the default output (mono, float,
       48 kHz, 128 frames) and starts it, silent until startMetronome; returns at once, before
       the output is open. A non-zero debug turns the debug lines on (on standard output, or to
       the sink of setDebugSink). Failures are written to standard error (by the output process)
       and leave the engine silent. */
    int (*initializeAudio)(ZeltoclickerPaEngine *engine, int debug);
    /* Drops the callback and lets the output process go (it closes the stream, shuts PortAudio
       down and ends); the engine does nothing afterwards but wait to be released. */
    int (*destroyAudio)(ZeltoclickerPaEngine *engine);
    /* Starts clicking at beat 1 (nothing when already clicking). The output stream runs from
       initializeAudio on, silent while stopped, so a start changes none of its connections;
       an output that could not be opened, or was lost, is opened again (a fresh output process).
       No call of the table waits on the audio system or on the output process. */
    int (*startMetronome)(ZeltoclickerPaEngine *engine);
    /* Stops clicking; once this returns no click starts and no beat event is delivered. */
    int (*stopMetronome)(ZeltoclickerPaEngine *engine);

    /* Points standard error at /dev/null, keeping the original; NULL on failure. */
    FILE *(*mute_stderr)(void);
    /* Puts the original standard error back; NULL on failure. */
    FILE *(*unmute_stderr)(void);

    /* Version 2. */
    /* 1 while clicking on a running output (from a start that could run it to the next stop),
       0 otherwise: after a start, 0 means nothing can be heard (no output process could be
       started). An opening still under way counts as running; its failure is told by
       outputStatus. */
    int (*isRunning)(ZeltoclickerPaEngine *engine);

    /* Version 3. */
    /* Where the debug lines go from now on: fn gets each one in place of standard output; a NULL
       fn puts them back on standard output. */
    int (*setDebugSink)(ZeltoclickerPaEngine *engine, ZeltoclickerDebugSink fn, void *user_data);

    /* Version 4. */
    /* While clicking: ZELTOCLICKER_OUTPUT_FINE as long as the output carries the click,
       ZELTOCLICKER_OUTPUT_LOST once its server or device went away, or its output process ended,
       stopped or stopped answering (the click is silent; the next startMetronome opens the
       output again), ZELTOCLICKER_OUTPUT_NONE when the output could not be opened. Cheap: no
       call here waits on the audio system. */
    int (*outputStatus)(ZeltoclickerPaEngine *engine);
} ZeltoclickerPaApi;

typedef const ZeltoclickerPaApi *(*ZeltoclickerPaApiEntry)(void);

#ifdef __cplusplus
}
#endif

#endif
