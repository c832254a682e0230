// The Android back-end through a fake of our MIDI bridge interface: discovery, opening by name,
// messages and notices from the bridge's own thread, capture, closing and deregistering.

#include "appcode/log/log.h"
#include "appcode/utils/footswitch/android_footswitch.h"
#include "footswitch_testing.h"
#include "support/stdout_capture.h"

#include <QtTest>

#include <stdexcept>
#include <thread>

using footswitch_android::FootswitchMidiUSB;
using footswitch_android::MIDIBridge;
using footswitch_android::MidiBridgeReceiver;

namespace {

// Stands in for the bridge. The methods write to `calls` before they throw or return, so a test
// can check the order of calls, attempts that failed and calls that never came.
class FakeBridge : public MIDIBridge
{
public:
    QVariantList discoverDevices() override
    {
        calls << "discoverDevices";
        if (fail_discovery)
            throw std::runtime_error("bridge gone");
        return devices;
    }
    // A null receiver means deregistering and is logged under its own text, which lets a test tell
    // the two apart.
    void setCallback(std::shared_ptr<MidiBridgeReceiver> value) override
    {
        calls << (value ? "setCallback" : "setCallback none");
        receiver = std::move(value);
    }
    bool openMidiDevice(const QString &name) override
    {
        calls << "openMidiDevice " + name;
        if (fail_open)
            throw std::runtime_error("bridge error");
        return open_result;
    }
    void closeMidiDevice() override { calls << "closeMidiDevice"; }

    // What the bridge's own thread would do.
    void deliver_from_thread(const QList<QByteArray> &messages)
    {
        // The copy keeps the receiver alive for the thread. Because of the join, the receiver has
        // been given all messages when this returns, while work it queued for the test's own
        // thread is still waiting for the event loop.
        std::shared_ptr<MidiBridgeReceiver> target = receiver;
        std::thread([target, messages] {
            for (const QByteArray &message : messages)
                target->onMidiMessageReceived(message);
        }).join();
    }
    void notice_disconnected_from_thread(const QString &name)
    {
        std::shared_ptr<MidiBridgeReceiver> target = receiver;
        std::thread([target, name] { target->onMidiDeviceDisconnected(name); }).join();
    }

    QVariantList devices;
    bool open_result = true;
    bool fail_open = false;
    bool fail_discovery = false;
    QStringList calls;
    std::shared_ptr<MidiBridgeReceiver> receiver;
};

// The length is given because the data is binary: read as a C string, `release` would end before
// its zero byte and have two bytes. 0x3c is note 60 and 0x64 is velocity 100.
const QByteArray press("\x90\x3c\x64", 3);
const QByteArray release("\x80\x3c\x00", 3);

}  // namespace

class TestAndroidFootswitch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scan_lists_bridge_devices();
    void scan_without_devices_or_bridge_lists_nothing();
    void failed_open_data();
    void failed_open();
    void open_registers_receiver_before_opening();
    void bridge_messages_run_on_gui_thread_unfiltered();
    void capture_stores_messages_in_turn();
    void disconnect_notice_closes_the_open_device_once();
    void close_deregisters_and_ignores_late_callbacks();
    void replaced_backend_keeps_the_new_receiver();

private:
    std::unique_ptr<FootswitchMidiUSB> open_backend();
    // The back-ends are locals of the test functions and point into `env`, so they are gone before
    // cleanup() and the next init() run.
    FakeBridge bridge;
    RecordingEnvironment env;
    RecordingTab tab;
    QList<bool> instance_flags;
};

// Runs before each test function. The bridge and environment are replaced whole; the tab is a
// QObject and cannot be assigned, so its call list is emptied by hand.
void TestAndroidFootswitch::init()
{
    bridge = FakeBridge{};
    env = RecordingEnvironment{};
    env.tab = &tab;
    // The address is the bare name handed to openMidiDevice, while the label carries the port
    // counts. Code 60 matches the note in `press` and `release`.
    env.settings = {
        {"label", "Pedal (1, 0)"}, {"connection", "MIDI"}, {"address", "Pedal"}, {"midi_mapping", {{"f_play", 60}}}};
    tab.calls.clear();
    instance_flags.clear();
    // The back-end gets its bridge through this function, so the flag it passes is recorded here
    // for the tests to compare.
    footswitch_android::set_bridge_instance([this](bool flag) {
        instance_flags << flag;
        return &bridge;
    });
}

void TestAndroidFootswitch::cleanup()
{
    // An empty function means that there is no bridge, the state that the "missing" cases set up
    // themselves.
    footswitch_android::set_bridge_instance({});
}

std::unique_ptr<FootswitchMidiUSB> TestAndroidFootswitch::open_backend()
{
    auto backend = std::make_unique<FootswitchMidiUSB>(/*debug*/ true);
    backend->environment = &env;
    backend->connect();
    return backend;
}

