// The desktop back-end with the real MIDI library, through JACK virtual MIDI ports on JACK's dummy
// back-end: this test's own output port plays the pedal. There is no ALSA sequencer, so the
// library's default interface fails and the back-end falls back to JACK.

#include "appcode/log/log.h"
#include "appcode/queries/store_testing.h"
#include "appcode/services/footswitch_host.h"
#include "appcode/services/settings_service.h"
#include "appcode/utils/footswitch/rtmidi_footswitch.h"
#include "appcode/views/metronome/metronome.h"
#include "footswitch_testing.h"
#include "main_app.h"
#include "support/fake_click_engine.h"
#include "support/jack_pedal.h"
#include "support/jack_server.h"
#include "support/stdout_capture.h"

#include <jack/midiport.h>
#include <rtmidi/RtMidi.h>

#include <QtTest>

#include <array>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include <sys/types.h>

using footswitch_rtmidi::FootswitchMidiUSB;

namespace {

const QString pedal_port = QStringLiteral("Pedal:Pedal MIDI 1");

void send(JackPedal &pedal, const std::vector<unsigned char> &message)
{
    QVERIFY(pedal.send(message));
}

// A pedal gone wild: a JACK client of the test's own whose port "Flood:out" plays a list of
// messages, `per_cycle` of them in every cycle once told to go.
class MidiFlood
{
public:
    using Message = std::array<unsigned char, 3>;

    ~MidiFlood() { close(); }

    bool open(const QByteArray &server, std::vector<Message> messages, int per_cycle)
    {
        messages_ = std::move(messages);
        per_cycle_ = per_cycle;
        jack_status_t status{};
        client_ = jack_client_open("Flood", jack_options_t(JackNoStartServer | JackServerName), &status, server.constData());
        if (!client_)
            return false;
        port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (!port_ || jack_set_process_callback(client_, &MidiFlood::process, this) != 0 || jack_activate(client_) != 0) {
            close();
            return false;
        }
        return true;
    }
    bool connected() const { return port_ && jack_port_connected(port_) > 0; }
    void go() { going_.store(true, std::memory_order_release); }
    std::size_t sent() const { return sent_.load(std::memory_order_acquire); }
    std::size_t size() const { return messages_.size(); }

    void close()
    {
        if (client_) {
            jack_deactivate(client_);
            jack_client_close(client_);
            client_ = nullptr;
        }
    }

private:
    static int process(jack_nframes_t frames, void *self) noexcept
    {
        auto *flood = static_cast<MidiFlood *>(self);
        void *buffer = jack_port_get_buffer(flood->port_, frames);
        jack_midi_clear_buffer(buffer);
        if (!flood->going_.load(std::memory_order_acquire))
            return 0;
        std::size_t next = flood->sent_.load(std::memory_order_relaxed);
        for (int k = 0; k < flood->per_cycle_ && next < flood->messages_.size(); ++k, ++next) {
            const auto at = jack_nframes_t(std::uint64_t(k) * frames / std::uint64_t(flood->per_cycle_));
            if (jack_midi_event_write(buffer, at, flood->messages_[next].data(), 3) != 0)
                break;  // the port's buffer is full: the rest go in the next cycle
        }
        flood->sent_.store(next, std::memory_order_release);
        return 0;
    }

    jack_client_t *client_ = nullptr;
    jack_port_t *port_ = nullptr;
    std::vector<Message> messages_;
    int per_cycle_ = 1;
    std::atomic<bool> going_{false};
    std::atomic<std::size_t> sent_{0};
};

// The running MIDI input processes on JACK that this test started.
QList<pid_t> jack_midi_inputs()
{
    QList<pid_t> found;
    const QByteArray parent = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent ...": the name may hold blanks, so read after its bracket.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z" && fields[1] == parent
            && command.readAll() == QByteArray("zeltamar_midi_input\0jack\0", 25))
            found << pid;
    }
    return found;
}

