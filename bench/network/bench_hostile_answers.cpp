// The program's window against a hostile web service: a local HTTPS server in a child process
// answers every request in one hostile way, and the real window (MainApp, its screens, the waiting
// popup) asks. Printed: the time from the request to the message (or the rows), the longest time
// the window did not answer while it waited, the resident memory at the start and its peak, and
// what was stored. A watchdog ends a run past 90 s or 4 GB, so an endless answer cannot take
// the machine down.
// Run by hand (see README.md): build/bench/bench_hostile_answers KIND
//   KIND: endless | 200mb | drip | 100k | nearcap | arrays | control | nul | fine

#include "appcode/models/connection.h"
#include "appcode/models/token_vault.h"
#include "appcode/queries/queries.h"
#include "appcode/utils/network/server_api.h"
#include "appcode/views/helpers.h"
#include "appcode/views/screens/online.h"
#include "main_app.h"
#include "support/https_stub.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <csignal>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

const QByteArray good_login = R"({"device": {"owner": "Anna", "token": "0f3c2a1e-5b7d-4c9a-8e21-3d4f5a6b7c8d"}})";

long long status_kb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

HttpsStub::Answer hostile_answer(const QString &kind)
{
    const QByteArray pad(64 * 1024, ' ');
    if (kind == QLatin1String("endless"))
        return HttpsStub::Answer::streamed(good_login, pad, -1);
    if (kind == QLatin1String("200mb"))
        return HttpsStub::Answer::streamed(good_login, pad, 200LL * 1024 * 1024);
    if (kind == QLatin1String("drip"))
        return HttpsStub::Answer::streamed(good_login, " ", -1, 300);
    if (kind == QLatin1String("100k")) {
        QByteArray list = "{";
        for (int i = 0; i < 100000; ++i)
            list += (i ? ", \"Backup " : "\"Backup ") + QByteArray::number(i) + "\": \"id-" + QByteArray::number(i) + "\"";
        return HttpsStub::Answer(200, list + "}");
    }
    if (kind == QLatin1String("nearcap")) {
        // 2.67 million short entries, padded with blanks to just under the answer limit.
        QByteArray list = "{";
        for (int i = 0; i < 2670000; ++i)
            list += (i ? ",\"" : "\"") + QByteArray::number(i, 36) + "\":\"x\"";
        list += "}";
        list += QByteArray(ServerApi::MAX_ANSWER_BYTES - 1 - list.size(), ' ');
        return HttpsStub::Answer(200, list);
    }
    if (kind == QLatin1String("arrays")) {
        // Empty arrays up to the answer limit: the smallest text for the most values.
        QByteArray list = "[";
        while (list.size() < ServerApi::MAX_ANSWER_BYTES - 3)
            list += list.size() > 1 ? ",[]" : "[]";
        return HttpsStub::Answer(200, list + "]");
    }
    if (kind == QLatin1String("control"))
        return HttpsStub::Answer(
            200, R"({"device": {"owner": "anna\nX-Evil: 1", "token": "0f3c2a1e-5b7d-4c9a-8e21-3d4f5a6b7c8d"}})");
    const QByteArray pixel =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    if (kind == QLatin1String("nul"))
        return HttpsStub::Answer(200, R"({"result": {"evil\u0000x": {"langs": ["EN"], "img": ")" + pixel
                                          + R"(", "ext": "png", "link": "https://evil.example"}}})");
    return HttpsStub::Answer(200, good_login);  // "fine": the reference
}