void TestAndroidFootswitch::scan_lists_bridge_devices()
{
    // The label is made of name, inputs and outputs, so "FS 2" with 2 and 2 becomes "FS 2 (2, 2)";
    // the address stays "FS 2", which is what an open needs.
    bridge.devices = {QVariantMap{{"name", "Pedal"}, {"inputs", 1}, {"outputs", 0}},
                      QVariantMap{{"name", "FS 2"}, {"inputs", 2}, {"outputs", 2}}};
    FootswitchMidiUSB backend;
    const QList<FootswitchDevice> expected{{"Pedal (1, 0)", "Pedal", "MIDI"}, {"FS 2 (2, 2)", "FS 2", "MIDI"}};
    QCOMPARE(backend.discover_devices(), expected);
    QCOMPARE(backend.discover_devices(), expected);  // a second scan replaces, never adds
    QCOMPARE(backend.devices, expected);
    QCOMPARE(instance_flags, (QList<bool>{false, false}));
}

void TestAndroidFootswitch::scan_without_devices_or_bridge_lists_nothing()
{
    // Three roads to the same empty list: a bridge without devices, a bridge that throws, and no
    // bridge at all. The exception must not leave discover_devices().
    FootswitchMidiUSB backend;
    QCOMPARE(backend.discover_devices(), QList<FootswitchDevice>{});
    bridge.fail_discovery = true;
    QCOMPARE(backend.discover_devices(), QList<FootswitchDevice>{});
    footswitch_android::set_bridge_instance({});
    QCOMPARE(backend.discover_devices(), QList<FootswitchDevice>{});
}

void TestAndroidFootswitch::failed_open_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("silent");
    QTest::newRow("device did not open") << "false" << false;
    QTest::newRow("silent start-up attempt") << "false" << true;
    QTest::newRow("bridge error") << "throw" << false;
    QTest::newRow("no bridge in this build") << "missing" << false;
}

void TestAndroidFootswitch::failed_open()
{
    QFETCH(QString, cause);
    QFETCH(bool, silent);
    // False for all rows, but it counts only where the call gets that far: "throw" leaves the fake
    // before its return, and "missing" never reaches the fake.
    bridge.open_result = false;
    bridge.fail_open = cause == "throw";
    if (cause == "missing")
        footswitch_android::set_bridge_instance({});
    FootswitchMidiUSB backend;
    backend.environment = &env;
    backend.silent = silent;
    IndicatorLog indicator(&backend);
    backend.connect();
    // Silence holds back the error overlay alone. The indicator goes from none to false in the
    // silent case as well.
    QCOMPARE(env.errors, silent ? QStringList{} : QStringList{"Cannot connect footswitch"});
    QCOMPARE(indicator.states, (QStringList{"none", "false"}));
    QVERIFY(!backend.connection());
    QVERIFY(!backend.connected);
    QCOMPARE(backend.silent, silent);  // the failure leaves it as it was
    // Capture starts after the failed connect, so that the text compared is what disconnect()
    // writes.
    StdoutCapture capture;
    backend.disconnect();
    QCOMPARE(capture.finish(), QString("no footswitch connected\n"));
    QVERIFY(!bridge.calls.contains("closeMidiDevice"));
}

void TestAndroidFootswitch::open_registers_receiver_before_opening()
{
    FootswitchMidiUSB backend(/*debug*/ true);
    backend.environment = &env;
    // Set beforehand to show that a successful open clears it, unlike a failed one.
    backend.silent = true;
    IndicatorLog indicator(&backend);
    backend.connect();
    // The receiver has to be in place first, or a message sent right after the open would find
    // nobody to take it.
    QCOMPARE(bridge.calls, (QStringList{"setCallback", "openMidiDevice Pedal"}));
    QCOMPARE(instance_flags, QList<bool>{true});  // the debug flag for an open
    QCOMPARE(bridge.receiver, std::static_pointer_cast<MidiBridgeReceiver>(backend.callback_class()));
    QVERIFY(backend.connection() && backend.connected);
    QVERIFY(!backend.silent);
    QCOMPARE(indicator.states, (QStringList{"none", "true"}));
    QCOMPARE(indicator.connected_at_change.last(), false);  // the indicator turns before connected
    QVERIFY(env.errors.isEmpty());
}

void TestAndroidFootswitch::bridge_messages_run_on_gui_thread_unfiltered()
{
    auto backend = open_backend();
    // Nothing is dropped: not the first message, not one with no time since the one before.
    bridge.deliver_from_thread({press, release, QByteArray("\xe0\x00\x40", 3), QByteArray(), press});
    // The thread has ended but the event loop has not turned yet, so a call made directly from the
    // bridge's thread would show up here.
    QVERIFY(tab.calls.isEmpty());
    // Five messages give three calls: the pitch bend and the empty message decode to nothing, and
    // the two presses and the release run.
    QTRY_COMPARE(tab.calls, (QStringList{"f_play:start", "f_play:stop", "f_play:start"}));
    QCOMPARE(tab.off_gui_thread, 0);
}

