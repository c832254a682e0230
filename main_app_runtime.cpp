// MainApp at run time: the footswitch re-initialisers, the error overlay, pause and resume, the
// screen lock, the quit keys and the terminating signals; and the parts that reach the views (the
// navigator, the start failure window), kept here so the rest of the application object stays below
// the views.

#include "main_app.h"

#include "appcode/log/exit_watchdog.h"
#include "appcode/threads/handoff.h"
#include "appcode/utils/android_platform.h"
#include "appcode/utils/get_device_info.h"
#include "appcode/utils/misc.h"
#include "appcode/views/helpers.h"
#include "appcode/views/hub_tab.h"
#include "appcode/views/start_failure.h"
#include "kivy_translate/kvtranslate.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaMethod>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

// ---- footswitch ------------------------------------------------------------------------------------

void MainApp::_reconnect_footswitch(bool autostart, bool connect_now)
{
    footswitch_host_.reconnect(autostart, connect_now);
}

void MainApp::_disconnect_footswitch()
{
    footswitch_host_.disconnect_backend();
}

// ---- the error overlay ----------------------------------------------------------------------------

void MainApp::show_error(const QString &message)
{
    // Queued even on the GUI thread: the overlay never exists before this call has returned.
    post_to(this, [this, message] { show_error_now(message); });
}

void MainApp::show_error_now(const QString &message)
{
    // Without a window to show it, the message still reaches the user's terminal.
    if (!isSignalConnected(QMetaMethod::fromSignal(&MainApp::error_requested))) {
        print_line(Trans::_("Errors") + QStringLiteral(": ") + message);
        return;
    }
    emit error_requested(Trans::_("Errors"), message);
}

void MainApp::open_login_popup(const QString &title)
{
    debug_print(QStringLiteral("login form requested:"), title);
    emit login_requested(title);
}

// ---- pause and resume -----------------------------------------------------------------------------

void MainApp::on_application_state(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationSuspended) {
        suspended_ = true;
        on_pause();
    } else if (state == Qt::ApplicationActive && suspended_) {
        suspended_ = false;
        on_resume();
    }
}

bool MainApp::on_pause()
{
    if (device_ == QLatin1String("android") && !settings_service_.android_keep_clicking()) {
        if (HubTab *tab = as_hub_tab(current_tab()); tab && tab->can_play())
            tab->play_pause(true);
    }
    return true;  // stay loaded, never closed
}

void MainApp::on_resume()
{
    if (device_ == QLatin1String("android"))
        layout_fixes_after_restore();
}

void MainApp::layout_fixes_after_restore()
{
    if (device_ != QLatin1String("android"))
        return;
    if (android_platform::run_on_ui_thread && android_platform::hide_system_bars)
        android_platform::run_on_ui_thread(android_platform::hide_system_bars);
}

// ---- screen lock and quit keys --------------------------------------------------------------------

void MainApp::on_screen_locked()
{
    // The window opens and closes the overlay on the flag; an unlock also returns the tab that
    // locked to its unlocked state.
    if (screen_locked())
        return;
    if (HubTab *caller = as_hub_tab(lock_caller()))
        caller->lock_toggle();
    set_lock_caller(nullptr);
}

bool MainApp::on_quit_key()
{
    if (screen_locked()) {
        // While the lock is on, the key lifts it the same way as the corner square, so the tab's
        // lock and the overlay agree; the window stays open.
        set_screen_locked(false);
        return false;
    }
    return true;
}

// ---- terminating signals --------------------------------------------------------------------------

namespace {
int signal_pipe[2] = {-1, -1};

void on_terminate_signal(int signal_number)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);  // async-signal-safe
    // The GUI thread may be held where it never reads the byte above: the process ends anyway.
    exit_watchdog::arm(signal_number);
}
}  // namespace

void MainApp::install_signal_handlers()
{
    // Ctrl-C or SIGTERM ends the program as a close request does, so the clean-up runs.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) != 0)
        return;
    exit_watchdog::prepare();
    auto *notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] const auto got = ::read(signal_pipe[0], &byte, 1);
        if (QQuickWindow *win = window())
            win->close();  // runs the window's close request
        // The library failure's window runs a loop of its own, which quit() does not reach.
        StartFailure::close_shown();
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = on_terminate_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// ---- the navigator and the start failure window ----------------------------------------------------

void MainApp::_init_screens()
{
    // The hub is part of the window's layout (Main.qml) and is built with the window, after the
    // last step; what remains here is the navigator's fresh start.
    ScreenHelper::instance()->reset();
}

void MainApp::make_screen_helper_reachable()
{
    screen_helper_ = ScreenHelper::instance();
}

void MainApp::show_library_failure(const QString &error_text)
{
    // The main window is not shown: its loading stops before the message is, and the icon font
    // is in place before the message's window exists.
    window_preload_.reset();
    engine_.reset();
    if (icon_font_preload_.joinable())
        icon_font_preload_.join();
    const QString path = QDir(user_data_dir()).filePath(QStringLiteral("zeltamar.db"));
    StartFailure failure(path, StartFailure::reason_of(error_text, path), get_device_language());
    failure.show_and_wait();
}