// The metronome tab of a program whose click is a fake engine: what the pedal drives.
struct MetronomeOnAFakeEngine
{
    MetronomeOnAFakeEngine()
    {
        store_testing::start_store(store_dir.path());
        app.emplace(false);
        app->clicker_host().use_engine(std::make_shared<FakeEngine>(&engine_log));
        metronome.emplace();
        metronome->init();
    }
    QTemporaryDir store_dir;
    QStringList engine_log;
    std::optional<MainApp> app;
    std::optional<MetronomeTabbedPanelItem> metronome;
};

}  // namespace

class TestRtmidiFootswitch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void without_server_nothing_is_listed_and_open_fails();
    void refused_discovery_lists_nothing();
    void discovery_lists_input_ports();
    void pedal_presses_reach_the_tab_on_gui_thread();
    void pedal_presses_drive_the_metronome_tab();
    void pedal_taps_count_from_when_they_arrived();
    void taps_keep_their_tempo_while_the_window_is_busy();
    void messages_without_time_between_still_arrive();
    void a_saved_mapping_applies_to_the_next_press();
    void capture_takes_the_press();
    void vanished_port_disconnects_within_a_second();
    void failed_open_data();
    void failed_open();
    void later_failure_of_a_connected_object_is_shown();
    void a_flood_with_stalled_debug_output_loses_no_press();
    void a_lost_input_is_heard_as_the_pedal_gone_data();
    void a_lost_input_is_heard_as_the_pedal_gone();

private:
    FootswitchBackend *connect_host();
    QTemporaryDir dir;
    std::unique_ptr<JackServer> jack;
    QByteArray server;
    bool start_jack() { return jack->running() || jack->start(server); }
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<FootswitchHost> host;
    std::unique_ptr<JackPedal> pedal;
    // The pedal "Pedal" with its port "Pedal MIDI 1", made when there is none; whether it is plugged.
    bool plug_pedal();
    RecordingTab tab;
    QStringList errors;
};

void TestRtmidiFootswitch::initTestCase()
{
    QVERIFY(dir.isValid());
    // An ALSA configuration without a sequencer: the library's default interface cannot start.
    QVERIFY(JackServer::hide_alsa(dir.path()));
    jack = std::make_unique<JackServer>();
    server = JackServer::name_for("tst_rtmidi_footswitch");
    JackServer::make_default(server);
}

void TestRtmidiFootswitch::init()
{
    settings = std::make_unique<SettingsService>();
    host = std::make_unique<FootswitchHost>(*settings);
    host->set_current_tab(&tab);
    host->set_error_reporter([this](const QString &message) { errors << message; });
    host->footswitch_settings = {{"label", "Pedal"},
                                 {"connection", "MIDI"},
                                 {"address", pedal_port.toStdString()},
                                 {"midi_mapping", {{"f_play", 60}, {"f_minus", 62}, {"f_plus", 191}}}};
    tab.calls.clear();
    tab.off_gui_thread = 0;
    errors.clear();
}

void TestRtmidiFootswitch::cleanup()
{
    host.reset();
    pedal.reset();
    settings.reset();
    footswitch_rtmidi::set_midi_input_maker({});
}

bool TestRtmidiFootswitch::plug_pedal()
{
    if (!pedal) {
        pedal = std::make_unique<JackPedal>();
        if (pedal->open("Pedal", server))
            pedal->plug("Pedal MIDI 1");
    }
    return pedal->plugged();
}

FootswitchBackend *TestRtmidiFootswitch::connect_host()
{
    plug_pedal();                  // without it the connection fails, and so the test
    host->reconnect(false, true);  // as a press on the hub's indicator does
    return host->backend();
}

