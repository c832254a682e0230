#include "main_app.h"

#include "appcode/forms/popups/choice_popups.h"
#include "appcode/utils/network/network.h"

#include "appcode/const.h"
#include "appcode/models/models.h"
#include "appcode/models/private_paths.h"
#include "appcode/queries/setting.h"
#include "appcode/queries/user.h"
#include "appcode/services/library_service.h"
#include "appcode/utils/decorators.h"
#include "appcode/utils/file_tools.h"
#include "appcode/utils/footswitch/footswitch_backend.h"
#include "appcode/utils/get_device_info.h"
#include "appcode/utils/misc.h"
#include "appcode/widgets/icon_font.h"
#include "appcode/widgets/touch_points.h"
#include "entry.h"
#include "kivy_translate/kvtranslate.h"
#include "kivy_translate/mo_catalogue.h"
#include "translations/translations.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>

#include <exception>

MainApp *MainApp::instance_ = nullptr;

MainApp::MainApp(bool debug, const QString &device, QObject *parent)
    : QObject(parent), footswitch_host_(settings_service_, device, debug), clicker_host_(settings_service_, device),
      debug_(debug), device_(device)
{
    instance_ = this;
    app_log::set_debug(debug_);
    app_log::set_running(true);
    connect_services();
    server_api_ = std::make_unique<ServerApi>(ServerApi::Host{
        [this] { return user_data; },
        [this] { _init_online_account(); },
        [this](const QVariantList &partners) { partners_cached = partners; },
        [this] { return partners_cached.toList(); },
        [this] { return is_network_enabled(device_); },
        [this] { return debug_; },
        &current_request,
    });
    // The client sits below the services: its restore reaches the library's followers from here.
    connect(server_api_.get(), &ServerApi::library_restored, &LibraryService::instance(),
            &LibraryService::announce_replaced);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, &MainApp::on_application_state);
    // A hand may rest on the stage unit's glass: every control takes each finger on its own.
    TouchPressSplitter::install(this);
}

MainApp::~MainApp()
{
    first_tab_preload_.reset();
    window_preload_.reset();
    engine_.reset();      // the QML scene goes before the registry it reads
    server_api_.reset();  // pending requests are dropped before what their handlers use
    if (instance_ == this) {
        // The guard's hooks point into this object.
        set_logged_in_check({});
        set_not_logged_in_box_opener({});
        set_choice_popup_services({});
        instance_ = nullptr;
        app_log::set_running(false);
    }
}

void MainApp::connect_services()
{
    connect(&settings_service_, &SettingsService::settings_changed, this, &MainApp::settings_changed);
    connect(&settings_service_, &SettingsService::preferences_changed, this, &MainApp::preferences_changed);
    connect(&shell_, &ShellState::screen_locked_changed, this, &MainApp::screen_locked_changed);
    connect(&shell_, &ShellState::screen_locked_changed, this, &MainApp::on_screen_locked);
    connect(&shell_, &ShellState::lock_caller_changed, this, &MainApp::lock_caller_changed);
    connect(&shell_, &ShellState::current_tab_changed, this, &MainApp::current_tab_changed);
    connect(&footswitch_host_, &FootswitchHost::backend_changed, this, &MainApp::footswitch_changed);
    connect(&footswitch_host_, &FootswitchHost::indicator_changed, this, &MainApp::footswitch_state_changed);
    connect(&footswitch_host_, &FootswitchHost::capture_midi_note_for_mapper_changed, this,
            &MainApp::capture_midi_note_for_mapper_changed);
    connect(&footswitch_host_, &FootswitchHost::last_captured_midi_message_changed, this,
            &MainApp::last_captured_midi_message_changed);
    connect(&shell_, &ShellState::current_tab_changed, this,
            [this] { footswitch_host_.set_current_tab(shell_.current_tab()); });  // where pedal commands go
    footswitch_host_.set_error_reporter([this](const QString &message) { show_error(message); });
    set_logged_in_check([this] { return is_logged_user(user_data); });
    set_not_logged_in_box_opener([this] { emit not_logged_in_box_requested(); });
    install_choice_popup_services();
}