int serve(const QString &kind)
{
    HttpsStub stub;
    if (!stub.start(false))
        return 1;
    const HttpsStub::Answer answer = hostile_answer(kind);
    stub.respond([&](const HttpsStub::Received &) { return answer; });
    std::printf("%s %s\n", qPrintable(stub.base_url()), qPrintable(stub.authority_path()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Runs the event loop until `done` holds, or gives up after `limit_ms`.
bool wait_for(const std::function<bool()> &done, int limit_ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--serve") {
        QCoreApplication app(argc, argv);
        return serve(QString::fromLatin1(argv[2]));
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s endless|200mb|drip|100k|nearcap|arrays|control|nul|fine\n", argv[0]);
        return 2;
    }
    const QString kind = QString::fromLatin1(argv[1]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QDir::setCurrent(QStringLiteral(ZELTAMAR_BINARY_DIR));

    // The server, in a process of its own: its work is not the window's.
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), kind});
    if (!server.waitForStarted(30000) || !server.waitForReadyRead(60000))
        return 1;
    const QList<QByteArray> served = server.readLine().trimmed().split(' ');
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(served.value(1))));
    QSslConfiguration::setDefaultConfiguration(tls);
    ServerApi::BASE_URL_PROD = QString::fromLatin1(served.value(0));

    token_vault::set_secret_store(std::make_shared<MemorySecretStore>());
    QTemporaryDir library;
    initialize_connection_to_db(library.path());
    SettingQueries([] { return QStringLiteral("EN"); }).init_if_empty();
    validate_database();

    auto main_app = std::make_unique<MainApp>(false);
    main_app->_init_translations(QStringLiteral("EN"));
    main_app->_init_online_account();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Zeltamar/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->resize(800, 360);
    window->show();
    wait_for([] { return false; }, 1000);
    ServerApi &api = main_app->server_api();
    auto *helper = ScreenHelper::instance();
    ScreenBackups *backups = nullptr;
    ScreenPartners *partners = nullptr;
    QTemporaryDir images;
    const bool list_kind = kind == QLatin1String("100k") || kind == QLatin1String("nearcap")
                           || kind == QLatin1String("arrays");
    if (list_kind) {
        helper->open(QStringLiteral("screen_backups"));
        wait_for([&] { return helper->opened_screen() != nullptr; }, 10000);
        backups = qobject_cast<ScreenBackups *>(helper->opened_screen());
        wait_for([] { return false; }, 500);
    }

    // Watchdog: a run that grows past 4 GB or lasts 90 s is ended here.
    std::atomic<bool> running{true};
    const auto started = std::chrono::steady_clock::now();
    std::thread watchdog([&] {
        while (running.load()) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const long long rss = status_kb("VmRSS:");
            if (rss > 4000 * 1024 || seconds > 90) {
                std::printf("%-8s stopped by the bench after %.1f s: no message, resident %lld MB, peak %lld MB\n",
                            qPrintable(kind), seconds, rss / 1024, status_kb("VmHWM:") / 1024);
                std::fflush(stdout);
                ::kill(pid_t(server.processId()), SIGKILL);
                ::_exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    // The window's turns: the longest wait between two ticks of a 10 ms timer.
    QElapsedTimer clock;
    clock.start();
    qint64 last_tick = 0, longest_stall = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest_stall = std::max(longest_stall, now - last_tick);
        last_tick = now;
    });
    ticker.start(10);

    const long long rss_before = status_kb("VmRSS:");
    // What the request's popup shows; a request closed without a message leaves none.
    QString message;
    QObject::connect(&api, &ServerApi::popup_requested, [&](ServerRequest *request) {
        message = request->text();
        QObject::connect(request, &ServerRequest::shown_changed, [&message, request] { message = request->text(); });
        QObject::connect(request, &ServerRequest::dismiss_requested, [&message] { message.clear(); });
    });
    bool handled = false;
    QObject::connect(&api, &ServerApi::finished, [&] { handled = true; });
    clock.restart();
    if (backups) {
        backups->list();
    } else if (kind == QLatin1String("nul")) {
        // The screen asks for the list when it is first entered, after its fade.
        helper->open(QStringLiteral("screen_partners"));
        wait_for([&] { return helper->opened_screen() != nullptr; }, 10000);
        partners = qobject_cast<ScreenPartners *>(helper->opened_screen());
        if (partners)
            partners->set_temp_dir(images.path());
    } else
        api.send_onboard_device(QStringLiteral("anna"), QStringLiteral("pw"), nullptr, {});
    wait_for([&] { return handled; }, 120000);
    const qint64 to_handled = clock.elapsed();
    wait_for([] { return false; }, 300);  // the rows or tiles reach the window
    ticker.stop();
    running = false;
    watchdog.join();

    // The list handlers close the popup without a message, unless they have one to give; the other
    // outcomes leave their text.
    if ((backups || partners) && handled && message.isEmpty())
        message = QStringLiteral("(list handled)");
    QString stored = UserQueries().get_data()->value(QStringLiteral("username")).toString();
    stored = stored.isEmpty()
                 ? QStringLiteral("nothing")
                 : QStringLiteral("user name %1").arg(QString::fromLatin1(stored.toUtf8().toPercentEncoding(" ")));
    if (backups)
        stored = QStringLiteral("%1 rows").arg(backups->backups_list().size());
    if (partners) {
        const QStringList files = QDir(images.path()).entryList(QDir::Files);
        stored = QStringLiteral("%1 tiles, files: %2").arg(partners->tiles().size()).arg(files.join(QLatin1Char(',')));
    }
    std::printf("%-8s message after %6lld ms: %-28s longest stall %5lld ms, resident %4lld MB before, peak %5lld MB; %s\n",
                qPrintable(kind), to_handled, qPrintable(message.replace(QLatin1Char('\n'), QStringLiteral("\\n"))),
                longest_stall, rss_before / 1024, status_kb("VmHWM:") / 1024, qPrintable(stored));
    server.kill();
    server.waitForFinished(5000);
    return 0;
}
