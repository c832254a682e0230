// The desktop back-end with the real MIDI library, through JACK virtual MIDI ports on JACK's dummy
// back-end: this test's own output port plays the pedal. There is no ALSA sequencer, so the
// library's default interface fails and the back-end falls back to JACK.

#include "appcode/services/footswitch_host.h"
#include "appcode/services/settings_service.h"
#include "appcode/utils/footswitch/rtmidi_footswitch.h"
#include "appcode/utils/log.h"
#include "appcode/views/metronome/metronome.h"
#include "appcode/queries/store_testing.h"
#include "main_app.h"
#include "support/fake_click_engine.h"
#include "footswitch_testing.h"
#include "support/jack_server.h"
#include "support/stdout_capture.h"

#include <rtmidi/RtMidi.h>

#include <QtTest>

#include <thread>
#include <vector>

using footswitch_rtmidi::FootswitchMidiUSB;

namespace {

const QString pedal_port = QStringLiteral("Pedal:Pedal MIDI 1");

void send(RtMidiOut &out, std::vector<unsigned char> message)
{
    out.sendMessage(&message);
}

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
    void messages_without_time_between_still_arrive();
    void capture_takes_the_press();
    void vanished_port_disconnects_within_a_second();
    void failed_open_data();
    void failed_open();
    void later_failure_of_a_connected_object_is_shown();

private:
    FootswitchBackend *connect_host();
    QTemporaryDir dir;
    std::unique_ptr<JackServer> jack;
    QByteArray server;
    bool start_jack() { return jack->running() || jack->start(server); }
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<FootswitchHost> host;
    std::unique_ptr<RtMidiOut> pedal;
    RecordingTab tab;
    QStringList errors;
};

void TestRtmidiFootswitch::initTestCase()
{
    QVERIFY(dir.isValid());
    // An ALSA configuration without a sequencer: the library's default interface cannot start.
    QFile alsa(dir.filePath("alsa.conf"));
    QVERIFY(alsa.open(QIODevice::WriteOnly));
    alsa.write("pcm.!default { type hw card 99 }\n");
    alsa.close();
    qputenv("ALSA_CONFIG_PATH", alsa.fileName().toLocal8Bit());
    jack = std::make_unique<JackServer>();
    server = JackServer::name_for("tst_rtmidi_footswitch");
    qputenv("JACK_DEFAULT_SERVER", server);
    qputenv("JACK_NO_START_SERVER", "1");
}

void TestRtmidiFootswitch::init()
{
    settings = std::make_unique<SettingsService>();
    host = std::make_unique<FootswitchHost>(*settings);
    host->set_current_tab_source([this] { return &tab; });
    host->set_error_reporter([this](const QString &message) { errors << message; });
    host->footswitch_settings = {{"label", "Pedal"}, {"connection", "MIDI"}, {"address", pedal_port.toStdString()},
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

FootswitchBackend *TestRtmidiFootswitch::connect_host()
{
    if (!pedal) {
        pedal = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "Pedal");
        pedal->openVirtualPort("Pedal MIDI 1");
    }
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
    footswitch_rtmidi::set_midi_input_maker([]() -> std::unique_ptr<RtMidiIn> {
        throw RtMidiError("no MIDI system here", RtMidiError::DRIVER_ERROR);
    });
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
    RtMidiOut second(RtMidi::UNIX_JACK, "USB Pedal");
    pedal = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "Pedal");
    pedal->openVirtualPort("Pedal MIDI 1");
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
        QTest::qWait(100);  // JACK joins the ports at its next cycle
        send(*pedal, {0x90, 62, 100});  // the first one after the open: dropped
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
    QTemporaryDir store_dir;
    store_testing::start_store(store_dir.path());
    MainApp app(false);
    QStringList engine_log;
    app.AudioClickerClass = std::make_shared<FakeEngine>(&engine_log);
    MetronomeTabbedPanelItem metronome;
    metronome.init();
    host->set_current_tab_source([&metronome] { return &metronome; });
    FootswitchBackend *backend = connect_host();
    QVERIFY(backend->connected);
    QTest::qWait(100);  // JACK joins the ports at its next cycle
    send(*pedal, {0x90, 62, 100});  // the first one after the open: dropped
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
    host->set_current_tab_source([this] { return &tab; });
}

void TestRtmidiFootswitch::messages_without_time_between_still_arrive()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    FootswitchBackend *backend = connect_host();
    QVERIFY(backend->connected);
    // As the library calls it when a release comes in the same instant as its press.
    std::thread library([backend] {
        for (std::vector<unsigned char> message : {std::vector<unsigned char>{0x90, 62, 100}, {0x90, 60, 100}, {0x90, 60, 0}})
            FootswitchMidiUSB::_process_midi(0.0, &message, backend);
    });
    library.join();
    QTRY_COMPARE(tab.calls, (QStringList{"f_play:start", "f_play:stop"}));
}

void TestRtmidiFootswitch::capture_takes_the_press()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    connect_host();
    QTest::qWait(100);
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
    QElapsedTimer clock;
    StdoutCapture capture;
    pedal->closePort();
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(host->indicator(), QVariant(false), 3000);
    const qint64 took = clock.elapsed();
    QCOMPARE(capture.finish(), QString("footswitch disconnected\n"));
    QVERIFY2(took < 2500, qPrintable(QString::number(took)));  // a check runs every second
    QVERIFY(!backend->connected);
    QVERIFY(!midi_backend->monitor_event()->isActive());

    // Plugged in again: no reconnection by itself. A second disconnect closes the closed input again.
    pedal->openVirtualPort("Pedal MIDI 1");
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
    pedal = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "Pedal");
    pedal->openVirtualPort("Pedal MIDI 1");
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

QTEST_GUILESS_MAIN(TestRtmidiFootswitch)
#include "tst_rtmidi_footswitch.moc"
