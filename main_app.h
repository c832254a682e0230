#pragma once
// The application object: the front QML and the tabs talk to, keeping the names the rest of the
// program knows, with a few services behind it (settings and preferences, the click engine, the
// footswitch, the shell's state), and the ordered start-up that fills them.

#include "appcode/services/click_engine_host.h"
#include "appcode/services/footswitch_host.h"
#include "appcode/services/settings_service.h"
#include "appcode/services/shell_state.h"
#include "appcode/utils/current_request.h"
#include "appcode/utils/network/server_api.h"
#include "kivy_translate/kvtranslate.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <thread>

class QQmlApplicationEngine;
class QQmlComponent;
class QQuickWindow;
class QTimer;
class FootswitchBackend;
class ScreenHelper;
class ClickEngine;
class VisualClicker;
class SettingQueries;

class MainApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(TransDict *trans READ trans NOTIFY trans_changed)
    Q_PROPERTY(QVariantMap settings READ settings NOTIFY settings_changed)
    Q_PROPERTY(QVariantMap preferences READ preferences WRITE set_preferences NOTIFY preferences_changed)
    Q_PROPERTY(QObject *footswitch READ footswitch_object NOTIFY footswitch_changed)
    // The footswitch service, for the forms that read and store the footswitch record.
    Q_PROPERTY(QObject *footswitch_host READ footswitch_host_object CONSTANT)
    // What the footswitch indicator shows: none (undefined) without a stored device and while an
    // attempt runs, else false (not connected) or true.
    Q_PROPERTY(QVariant footswitch_state READ footswitch_state NOTIFY footswitch_state_changed)
    Q_PROPERTY(QVariantMap color_pallet READ color_pallet NOTIFY color_pallet_changed)
    Q_PROPERTY(bool screen_locked READ screen_locked WRITE set_screen_locked NOTIFY screen_locked_changed)
    Q_PROPERTY(QObject *lock_caller READ lock_caller WRITE set_lock_caller NOTIFY lock_caller_changed)
    Q_PROPERTY(QObject *current_tab READ current_tab WRITE set_current_tab NOTIFY current_tab_changed)
    Q_PROPERTY(bool capture_midi_note_for_mapper READ capture_midi_note_for_mapper WRITE set_capture_midi_note_for_mapper
                   NOTIFY capture_midi_note_for_mapper_changed)
    Q_PROPERTY(QVariant last_captured_midi_message READ last_captured_midi_message WRITE set_last_captured_midi_message
                   NOTIFY last_captured_midi_message_changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    // The window's size on a desktop, given before its content is made; 0 x 0 where the system
    // decides.
    Q_PROPERTY(QSize window_size READ window_size CONSTANT)
    Q_PROPERTY(bool debug READ debug CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString device READ device CONSTANT)
    Q_PROPERTY(QStringList disabled_features READ disabled_features NOTIFY disabled_features_changed)
    Q_PROPERTY(QString temp_dir READ temp_dir CONSTANT)
    Q_PROPERTY(CurrentRequest *current_request READ current_request_object CONSTANT)
    Q_PROPERTY(ServerApi *server_api READ server_api_object CONSTANT)

    // The services, built and connected in the constructor; declared first, as the names below
    // refer into them.
    SettingsService settings_service_;
    ShellState shell_;
    FootswitchHost footswitch_host_;
    ClickEngineHost clicker_host_;

public:
    // The argument keeps the QML engine from building a second object (it uses create() instead).
    explicit MainApp(bool debug, const QString &device = QStringLiteral("linux"), QObject *parent = nullptr);
    ~MainApp() override;

    static MainApp *instance();
    static MainApp *create(QQmlEngine *, QJSEngine *);

    // Start-up, then the event loop; returns the process exit code. The registered exit clean-up
    // runs afterwards through run_exit_cleanup(), also when the start-up failed.
    int run();
    // Title, icon and _init_app; an error of any step reaches the caller.
    void build();
    // build(), then the window; what run() does before the event loop.
    void start();
    void run_exit_cleanup();
    // True from construction until run() has returned: the time debug output may be written.
    bool is_running() const { return running_; }

    QQmlApplicationEngine *qml_engine() const { return engine_.get(); }
    QQuickWindow *window() const;

    SettingsService &settings_service() { return settings_service_; }
    ShellState &shell() { return shell_; }
    FootswitchHost &footswitch_host() { return footswitch_host_; }
    ClickEngineHost &clicker_host() { return clicker_host_; }

    // Registry members.
    TransDict *trans() const { return trans_; }
    const QVariantMap &settings() const { return settings_service_.settings(); }
    const QVariantMap &preferences() const { return settings_service_.preferences(); }
    void set_preferences(const QVariantMap &value) { settings_service_.set_preferences(value); }
    FootswitchBackend *footswitch() const { return footswitch_host_.backend(); }
    QObject *footswitch_object() const;
    QVariant footswitch_state() const { return footswitch_host_.indicator(); }
    const QVariantMap &color_pallet() const { return color_pallet_; }
    bool screen_locked() const { return shell_.screen_locked(); }
    void set_screen_locked(bool value) { shell_.set_screen_locked(value); }
    QObject *lock_caller() const { return shell_.lock_caller(); }
    void set_lock_caller(QObject *value) { shell_.set_lock_caller(value); }
    QObject *current_tab() const { return shell_.current_tab(); }
    void set_current_tab(QObject *value) { shell_.set_current_tab(value); }
    bool capture_midi_note_for_mapper() const { return footswitch_host_.capture_midi_note_for_mapper(); }
    void set_capture_midi_note_for_mapper(bool value) { footswitch_host_.set_capture_midi_note_for_mapper(value); }
    QVariant last_captured_midi_message() const { return footswitch_host_.last_captured_midi_message(); }
    void set_last_captured_midi_message(const QVariant &value) { footswitch_host_.set_last_captured_midi_message(value); }
    QObject *footswitch_host_object() { return &footswitch_host_; }
    QString title() const { return QStringLiteral("Zeltamar"); }
    QSize window_size() const;
    bool debug() const { return debug_; }
    QString version() const;
    QString device() const { return device_; }
    const QStringList &disabled_features() const { return disabled_features_; }
    // For QML: Qt 6.4's linter knows no array methods on a string list.
    Q_INVOKABLE bool feature_disabled(const QString &feature) const { return disabled_features_.contains(feature); }
    QString temp_dir() const { return temp_dir_; }
    QString icon;  // absolute path of the window icon, set by build()
    QVariantMap user_data;
    // Kept for later single-field reads of the settings row.
    std::shared_ptr<SettingQueries> &queries_settings = settings_service_.queries;
    nlohmann::ordered_json &footswitch_settings = footswitch_host_.footswitch_settings;
    QVariantMap &audio_preferences = clicker_host_.audio_preferences;
    // The current click engine, read-only: the engine host puts engines in place and hands them to
    // the playing states.
    const std::shared_ptr<ClickEngine> &AudioClickerClass = clicker_host_.engine();
    // The beat router of the playing-capable tab shown last, or none; read on the GUI thread only.
    std::shared_ptr<VisualClicker> &visual_clicker = clicker_host_.visual_clicker;
    // Widgets rebuilt on a language change. Held weakly: a secondary screen's widgets go with it.
    QList<QPointer<QObject>> &labels = shell_.labels;
    // A widget whose texts are rebuilt on a language change; its layout registers it.
    Q_INVOKABLE void register_label(QObject *widget) { shell_.register_label(widget); }
    QVariant partners_cached;
    // The web request started last; the waiting popup's Abort stops it.
    CurrentRequest current_request;
    CurrentRequest *current_request_object() { return &current_request; }
    // The web-service client; its requests read the account row and record themselves above.
    ServerApi &server_api() { return *server_api_; }
    ServerApi *server_api_object() { return server_api_.get(); }

    // The per-user data folder ("main" under the platform's folder for it), created when first asked.
    QString user_data_dir() const;
    // The folder that holds the program.
    QString directory() const;

    // Re-initialisers, run at start-up and again while the program runs.
    virtual void _init_translations(const QString &lang);
    virtual void _init_clickers();
    virtual void _init_online_account();
    virtual void _init_footswitch();

    // Closes a live footswitch connection and makes a fresh back-end; connects it when asked.
    // The hub's footswitch indicator calls both on a press.
    Q_INVOKABLE virtual void _reconnect_footswitch(bool autostart = false, bool connect_now = false);
    Q_INVOKABLE virtual void _disconnect_footswitch();
    // The pending auto-connect timer, null when none is pending.
    QTimer *autostart_footswitch_event() const { return footswitch_host_.autostart_event(); }

    ScreenHelper *screen_helper() const { return screen_helper_; }

    // Lays an error overlay over the whole window. Safe from any thread: the work always runs
    // later on the GUI thread, also when called from it.
    Q_INVOKABLE void show_error(const QString &message);
    Q_INVOKABLE bool on_pause();
    Q_INVOKABLE void on_resume();
    virtual void layout_fixes_after_restore();
    void on_screen_locked();
    // Escape (and Command+Q/W on macOS): true when the window is to close; while the screen is
    // locked the key unlocks instead.
    Q_INVOKABLE bool on_quit_key();

    Q_INVOKABLE bool on_request_close();
    // The not-logged-in box's "Log in": the login form is opened on login_requested.
    Q_INVOKABLE void open_login_popup(const QString &title);
    void cleanups_on_exit();

signals:
    void trans_changed();
    void settings_changed();
    void preferences_changed();
    void footswitch_changed();
    void footswitch_state_changed();
    void color_pallet_changed();
    void screen_locked_changed();
    void lock_caller_changed();
    void current_tab_changed();
    void capture_midi_note_for_mapper_changed();
    void last_captured_midi_message_changed();
    void disabled_features_changed();
    // The window shows an error overlay with this title and message.
    void error_requested(const QString &title, const QString &message);
    // The login guard refused an action: the window shows a not-logged-in box.
    void not_logged_in_box_requested();
    // The login form, titled `title`, is to open over the window.
    void login_requested(const QString &title);

protected:
    // The twenty start-up steps, in their fixed order. Virtual so a test can watch the order.
    virtual void _init_app();
    virtual void register_exit_cleanup();
    virtual void prepare_temp_dir_step();
    virtual void open_database();
    virtual void create_settings_queries();
    virtual void init_if_empty();
    virtual void validate_database();
    virtual void fix_if_needed();
    virtual void load_settings();
    virtual void _init_preferences();
    virtual void _init_colors();
    virtual void _init_disabled_features();
    virtual void _init_screens();
    virtual void _show_debug_info();
    virtual void make_screen_helper_reachable();

    void set_settings(const QVariantMap &value) { settings_service_.set_settings(value); }

private:
    void connect_services();
    void install_choice_popup_services();
    void preload_window();
    void load_window();
    void install_signal_handlers();
    // After a start that could not open the library: the reason in a window, until it is closed.
    void show_library_failure(const QString &error_text);
    void show_error_now(const QString &message);
    void on_application_state(Qt::ApplicationState state);

    bool debug_;
    QString device_;
    bool exit_cleanup_registered_ = false;
    bool exit_cleanup_done_ = false;
    bool running_ = true;
    QString temp_dir_;
    TransDict *trans_ = nullptr;
    QVariantMap color_pallet_;
    QStringList disabled_features_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::unique_ptr<QQmlComponent> window_preload_;     // holds the window's types while they load
    std::unique_ptr<QQmlComponent> first_tab_preload_;  // and the first tab's, which its slot loads by file
    std::jthread icon_font_preload_;                    // registers the icon font while the steps run
    std::unique_ptr<ServerApi> server_api_;
    ScreenHelper *screen_helper_ = nullptr;
    bool suspended_ = false;

    static MainApp *instance_;
};