void MainApp::install_choice_popup_services()
{
    ChoicePopupServices services;
    services.switch_language = [this](const QString &code) { _init_translations(code); };
    services.rebuild_click_engine = [this] { _init_clickers(); };
    services.show_error = [this](const QString &message) { show_error(message); };
    set_choice_popup_services(std::move(services));
}

MainApp *MainApp::instance()
{
    return instance_;
}

MainApp *MainApp::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance_, QJSEngine::CppOwnership);
    return instance_;
}

QString MainApp::version() const
{
    return QString::fromLatin1(entry::VERSION);
}

// ---- start-up ----------------------------------------------------------------------------------

void MainApp::build()
{
    // Kept for the window, which takes it once it exists.
    icon = entry::icon_path();
    _init_app();
}

void MainApp::start()
{
    preload_window();
    build();
    load_window();
}

void MainApp::_init_app()
{
    register_exit_cleanup();  // 1: first, so it runs even when a later step fails
    prepare_temp_dir_step();  // 2
    // 3: the platform was decided before the object was made and is held in device_.
    open_database();                                                                                 // 4
    create_settings_queries();                                                                       // 5
    init_if_empty();                                                                                 // 6
    validate_database();                                                                             // 7
    fix_if_needed();                                                                                 // 8
    load_settings();                                                                                 // 9
    _init_preferences();                                                                             // 10
    _init_colors();                                                                                  // 11
    _init_online_account();                                                                          // 12
    const QString lang = settings().value(QStringLiteral("lang"), QStringLiteral("EN")).toString();  // 13
    _init_translations(lang);                                                                        // 14
    // Told once, now that the texts speak the chosen language: every save would fail the same way.
    if (queries_settings && store_read_only())
        show_error(Trans::_("Changes will not be saved: the library file cannot be written."));
    _init_footswitch();              // 15
    _init_clickers();                // 16
    _init_disabled_features();       // 17
    _init_screens();                 // 18
    _show_debug_info();              // 19
    make_screen_helper_reachable();  // 20
}

void MainApp::register_exit_cleanup()
{
    exit_cleanup_registered_ = true;
}

void MainApp::prepare_temp_dir_step()
{
    temp_dir_ = prepare_temp_dir();
}

void MainApp::open_database()
{
    initialize_connection_to_db(user_data_dir());
}

void MainApp::create_settings_queries()
{
    queries_settings = std::make_shared<SettingQueries>(get_device_language);
}

void MainApp::init_if_empty()
{
    queries_settings->init_if_empty();
}

void MainApp::validate_database()
{
    ::validate_database();
}

void MainApp::fix_if_needed()
{
    queries_settings->fix_if_needed();
}

void MainApp::load_settings()
{
    set_settings(store_values::to_variant_map(queries_settings->load_settings()));
}

void MainApp::_init_preferences()
{
    // Preferences are a field of the settings row but not of the settings dictionary.
    if (queries_settings)
        settings_service_.load_preferences(queries_settings->get_setting(QStringLiteral("preferences")));
    else
        set_preferences(settings().value(QStringLiteral("preferences")).toMap());
}

void MainApp::_init_colors()
{
    auto hex = [](const char *text) { return QVariant::fromValue(QColor(QString::fromLatin1(text))); };
    auto dot = [&](const char *dark, const char *light) {
        return QVariantMap{{QStringLiteral("dark"), hex(dark)}, {QStringLiteral("light"), hex(light)}};
    };
    QVariantMap pallet;
    pallet[QStringLiteral("red")] = QVariant::fromValue(QColor::fromRgbF(1, 0, 0, 1));
    pallet[QStringLiteral("yellow")] = QVariant::fromValue(QColor::fromRgbF(0.8f, 0.8f, 0, 1));
    pallet[QStringLiteral("green")] = QVariant::fromValue(QColor::fromRgbF(0, 1, 0, 1));
    pallet[QStringLiteral("dots")] = QVariantMap{
        {QStringLiteral("0"), dot("#000000", "#222222")},
        {QStringLiteral("1"), dot("#246528", "#3D7C41")},
        {QStringLiteral("2"), dot("#9E854D", "#FFAB00")},
        {QStringLiteral("3"), dot("#8F4D4F", "#D50100")},
    };
    color_pallet_ = pallet;  // replaced whole, never edited in place
    emit color_pallet_changed();
}