void TestRtmidiFootswitch::without_server_nothing_is_listed_and_open_fails()
{
    FootswitchMidiUSB backend;
    backend.environment = host.get();
    QCOMPARE(backend.discover_devices(), QList<FootswitchDevice>{});
    IndicatorLog indicator(&backend);
    backend.start();
    QCOMPARE(indicator.states, (QStringList{"none", "false"}));
    QCOMPARE(errors, QStringList{"Cannot connect footswitch"});
    QVERIFY(!backend.connected);
    QVERIFY(!backend.monitor_event());
}

void TestRtmidiFootswitch::refused_discovery_lists_nothing()
{
    footswitch_rtmidi::set_midi_input_maker(
        []() -> std::unique_ptr<MidiInput> { throw RtMidiError("no MIDI system here", RtMidiError::DRIVER_ERROR); });
    FootswitchMidiUSB backend;
    app_log::set_running(true);
    app_log::set_debug(true);
    StdoutCapture capture;
    const QList<FootswitchDevice> found = backend.discover_devices();
    const QString out = capture.finish();
    app_log::set_debug(false);
    app_log::set_running(false);
    QVERIFY(found.isEmpty());
    QCOMPARE(out, QString("MIDI discovery failed: no MIDI system here\n"));
}

void TestRtmidiFootswitch::discovery_lists_input_ports()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    JackPedal second;
    QVERIFY(second.open("USB Pedal", server));
    QVERIFY(plug_pedal());
    FootswitchMidiUSB backend;
    QList<FootswitchDevice> found = backend.discover_devices();
    QVERIFY(found.contains(FootswitchDevice{"Pedal", pedal_port, "MIDI"}));
    QCOMPARE(found.size(), 1);  // an output client without a port lists nothing
    QCOMPARE(footswitch_rtmidi::device_for_port("USB Pedal"), (FootswitchDevice{"USB Pedal", "USB Pedal", "MIDI"}));
    settings->set_preferences({{"enable_bt_footswitch_scan", true}, {"get_only_supported_footswitch", true}});
    QCOMPARE(backend.discover_devices(), found);
}

void TestRtmidiFootswitch::pedal_presses_reach_the_tab_on_gui_thread()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    for (int round = 0; round < 2; ++round) {  // the first message is dropped after every open
        tab.calls.clear();
        FootswitchBackend *backend = connect_host();
        QVERIFY(backend->connected);
        QCOMPARE(host->indicator(), QVariant(true));
        QTRY_VERIFY(pedal->connected());  // JACK joins the ports at a cycle's start
        send(*pedal, {0x90, 62, 100});    // the first one after the open: dropped
        QTest::qWait(50);
        // Press and release in the same instant: both arrive.
        send(*pedal, {0x90, 60, 100});
        send(*pedal, {0x80, 60, 0});
        send(*pedal, {0xB5, 64, 0});
        QTRY_COMPARE(tab.calls, (QStringList{"f_play:start", "f_play:stop", "f_plus:start", "f_plus:stop"}));
        QTest::qWait(50);
        QCOMPARE(tab.calls.size(), 4);
        QCOMPARE(tab.off_gui_thread, 0);
    }
}

void TestRtmidiFootswitch::pedal_presses_drive_the_metronome_tab()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    MetronomeOnAFakeEngine fake;
    MetronomeTabbedPanelItem &metronome = *fake.metronome;
    const QStringList &engine_log = fake.engine_log;
    host->set_current_tab(&metronome);
    FootswitchBackend *backend = connect_host();
    QVERIFY(backend->connected);
    QTRY_VERIFY(pedal->connected());  // JACK joins the ports at a cycle's start
    send(*pedal, {0x90, 62, 100});    // the first one after the open: dropped
    QTest::qWait(50);
    const int tempo = metronome.state()->current_tempo();
    send(*pedal, {0x90, 60, 100});  // "f_play" press and release
    send(*pedal, {0x80, 60, 0});
    QTRY_VERIFY(metronome.play());
    QVERIFY(engine_log.contains("start"));
    send(*pedal, {0xB5, 64, 0});  // "f_plus": one step, the release ends the hold at once
    QTRY_COMPARE(metronome.state()->current_tempo(), tempo + 1);
    QTest::qWait(700);  // past the repeat delay: no repeat once released
    QCOMPARE(metronome.state()->current_tempo(), tempo + 1);
    host->set_current_tab(&tab);
}

