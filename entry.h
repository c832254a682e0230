#pragma once
// What the program decides once, before the application object exists: the debug flag, the
// platform, the window set-up that follows from it and the scene graph's renderer. Pure functions,
// so every row is testable on any machine, but for the few that read the machine itself.

#include <QString>
#include <optional>

namespace entry {

inline constexpr const char *VERSION = "1.5.5";

// Only the exact value "1" turns debug mode on.
bool debug_flag(const std::optional<QString> &zeltodebug);

struct PlatformInputs
{
    std::optional<QString> kivy_build;  // value of KIVY_BUILD, absent when unset
    bool android_entrypoint = false;    // ANDROID_ENTRYPOINT exists, whatever its value
    QString host_name;
    QString system_name;  // operating-system name as the system reports it
};

// "android", "ios", "raspberry", "macos", "windows" or "linux".
QString decide_device(const PlatformInputs &in);
PlatformInputs current_platform_inputs();

bool is_desktop_branch(const QString &device);

struct WindowSetup
{
    int width = 800;
    int height = 360;
    int minimum_width = 0;
    int minimum_height = 0;
    bool full_screen = false;
    bool hide_cursor = false;
    bool virtual_keyboard = false;  // on-screen keyboard of the 480 x 320 unit
    bool mouse_multitouch_off = false;
    bool change_working_dir = false;  // desktop branch: resources are found beside the program
    bool size_set = false;            // mobile platforms leave the window size to the system
};
WindowSetup window_setup_for(const QString &device);

// The window icon: absolute, from the working directory, ending in "res/img/icon.png".
QString icon_path();

// The five-line banner written when debug mode is on.
QString debug_banner();

// True when an OpenGL renderer, as GL_RENDERER names it, draws on the CPU (Mesa's llvmpipe,
// softpipe and swrast, and the like). Unknown or empty names are taken as a GPU.
bool is_software_opengl(const QString &gl_renderer);

// Before the first window: where Qt Quick would draw through OpenGL and that OpenGL is a software
// rasteriser, Qt Quick's own software renderer is chosen, as it redraws only what changed where
// OpenGL redraws the whole window each frame. A renderer the user chose in the environment stands,
// as does any platform whose default is not OpenGL; the offscreen platform draws in software anyway.
// Call once the QGuiApplication exists, before any window is made.
void choose_scene_graph_renderer();

// Qt holds a requested frame back 5 ms to gather further requests. The program asks for a frame only
// when its picture changes, so that wait would only delay each beat on screen: it is set to none,
// unless the environment sets it. Call before the application object exists.
void draw_requested_frames_at_once();

}  // namespace entry

#include <QLoggingCategory>
Q_DECLARE_LOGGING_CATEGORY(lc_peewee)  // the database layer's log
Q_DECLARE_LOGGING_CATEGORY(lc_kivy)    // the interface layer's log

namespace entry {
// Debug level in debug mode, warning level otherwise, for both loggers.
void apply_log_levels(bool debug);
}  // namespace entry