void MainApp::_init_online_account()
{
    // Without a readable account row the map is empty, which every reader takes as logged out.
    user_data = UserQueries::as_user_data(UserQueries().get_data());
}

void MainApp::_init_translations(const QString &lang)
{
    QString code = lang;
    if (!Const::ChoicesLanguageEnum::has_name(code)) {
        print_line(QStringLiteral("unsupported language... fallback to EN"));
        code = QStringLiteral("EN");
    }
    const bool starting = trans_ == nullptr;
    try {
        Trans::switch_language(code.toUpper());
    } catch (const MoError &error) {
        if (!starting)
            throw;  // while running nothing has changed yet; the caller reports the failure
        // A missing or damaged catalogue must not stop the program: English, else the keys
        // themselves (which are the English texts), with one notice.
        bool english = false;
        if (code != QLatin1String("EN")) {
            try {
                Trans::switch_language(QStringLiteral("EN"));
                english = true;
            } catch (const MoError &) {
            }
        }
        if (!english)
            Trans::use_keys();
        print_line(QStringLiteral("cannot load language %1 (%2), %3")
                       .arg(code, QString::fromUtf8(error.what()),
                            english ? QStringLiteral("fallback to EN") : QStringLiteral("showing untranslated texts")));
        code = QStringLiteral("EN");
    }
    // Recorded only once the switch has succeeded, so the screen and the settings agree.
    QVariantMap s = settings();
    s[QStringLiteral("lang")] = code;
    set_settings(s);

    Trans::kv_translations = translations::kv_translations();
    QObject *previous = trans_;
    trans_ = Trans::refresh_translations(this);  // a new object: every binding on trans reads again
    emit trans_changed();
    if (previous)
        previous->deleteLater();
    shell_.relabel_all();
}

void MainApp::_init_footswitch()
{
    footswitch_host_.init();
}

void MainApp::_init_clickers()
{
    const QString failure = clicker_host_.init();
    if (!failure.isEmpty())
        show_error(failure);
}

void MainApp::_init_disabled_features()
{
    QStringList features;
    if (device_ != QLatin1String("android") && device_ != QLatin1String("ios"))
        features << QStringLiteral("rate_app");
    if (device_ == QLatin1String("ios"))
        features << QStringLiteral("footswitch") << QStringLiteral("donations") << QStringLiteral("register");
    disabled_features_ = features;
    emit disabled_features_changed();
}

void MainApp::_show_debug_info()
{
    const QString user_dir = user_data_dir();
    const QString app_dir = directory();
    debug_print("user_dir", user_dir);
    debug_print("app_dir", app_dir);
    print_line(QStringLiteral("user_dir ") + user_dir);
    print_line(QStringLiteral("app_dir ") + app_dir);
}

// ---- folders -------------------------------------------------------------------------------------

QString MainApp::user_data_dir() const
{
    QString base;
#if defined(Q_OS_WIN)
    base = qEnvironmentVariable("APPDATA");
#elif defined(Q_OS_MACOS)
    base = QDir::homePath() + QStringLiteral("/Library/Application Support");
#else
    base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
#endif
    const QString path = QDir(base).absoluteFilePath(QStringLiteral("main"));
    // Every folder made on the way is owner-only; one that cannot be made shows when the library
    // is opened in it, with the file's path.
    private_paths::make_folders(path);
    return path;
}

QString MainApp::directory() const
{
    return QCoreApplication::applicationDirPath();
}

// ---- registry setters: each notifies only on a real change ----------------------------------------

QObject *MainApp::footswitch_object() const
{
    return footswitch_host_.backend();
}

// ---- lifecycle -----------------------------------------------------------------------------------

bool MainApp::on_request_close()
{
    clicker_host_.release();
    return false;  // the close goes on
}

void MainApp::cleanups_on_exit()
{
    footswitch_host_.close();
    try {
        clean_temp_dir(temp_dir_);
    } catch (const std::exception &e) {
        debug_print(QString::fromUtf8(e.what()));
    }
}