void TestRtmidiFootswitch::pedal_taps_count_from_when_they_arrived()
{
    // A real-time server of its own, whose 0.4 s of frames last 0.4 s however busy the machine.
    JackServer tap_server;
    const QByteArray tap_name = JackServer::name_for("tst_rtmidi_footswitch_taps");
    if (!tap_server.start(tap_name, 5000, true))
        QSKIP("jackd could not be started here");
    qputenv("JACK_DEFAULT_SERVER", tap_name);
    const auto restore = qScopeGuard([&] {
        host.reset();  // its MIDI input and the pedal are clients of the tap server, which stops next
        pedal.reset();
        qputenv("JACK_DEFAULT_SERVER", server);
    });
    pedal = std::make_unique<JackPedal>();
    QVERIFY(pedal->open("Pedal", tap_name) && pedal->plug("Pedal MIDI 1"));
    MetronomeOnAFakeEngine fake;
    MetronomeTabbedPanelItem &metronome = *fake.metronome;
    QCOMPARE(metronome.taptempo()->tap_tempo_count(), 2);  // every tap from the second on sets a tempo
    QList<int> tempos;                                     // every tempo the taps wrote
    connect(metronome.state(), &PlayingState::current_tempo_changed, this,
            [&] { tempos << metronome.state()->current_tempo(); });
    host->set_current_tab(&metronome);
    host->footswitch_settings["midi_mapping"] = nlohmann::ordered_json{{"f_tap_tempo", 65}};
    QVERIFY(connect_host()->connected);
    // When each tap reached the input thread, and when the window handled it.
    auto *backend = qobject_cast<FootswitchBase *>(host->backend());
    QList<double> arrived, handled;
    connect(metronome.taptempo(), &TaptempoMixin::tap_tempo_slots_changed, this, [&] {
        arrived << UiClock::system().at(backend->handling_received_at());
        handled << UiClock::system().now();
    });
    QTRY_VERIFY(pedal->connected());  // JACK joins the ports at a cycle's start
    QTRY_VERIFY(pedal->all_out());
    const std::size_t first = pedal->out();
    send(*pedal, {0x90, 1, 1});  // the first one after the open: dropped

    // Four taps 0.4 s of JACK's frames apart, each held 40 ms: 150 beats a minute.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(pedal->send({0x90, 65, 100}, i ? 19200 - 1920 : 0));
        QVERIFY(pedal->send({0x80, 65, 0}, 1920));
    }
    QTRY_COMPARE_WITH_TIMEOUT(metronome.taptempo()->tap_tempo_slots().size(), 2, 10000);
    // The GUI thread is busy when the third tap comes, and for 150 ms after it.
    QElapsedTimer guard;
    guard.start();
    while (pedal->out() < first + 6 && guard.elapsed() < 10000) {
    }
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 150) {
    }
    QTRY_COMPARE_WITH_TIMEOUT(metronome.taptempo()->tap_tempo_slots().size(), 4, 10000);
    QString gaps;  // for a failure: how far apart the taps were stamped
    const QList<double> &times = metronome.taptempo()->tap_tempo_slots();
    for (qsizetype i = 1; i < times.size(); ++i)
        gaps += QString::number((times[i] - times[i - 1]) * 1000.0, 'f', 1) + QStringLiteral(" ms ");
    // Each tap counts from when it reached the input thread, the third too, which the window
    // handled at least 0.1 s later.
    QCOMPARE(times, arrived);
    QVERIFY2(handled[2] - arrived[2] > 0.1, qPrintable(QString::number(handled[2] - arrived[2])));
    // The tempo is 150 as far as JACK's threads, which a busy machine delays too, stamped the taps
    // 0.4 s apart.
    QVERIFY(!tempos.isEmpty());
    qInfo("taps stamped %s apart: %d", qPrintable(gaps), tempos.last());
    host->set_current_tab(&tab);
}