void TestAndroidFootswitch::capture_stores_messages_in_turn()
{
    auto backend = open_backend();
    env.armed = true;
    bridge.deliver_from_thread({press, release});
    QTRY_COMPARE(env.captured.size(), 2);
    // Note 60 is mapped to f_play, yet the armed capture takes both messages and the tab sees
    // neither.
    QCOMPARE(env.captured, (QList<ZeltoMidiMessage>{midi(MidiKind::note_on, 60, 100), midi(MidiKind::note_off, 60, 0)}));
    QVERIFY(tab.calls.isEmpty());
}

void TestAndroidFootswitch::disconnect_notice_closes_the_open_device_once()
{
    auto backend = open_backend();
    IndicatorLog indicator(backend.get());
    // Neither a connect notice nor a disconnect notice for another name may change the state. The
    // wait lets queued notices run; without it the checks would pass before anything was handled.
    bridge.receiver->onMidiDeviceConnected("Pedal");
    bridge.notice_disconnected_from_thread("Other pedal");
    QTest::qWait(20);
    QVERIFY(backend->connected);
    QVERIFY(indicator.states.isEmpty());

    // Closing empties `bridge.receiver`, so a copy is needed to send the second notice.
    std::shared_ptr<MidiBridgeReceiver> listener = bridge.receiver;
    StdoutCapture capture;
    bridge.notice_disconnected_from_thread("Pedal");
    QTRY_VERIFY(!backend->connected);
    listener->onMidiDeviceDisconnected("Pedal");  // a second notice for the same device
    QTest::qWait(20);
    QCOMPARE(capture.finish(), QString("footswitch disconnected\n"));  // the second one no longer reaches it
    QCOMPARE(bridge.calls.count("closeMidiDevice"), 1);
    QVERIFY(!backend->midi_handler());
    QVERIFY(!backend->connection());
    QCOMPARE(indicator.states, QStringList{"false"});

    // A second close asks nothing of the bridge.
    StdoutCapture again;
    backend->disconnect();
    QCOMPARE(again.finish(), QString("no footswitch connected\n"));
    QCOMPARE(bridge.calls.count("closeMidiDevice"), 1);
}

void TestAndroidFootswitch::close_deregisters_and_ignores_late_callbacks()
{
    auto backend = open_backend();
    std::shared_ptr<MidiBridgeReceiver> listener = bridge.receiver;
    bridge.deliver_from_thread({press});  // queued, not yet handed off
    backend->disconnect();
    // The first two entries come from opening. The device is closed before the receiver is taken
    // away.
    QCOMPARE(bridge.calls.mid(2), (QStringList{"closeMidiDevice", "setCallback none"}));
    QVERIFY(!bridge.receiver);
    // The copy keeps the receiver alive after the close, as a bridge that still holds it would.
    // The wait below also gives the press queued before the close its chance to run, and it must
    // not.
    listener->onMidiMessageReceived(release);
    listener->onMidiDeviceDisconnected("Pedal");
    QTest::qWait(20);
    QVERIFY(tab.calls.isEmpty());
    backend.reset();
    listener->onMidiMessageReceived(press);  // the back-end is gone; the bridge may still call
    QTest::qWait(20);
    QVERIFY(tab.calls.isEmpty());
}

void TestAndroidFootswitch::replaced_backend_keeps_the_new_receiver()
{
    auto first = open_backend();
    first->disconnect();
    auto second = open_backend();
    std::shared_ptr<MidiBridgeReceiver> second_listener = bridge.receiver;
    QCOMPARE(second_listener, std::static_pointer_cast<MidiBridgeReceiver>(second->callback_class()));
    // The first back-end is destroyed after the second has registered; clearing the receiver
    // blindly here would cut off the second one.
    first.reset();
    QCOMPARE(bridge.receiver, second_listener);  // the old one takes back only its own
    bridge.deliver_from_thread({press});
    QTRY_COMPARE(tab.calls, QStringList{"f_play:start"});

    second.reset();  // destroyed while open: it lets go of the bridge too
    QVERIFY(!bridge.receiver);
    second_listener->onMidiMessageReceived(press);
    QTest::qWait(20);
    // The one call is the press from before the destruction; the late press added nothing.
    QCOMPARE(tab.calls.size(), 1);
}

// A core application is enough: it supplies the event loop that queued messages need, without a
// display.
QTEST_GUILESS_MAIN(TestAndroidFootswitch)
#include "tst_android_footswitch.moc"