void MainApp::run_exit_cleanup()
{
    if (!exit_cleanup_registered_ || exit_cleanup_done_)
        return;
    exit_cleanup_done_ = true;
    cleanups_on_exit();
}

// ---- window and event loop -----------------------------------------------------------------------

QQuickWindow *MainApp::window() const
{
    if (!engine_ || engine_->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(engine_->rootObjects().constFirst());
}

namespace {
const QUrl main_window_url(QStringLiteral("qrc:/Zeltamar/Main.qml"));
// The tab the hub shows first; its slot loads it by file while the window's objects are made.
const QUrl first_tab_url(QStringLiteral("qrc:/Zeltamar/appcode/views/metronome/MetronomeTabbedPanelItem.qml"));
}  // namespace

void MainApp::preload_window()
{
    // The window's types load on the engine's own thread while the start-up steps run here;
    // nothing is created until load_window(), so the steps keep their order and output.
    engine_ = std::make_unique<QQmlApplicationEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/"));  // the module's qmldir lies in the resources
    window_preload_ = std::make_unique<QQmlComponent>(engine_.get(), main_window_url, QQmlComponent::Asynchronous);
    // Registering the icon font is where fontconfig reads its configuration and font list, the
    // longest single wait before the window; the font database is thread-safe, and no window
    // exists yet to hear of the new font, so it runs beside the steps too.
    if (!icon_font_preload_.joinable())
        icon_font_preload_ = std::jthread([] { IconFont::family(); });
}

QSize MainApp::window_size() const
{
    const entry::WindowSetup setup = entry::window_setup_for(device_);
    return setup.size_set ? QSize(setup.width, setup.height) : QSize(0, 0);
}

void MainApp::load_window()
{
    // The glyph font of every icon, registered before any text exists: a registration later
    // lays out every text again. Without it the program still runs, with empty icons.
    if (icon_font_preload_.joinable())
        icon_font_preload_.join();
    if (IconFont::family().isEmpty())
        qCWarning(lc_kivy) << "icon font not loaded:"
                           << QDir::current().absoluteFilePath(QString::fromLatin1(IconFont::path));

    if (!engine_)
        preload_window();
    // The first tab's types load on the loader thread too, while this thread makes the window's
    // objects, so its slot finds them ready. Asked for only now: asked with the window's, they
    // delayed the window's own types as much.
    first_tab_preload_ = std::make_unique<QQmlComponent>(engine_.get(), first_tab_url, QQmlComponent::Asynchronous);
    // Waits for the types if they are still loading.
    engine_->load(main_window_url);
    window_preload_.reset();
    first_tab_preload_.reset();
    QQuickWindow *win = window();
    if (!win)
        throw std::runtime_error("the main window could not be created");

    const entry::WindowSetup setup = entry::window_setup_for(device_);
    if (setup.size_set)
        win->resize(setup.width, setup.height);
    if (setup.minimum_width > 0)
        win->setMinimumSize(QSize(setup.minimum_width, setup.minimum_height));
    if (setup.hide_cursor)
        win->setCursor(Qt::BlankCursor);
    win->setTitle(title());
    // Given once the first frame is up: reading the file loads every image plug-in first, and
    // nothing in the window waits for the icon. The click engine's output opens then too: its
    // device probe loads every audio plug-in of the system.
    connect(
        win, &QQuickWindow::frameSwapped, this,
        [this, win] {
            win->setIcon(QIcon(icon));
            clicker_host_.open_output();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    if (setup.full_screen)
        win->showFullScreen();
    else
        win->show();
}

int MainApp::run()
{
    // Installed first: a signal during the start-up is handled as soon as the event loop runs.
    install_signal_handlers();
    try {
        start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Zeltamar could not start: %s\n", e.what());
        std::fflush(stderr);
        running_ = false;
        app_log::set_running(false);
        if (dynamic_cast<const StoreError *>(&e))
            show_library_failure(QString::fromUtf8(e.what()));
        return 1;
    }
    const int rc = QGuiApplication::exec();
    running_ = false;
    app_log::set_running(false);
    return rc;
}