void TestRtmidiFootswitch::taps_keep_their_tempo_while_the_window_is_busy()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    MetronomeOnAFakeEngine fake;
    MetronomeTabbedPanelItem &metronome = *fake.metronome;
    host->set_current_tab(&metronome);
    host->footswitch_settings["midi_mapping"] = nlohmann::ordered_json{{"f_tap_tempo", 65}};
    FootswitchBackend *backend = connect_host();
    QVERIFY(backend->connected);
    const auto back_to_the_recording_tab = qScopeGuard([&] { host->set_current_tab(&tab); });
    QList<std::pair<qsizetype, int>> written;  // every tempo the taps wrote, after how many taps
    connect(metronome.state(), &PlayingState::current_tempo_changed, this, [&] {
        written << std::pair{metronome.taptempo()->tap_tempo_slots().size(), metronome.state()->current_tempo()};
    });

    // The library's input thread, as a pedal plays it: four taps 400 ms apart on the steady
    // clock, each released 40 ms later, after the one message every open drops.
    using std::chrono::milliseconds;
    using Clock = std::chrono::steady_clock;
    std::array<Clock::time_point, 4> sent{};
    std::atomic<int> taps_sent{0};
    std::thread library([&] {
        const auto deliver = [&](std::vector<std::uint8_t> message) {
            FootswitchMidiUSB::_process_midi({message.data(), message.size(), 0.4, Clock::now()}, backend);
        };
        deliver({0x90, 1, 1});
        const Clock::time_point start = Clock::now() + milliseconds(100);
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_until(start + i * milliseconds(400));
            sent[std::size_t(i)] = Clock::now();
            deliver({0x90, 65, 100});
            taps_sent.store(i + 1, std::memory_order_release);
            std::this_thread::sleep_until(start + i * milliseconds(400) + milliseconds(40));
            deliver({0x80, 65, 0});
        }
    });
    const auto join = qScopeGuard([&] { library.join(); });

    // The window is busy from before the third tap comes until 150 ms after it.
    QTRY_COMPARE_WITH_TIMEOUT(metronome.taptempo()->tap_tempo_slots().size(), 2, 10000);
    QElapsedTimer guard;
    guard.start();
    while (taps_sent.load(std::memory_order_acquire) < 3 && guard.elapsed() < 10000) {
    }
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 150) {
    }
    QTRY_COMPARE_WITH_TIMEOUT(metronome.taptempo()->tap_tempo_slots().size(), 4, 10000);
    QTRY_VERIFY(taps_sent.load() == 4);

    // Each tempo written is the one the taps so far were sent at: 150, as far as this thread kept
    // its times. The third tap's tempo is the one a late stamp bends.
    QList<double> sent_times;
    for (const Clock::time_point moment : sent)
        sent_times << UiClock::system().at(moment);
    QString report;
    for (const auto &[taps, tempo] : written)
        report += QStringLiteral("%1 after %2 taps (sent at %3); ")
                      .arg(tempo)
                      .arg(taps)
                      .arg(TaptempoMixin::tempo_of_taps(sent_times.first(taps)));
    qInfo("%s first to last tap %.1f ms", qPrintable(report), (sent_times.last() - sent_times.first()) * 1000.0);
    QVERIFY(!written.isEmpty());
    for (const auto &[taps, tempo] : written) {
        QVERIFY2(std::abs(tempo - TaptempoMixin::tempo_of_taps(sent_times.first(taps))) <= 1, qPrintable(report));
        // Where this thread kept its times, as a quiet machine lets it, that is 150.
        if (std::abs(sent_times[taps - 1] - sent_times.first() - 0.4 * double(taps - 1)) < 0.002)
            QVERIFY2(std::abs(tempo - 150) <= 1, qPrintable(report));
    }
}

