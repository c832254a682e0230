// MainApp at run time: the footswitch re-initialisers, the error overlay, pause and resume, the
// screen lock and the quit keys.

#include "main_app.h"

#include "appcode/utils/android_platform.h"
#include "appcode/utils/footswitch/init_footswitch.h"
#include "appcode/utils/misc.h"
#include "appcode/utils/stored_settings.h"
#include "kivy_translate/kvtranslate.h"
#include "appcode/views/hub_tab.h"
#include "appcode/widgets/prompt_box.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

// ---- footswitch ------------------------------------------------------------------------------------

void MainApp::_reconnect_footswitch(bool autostart, bool connect_now)
{
    if (!is_truthy(footswitch_settings.value(QStringLiteral("label")))) {
        debug_print("footswitch not configured");
        return;  // a pending auto-connect stays scheduled
    }
    if (footswitch_ && footswitch_->connected)
        footswitch_->disconnect();
    set_footswitch(init_footswitch());
    footswitch_->silent = autostart;
    if (autostart || connect_now)
        footswitch_->start();
    if (autostart && autostart_footswitch_event_) {
        // This may run inside the timer's own tick: stop it now, release it once the tick is over.
        autostart_footswitch_event_->stop();
        autostart_footswitch_event_.release()->deleteLater();
    }
}

void MainApp::_disconnect_footswitch()
{
    footswitch_settings = stored_map_setting(QStringLiteral("footswitch_settings"));
    if (footswitch_)
        footswitch_->disconnect();
}

// ---- root widget and the error overlay ------------------------------------------------------------

QQuickItem *MainApp::root_widget() const
{
    return root_widget_;
}

void MainApp::set_root_widget(QQuickItem *value)
{
    if (value == root_widget_)
        return;
    root_widget_ = value;
    emit root_widget_changed();
}

void MainApp::show_error(const QString &message)
{
    // Queued even on the GUI thread: the overlay never exists before this call has returned.
    QMetaObject::invokeMethod(this, [this, message] { show_error_now(message); }, Qt::QueuedConnection);
}

void MainApp::show_error_now(const QString &message)
{
    QQuickItem *root = root_widget_;
    QQmlEngine *engine = root ? qmlEngine(root) : nullptr;
    if (!engine) {
        print_line(Trans::_("Errors") + QStringLiteral(": ") + message);
        return;
    }
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Zeltamar/appcode/widgets/ErrorsBoxMainScreen.qml")));
    QObject *object = component.beginCreate(qmlContext(root));
    auto *box = qobject_cast<ErrorsBoxMainScreen *>(object);
    if (!box) {
        delete object;
        print_line(QStringLiteral("the error overlay could not be made: ") + component.errorString());
        return;
    }
    box->setParent(root);
    box->setParentItem(root);  // the last child: over the hub and every secondary screen
    box->set_text(Trans::_("Errors"));
    box->set_errors(ErrorDict{{QString(), message}});
    component.completeCreate();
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
    if (device_ == QLatin1String("android")
        && !get_preference(QStringLiteral("android_keep_clicking")).toBool()) {
        if (HubTab *tab = as_hub_tab(current_tab_); tab && tab->can_play())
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
    if (screen_locked_) {
        QQuickItem *root = root_widget_;
        QQmlEngine *engine = root ? qmlEngine(root) : nullptr;
        if (!engine)
            return;
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Zeltamar/appcode/widgets/ScreenLock.qml")));
        QObject *lock = component.beginCreate(qmlContext(root));
        if (!lock) {
            print_line(QStringLiteral("the screen lock could not be made: ") + component.errorString());
            return;
        }
        lock->setParent(root);
        lock->setProperty("parent", QVariant::fromValue(root->window() ? root->window()->contentItem() : root));
        component.completeCreate();
        pop_ = lock;
        QMetaObject::invokeMethod(lock, "open");
        return;
    }
    if (QObject *lock = pop_) {
        QMetaObject::invokeMethod(lock, "close");
        lock->deleteLater();
    }
    if (HubTab *caller = as_hub_tab(lock_caller_))
        caller->lock_toggle();
    set_lock_caller(nullptr);
}

void MainApp::on_quit_key()
{
    if (screen_locked_) {
        // While the lock is on, the key lifts it the same way as the corner square, so the tab's
        // lock and the overlay agree; the window stays open.
        set_screen_locked(false);
        return;
    }
    if (QQuickWindow *win = root_widget_ ? root_widget_->window() : window())
        win->close();
}
