#pragma once
// What the program decides once, before the application object exists: the debug flag, the
// platform and the window set-up that follows from it. Pure functions, so every row is testable
// on any machine.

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

}  // namespace entry

#include <QLoggingCategory>
Q_DECLARE_LOGGING_CATEGORY(lc_peewee)  // the database layer's log
Q_DECLARE_LOGGING_CATEGORY(lc_kivy)    // the interface layer's log

namespace entry {
// Debug level in debug mode, warning level otherwise, for both loggers.
void apply_log_levels(bool debug);
}  // namespace entry