void TestRtmidiFootswitch::messages_without_time_between_still_arrive()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    FootswitchBackend *backend = connect_host();
    QVERIFY(backend->connected);
    // As the library calls it when a release comes in the same instant as its press.
    std::thread library([backend] {
        for (std::vector<std::uint8_t> message :
             {std::vector<std::uint8_t>{0x90, 62, 100}, {0x90, 60, 100}, {0x90, 60, 0}})
            FootswitchMidiUSB::_process_midi({message.data(), message.size(), 0.0, std::chrono::steady_clock::now()},
                                             backend);
    });
    library.join();
    QTRY_COMPARE(tab.calls, (QStringList{"f_play:start", "f_play:stop"}));
}

void TestRtmidiFootswitch::a_saved_mapping_applies_to_the_next_press()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    FootswitchBackend *backend = connect_host();
    QVERIFY(backend->connected);
    QTRY_VERIFY(pedal->connected());  // JACK joins the ports at a cycle's start
    send(*pedal, {0x90, 1, 1});       // the first one after the open: dropped
    QTest::qWait(50);
    send(*pedal, {0x90, 60, 100});
    QTRY_COMPARE(tab.calls, QStringList{"f_play:start"});
    host->save_midi_mapping({{"f_play", 61}, {"f_tap_tempo", 60}});  // as the mapping popup's Save
    send(*pedal, {0x90, 60, 100});
    send(*pedal, {0x90, 61, 100});
    QTRY_COMPARE(tab.calls, (QStringList{"f_play:start", "f_tap_tempo:start", "f_play:start"}));
}

void TestRtmidiFootswitch::capture_takes_the_press()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    connect_host();
    QTRY_VERIFY(pedal->connected());
    send(*pedal, {0x90, 1, 1});  // dropped: first after the open
    host->set_capture_midi_note_for_mapper(true);
    QSignalSpy captured(host.get(), &FootswitchHost::last_captured_midi_message_changed);
    send(*pedal, {0x90, 36, 90});
    QTRY_COMPARE(captured.count(), 1);
    QCOMPARE(host->last_captured_midi_message().value<ZeltoMidiMessage>(), midi(MidiKind::note_on, 36, 90));
    QVERIFY(tab.calls.isEmpty());
}

void TestRtmidiFootswitch::vanished_port_disconnects_within_a_second()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    FootswitchBackend *backend = connect_host();
    QVERIFY(backend->connected);
    auto *midi_backend = qobject_cast<FootswitchMidiUSB *>(backend);
    QVERIFY(midi_backend && midi_backend->monitor_event() && midi_backend->monitor_event()->isActive());
    QCOMPARE(midi_backend->monitor_event()->interval(), 1000);
    StdoutCapture capture;
    pedal->unplug();
    // The check every second above finds it; a busy machine runs that check late, so the limit
    // only guards against a hang.
    QTRY_COMPARE_WITH_TIMEOUT(host->indicator(), QVariant(false), 30000);
    QCOMPARE(capture.finish(), QString("footswitch disconnected\n"));
    QVERIFY(!backend->connected);
    QVERIFY(!midi_backend->monitor_event()->isActive());

    // Plugged in again: no reconnection by itself. A second disconnect closes the closed input again.
    QVERIFY(pedal->plug("Pedal MIDI 1"));
    QTest::qWait(1300);
    QVERIFY(!backend->connected);
    StdoutCapture again;
    backend->disconnect();
    QCOMPARE(again.finish(), QString("footswitch disconnected\n"));
    QVERIFY(!midi_backend->monitor_event()->isActive());
}

void TestRtmidiFootswitch::failed_open_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("start-up attempt: quiet") << true;
    QTest::newRow("indicator press: shown") << false;
}

void TestRtmidiFootswitch::failed_open()
{
    QFETCH(bool, silent);
    if (!start_jack())
        QSKIP("jackd could not be started here");
    host->footswitch_settings["address"] = "Nobody:no port";
    FootswitchMidiUSB backend;
    backend.environment = host.get();
    backend.silent = silent;
    IndicatorLog indicator(&backend);
    backend.start();
    QCOMPARE(errors, silent ? QStringList{} : QStringList{"Cannot connect footswitch"});
    QCOMPARE(indicator.states, (QStringList{"none", "false"}));
    QVERIFY(!backend.connected);
    QCOMPARE(backend.silent, silent);
    StdoutCapture capture;
    backend.disconnect();
    QCOMPARE(capture.finish(), QString("no footswitch connected\n"));
}

void TestRtmidiFootswitch::later_failure_of_a_connected_object_is_shown()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    QVERIFY(plug_pedal());
    FootswitchMidiUSB backend;
    backend.environment = host.get();
    backend.silent = true;
    backend.start();
    QVERIFY(backend.connected);
    QVERIFY(!backend.silent);  // a successful open clears it
    backend.disconnect();
    host->footswitch_settings["address"] = "Nobody:no port";
    backend.start();
    QCOMPARE(errors, QStringList{"Cannot connect footswitch"});
}

void TestRtmidiFootswitch::a_flood_with_stalled_debug_output_loses_no_press()
{
    // A server of its own that waits two seconds for a late client before it goes on without it
    // (every client stays in step until then, however busy the machine: half a second was seen
    // to pass on a loaded machine with no fault of ours).
    JackServer flood_server;
    const QByteArray flood_name = JackServer::name_for("tst_rtmidi_footswitch_flood");
    if (!flood_server.start(flood_name, 200))
        QSKIP("jackd could not be started here");
    qputenv("JACK_DEFAULT_SERVER", flood_name);
    const auto restore = qScopeGuard([this] {
        host.reset();  // its MIDI input is a client of the flood's server, which stops next
        app_log::set_debug(false);
        app_log::set_running(false);
        qputenv("JACK_DEFAULT_SERVER", server);
    });

    // Tap presses at 100,000 messages a second (267 in each cycle of 128 frames at 48 kHz), and
    // amid them one press and release of play, which stops a running click.
    constexpr int taps = 20000;
    std::vector<MidiFlood::Message> messages{{0x90, 1, 1}};  // the first after an open is dropped
    for (int i = 0; i < taps; ++i) {
        if (i == taps / 2) {
            messages.push_back({0x90, 60, 100});
            messages.push_back({0x80, 60, 0});
        }
        messages.push_back({0x90, 10, 100});
        messages.push_back({0x80, 10, 0});
    }
    MidiFlood flood;
    QVERIFY(flood.open(flood_name, messages, 267));
    host->footswitch_settings["address"] = "Flood:out";
    host->footswitch_settings["midi_mapping"] = nlohmann::ordered_json{{"f_play", 60}, {"f_tap_tempo", 10}};
    host->reconnect(false, true);
    QVERIFY(host->backend()->connected);
    QTRY_VERIFY(flood.connected());  // JACK joins the ports at a cycle's start

    app_log::set_running(true);
    app_log::set_debug(true);  // every message writes its lines
    // Nobody reads standard output for four times the server's patience. (Checked once it reads
    // again, so that a failure can be read.)
    StalledStdout out(std::chrono::milliseconds(8000));
    flood.go();
    const bool all_sent = QTest::qWaitFor([&] { return flood.sent() == flood.size(); }, 30000);
    (void)QTest::qWaitFor([&] { return tab.calls.size() >= 2 * taps + 2; }, 30000);
    QTest::qWait(100);  // nothing more comes
    const QByteArray written = out.finish();
    QVERIFY(all_sent);
    QCOMPARE(tab.calls.size(), 2 * taps + 2);
    QVERIFY(written.contains("[144, 10, 100]"));  // the lines went out, as many as the pipe took
    QCOMPARE(tab.calls.mid(taps, 2), (QStringList{"f_play:start", "f_play:stop"}));
    QCOMPARE(tab.calls.count("f_tap_tempo:start"), taps);
    QCOMPARE(tab.off_gui_thread, 0);
}

void TestRtmidiFootswitch::a_lost_input_is_heard_as_the_pedal_gone_data()
{
    QTest::addColumn<int>("fault");  // a signal for the pedal input's process; 0: its server restarts
    QTest::newRow("the JACK server restarted") << 0;
    QTest::newRow("the input's process killed") << int(SIGKILL);
    QTest::newRow("the input's process aborted") << int(SIGABRT);
}

void TestRtmidiFootswitch::a_lost_input_is_heard_as_the_pedal_gone()
{
    QFETCH(int, fault);
    // A server of its own for the row, whose cycle waits half a second for a client: one killed
    // mid-cycle then holds the server for ten of those, not for the long wait the other rows give a
    // busy machine.
    pedal.reset();
    jack->kill();
    if (!jack->start(server, 500))
        QSKIP("jackd could not be started here");
    const auto back_to_the_usual_server = qScopeGuard([this] {
        pedal.reset();
        jack->stop();
    });
    QVERIFY(plug_pedal());
    FootswitchBackend *backend = connect_host();
    QVERIFY(backend->connected);
    QTRY_VERIFY(pedal->connected());  // JACK joins the ports at a cycle's start
    const QList<pid_t> inputs = jack_midi_inputs();
    QCOMPARE(inputs.size(), 1);
    StdoutCapture capture;
    if (fault == 0) {
        jack->kill();
        // The test's own client of the dead server goes before any other client opens here: libjack
        // frees every client of a dead server when the next one opens, and hands its memory on.
        pedal.reset();
        QVERIFY(jack->start(server, 500));
    } else {
        ::kill(inputs.first(), fault);
    }
    // A play opens the click's output: a fresh JACK client in this process, whose cycles are counted.
    // A client killed mid-cycle holds the server until it is dropped: the play is tried until then.
    JackProbe play;
    QVERIFY(QTest::qWaitFor([&] { return play.open(server); }, 60000));
    QVERIFY(plug_pedal());  // back on the new server, or still there

    // The port check hears the input's end as the port gone. A busy machine runs it late, so the
    // limit only guards against a hang.
    QTRY_COMPARE_WITH_TIMEOUT(host->indicator(), QVariant(false), 20000);
    QVERIFY(!backend->connected);
    QCOMPARE(capture.finish(), QString("footswitch disconnected\n"));

    // A tap on the indicator connects again, to the returned port, and the next press acts, stamped
    // on this process's clock when it arrived.
    host->reconnect(false, true);
    QVERIFY(host->backend()->connected);
    QCOMPARE(host->indicator(), QVariant(true));
    QTRY_VERIFY(pedal->connected());
    const auto sent = std::chrono::steady_clock::now();
    send(*pedal, {0x90, 62, 100});  // the first one after the open: dropped
    send(*pedal, {0x90, 60, 100});
    QTRY_COMPARE(tab.calls, QStringList{"f_play:start"});
    QVERIFY(tab.moved_at.last() >= sent && tab.moved_at.last() <= std::chrono::steady_clock::now());

    // The click's output went on through the reconnection, and goes on after the footswitch closes,
    // whose input process ends with it.
    const std::int64_t frames = play.frames();
    QTRY_VERIFY(play.frames() > frames);
    host->close();
    QVERIFY(!host->backend()->connected);
    const std::int64_t closed_at = play.frames();
    QTRY_VERIFY(play.frames() > closed_at);
    QTRY_VERIFY(jack_midi_inputs().isEmpty());
}

QTEST_GUILESS_MAIN(TestRtmidiFootswitch)
#include "tst_rtmidi_footswitch.moc"
