// The road of a pedal press without a MIDI library: decoding, translation through the stored
// mapping, the dispatch to the tab on show, capture for the mapping popup, the hand-off from another
// thread, the back-end choice and the contract's connect and disconnect on the dummy back-end.

#include "appcode/log/log.h"
#include "appcode/utils/footswitch/android_footswitch.h"
#include "appcode/utils/footswitch/init_footswitch.h"
#include "appcode/utils/footswitch/rtmidi_footswitch.h"
#include "footswitch_testing.h"
#include "support/stdout_capture.h"

#include <QtTest>

#include <thread>

// QTest columns and QFETCH pass values through the meta-type system, which has to be told about
// this type.
Q_DECLARE_METATYPE(std::optional<ZeltoMidiMessage>)

namespace {

// QByteArray holds plain char, which may be signed, while the decoder reads unsigned bytes; the
// cast keeps 0x90 as 144. The size goes along because messages may contain zero bytes.
std::optional<ZeltoMidiMessage> decode(const QByteArray &bytes)
{
    return process_midi_bytes_to_message(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                         std::size_t(bytes.size()));
}

// Debug lines are written only while an application runs in debug mode.
struct DebugMode
{
    // Switches both flags on for one scope. The destructor also runs when a failed QCOMPARE
    // returns early, so debug output cannot spill into later tests that expect none.
    explicit DebugMode(bool on = true)
    {
        app_log::set_running(true);
        app_log::set_debug(on);
    }
    ~DebugMode()
    {
        app_log::set_debug(false);
        app_log::set_running(false);
    }
};

}  // namespace

// A slot ending in `_data` supplies the rows for the slot of the same name. The slots share no
// fixture: they build the tab, environment and back-end they need as locals, with the back-end
// declared last so that it is destroyed before what it points to.
class TestFootswitch : public QObject
{
    Q_OBJECT
private slots:
    void decoding_data();
    void decoding();
    void every_channel_runs_the_same_function();
    void decoder_writes_raw_bytes_and_record_in_debug_mode();

    void mapping_codes_data();
    void mapping_codes();
    void translation_through_mapping_data();
    void translation_through_mapping();
    void no_mapping_translates_nothing();
    void mapping_is_decoded_once_per_change();

    void pedal_runs_tab_actions_data();
    void pedal_runs_tab_actions();
    void dispatch_failures_are_written_and_swallowed_data();
    void dispatch_failures_are_written_and_swallowed();
    void unmapped_code_runs_nothing();
    void serial_text();

    void capture_takes_message_instead_of_command();
    void posted_messages_run_in_arrival_order_on_gui_thread();

    void dummy_connects_to_nothing();
    void disconnect_twice_on_unconnected_backend();
    void backend_choice_by_platform_data();
    void backend_choice_by_platform();
};

// An empty `expected` means that no message comes out, and `out` is the exact text on standard
// output with debug mode off.
void TestFootswitch::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<ZeltoMidiMessage>>("expected");
    QTest::addColumn<QString>("out");
    using M = std::optional<ZeltoMidiMessage>;
    // The high half of the first byte gives the kind and the low half the channel, counted from 0.
    // So 0x90 is a note on for channel 0, and 0x9f in the next row one for channel 15.
    QTest::newRow("note on") << QByteArray("\x90\x3c\x64", 3) << M(midi(MidiKind::note_on, 60, 100)) << "";
    QTest::newRow("note on, channel 16") << QByteArray("\x9f\x3c\x64", 3) << M(midi(MidiKind::note_on, 60, 100, 15)) << "";
    // The decoder reports what was sent. That velocity 0 means a release is decided later, in the
    // translation to a command.
    QTest::newRow("note on with velocity 0 stays a note on")
        << QByteArray("\x90\x3c\x00", 3) << M(midi(MidiKind::note_on, 60, 0)) << "";
    QTest::newRow("note off with release velocity")
        << QByteArray("\x80\x3c\x40", 3) << M(midi(MidiKind::note_off, 60, 64)) << "";
    // For a controller the `note` field holds its number: 0x40 gives 64, and 0x7f gives value 127.
    // The low half of 0xb3 is channel 3.
    QTest::newRow("control change") << QByteArray("\xb3\x40\x7f", 3) << M(midi(MidiKind::control_change, 64, 127, 3)) << "";
    // A missing third byte is read as value 0 and does not make the message invalid.
    QTest::newRow("two bytes: value 0") << QByteArray("\xb0\x40", 2) << M(midi(MidiKind::control_change, 64, 0)) << "";
    // Bytes after the third are ignored: 0x24 is note 36, 0x50 is value 80, and 0x11 plays no
    // part.
    QTest::newRow("longer message: third byte is the value")
        << QByteArray("\x90\x24\x50\x11", 4) << M(midi(MidiKind::note_on, 36, 80)) << "";
    // An empty message is the one refused input that writes no line.
    QTest::newRow("empty: nothing at all") << QByteArray() << M() << "";
    // The bytes are listed in hex without padding, so a zero byte reads '0x0'.
    QTest::newRow("pitch bend") << QByteArray("\xe0\x00\x40", 3) << M()
                                << "Unhandled MIDI Message: ['0xe0', '0x0', '0x40']\n";
    QTest::newRow("program change") << QByteArray("\xc2\x05", 2) << M() << "Unhandled MIDI Message: ['0xc2', '0x5']\n";
    QTest::newRow("poly aftertouch") << QByteArray("\xa0\x3c\x10", 3) << M()
                                     << "Unhandled MIDI Message: ['0xa0', '0x3c', '0x10']\n";
    QTest::newRow("real-time start, one byte") << QByteArray("\xfa", 1) << M() << "Unhandled MIDI Message: ['0xfa']\n";
    QTest::newRow("system exclusive") << QByteArray("\xf0\x7e\x7f\xf7", 4) << M()
                                      << "Unhandled MIDI Message: ['0xf0', '0x7e', '0x7f', '0xf7']\n";
    QTest::newRow("note on without its note byte") << QByteArray("\x90", 1) << M() << "Unhandled MIDI Message: ['0x90']\n";
    QTest::newRow("control change without its controller")
        << QByteArray("\xb0", 1) << M() << "Unhandled MIDI Message: ['0xb0']\n";
    // Data bytes in MIDI stay below 0x80. A byte from 0x80 up in the note or value place makes the
    // decoder refuse the whole message, so no note 144 can come out of it.
    QTest::newRow("a status byte where the note belongs")
        << QByteArray("\x90\x90\x40", 3) << M() << "Unhandled MIDI Message: ['0x90', '0x90', '0x40']\n";
    QTest::newRow("a status byte where the velocity belongs")
        << QByteArray("\x80\x3c\xff", 3) << M() << "Unhandled MIDI Message: ['0x80', '0x3c', '0xff']\n";
}

void TestFootswitch::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<ZeltoMidiMessage>, expected);
    QFETCH(QString, out);
    // The capture spans the decoding alone and ends before the first comparison, so reports from
    // QtTest do not land in it.
    StdoutCapture capture;
    const std::optional<ZeltoMidiMessage> decoded = decode(bytes);
    QCOMPARE(capture.finish(), out);  // debug mode off: only the unhandled line, and in every mode
    // Comparing presence first means that `expected` alone can decide below whether both are
    // dereferenced.
    QCOMPARE(decoded.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*decoded, *expected);
}

void TestFootswitch::every_channel_runs_the_same_function()
{
    RecordingTab tab;
    RecordingEnvironment env;
    env.tab = &tab;
    // Notes and controllers share one range of codes: a note is its own number and a controller is
    // 127 plus its number. Controller 64 is therefore stored as 191.
    env.settings = mapping_settings({{"f_play", 60}, {"f_plus", 127 + 64}});
    FootswitchDummy backend;
    backend.environment = &env;
    QStringList expected;
    for (int channel = 0; channel < 16; ++channel) {
        // The first element names the tuple type and the braced ones after it are converted to it.
        // The status has an empty low half, so or-ing in the channel gives, for example, 0x90 | 15
        // = 0x9f.
        for (const auto &[status, note, value] : {std::tuple{0x90, 60, 100}, {0x80, 60, 0}, {0xB0, 64, 127}}) {
            const char raw[] = {char(status | channel), char(note), char(value)};
            const QByteArray bytes(raw, 3);
            const std::optional<ZeltoMidiMessage> decoded = decode(bytes);
            QVERIFY(decoded);
            QCOMPARE(decoded->channel, channel);
            // The mapping holds no channel, so the command has to be the same for all sixteen. The
            // time is left at its default because the checks here look at the calls alone.
            backend.hand_off(*decoded, {});
        }
        // Three messages make four calls, since a controller message is a tap and runs start and
        // stop.
        expected << "f_play:start"
                 << "f_play:stop"
                 << "f_plus:start"
                 << "f_plus:stop";
    }
    QCOMPARE(tab.calls, expected);
}

void TestFootswitch::decoder_writes_raw_bytes_and_record_in_debug_mode()
{
    DebugMode debug;
    StdoutCapture capture;
    decode(QByteArray("\x90\x3c\x64", 3));
    decode(QByteArray("\xe0\x00\x40", 3));
    // Debug mode adds the raw bytes in decimal before each result. A decoded message is then
    // written as a record, a refused one as the usual unhandled line.
    QCOMPARE(capture.finish(), QString("[144, 60, 100]\n"
                                       "message ZeltoMidiMessage(channel=0, type='note_on', note=60, value=100)\n"
                                       "[224, 0, 64]\n"
                                       "Unhandled MIDI Message: ['0xe0', '0x0', '0x40']\n"));
}

// Accepted codes run from 0 to 254, which is 127 plus controller 127. As negative codes are
// refused, -1 is free to stand for "no code" in the table.
void TestFootswitch::mapping_codes_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("code");  // -1: maps nothing
    QTest::newRow("note 0 is a code like any other") << QVariant(0) << 0;
    QTest::newRow("as the store reads an integer") << QVariant(qint64(191)) << 191;
    QTest::newRow("highest controller") << QVariant(254) << 254;
    // A floating-point number counts when it is whole; the 60.5 further down is refused instead of
    // being rounded.
    QTest::newRow("written as 60.0") << QVariant(60.0) << 60;
    QTest::newRow("unsigned") << QVariant(quint64(61)) << 61;
    QTest::newRow("null: a cleared function") << QVariant() << -1;
    // QVariant itself would turn the text "60" into 60 and true into 1. The code goes by the
    // stored type, so neither maps anything.
    QTest::newRow("text") << QVariant("60") << -1;
    QTest::newRow("fraction") << QVariant(60.5) << -1;
    QTest::newRow("truth value") << QVariant(true) << -1;
    QTest::newRow("negative") << QVariant(-1) << -1;
    QTest::newRow("past the last controller") << QVariant(255) << -1;
    // No int can hold this number, and converting it unchecked is undefined in C++, so the range
    // has to be tested on the double.
    QTest::newRow("huge") << QVariant(1e300) << -1;
    // Two to the power of 63 is one more than the largest signed 64-bit number; read as signed it
    // would turn negative.
    QTest::newRow("huge unsigned") << QVariant(quint64(1) << 63) << -1;
    QTest::newRow("a list") << QVariant(QVariantList{60}) << -1;
}

void TestFootswitch::mapping_codes()
{
    QFETCH(QVariant, stored);
    QFETCH(int, code);
    const std::optional<int> read = mapping_code(stored);
    QCOMPARE(read.value_or(-1), code);
}

// An empty `function_id` stands for a command without a function. Such a command still carries its
// state.
void TestFootswitch::translation_through_mapping_data()
{
    QTest::addColumn<nlohmann::ordered_json>("mapping");  // in stored order
    QTest::addColumn<ZeltoMidiMessage>("message");
    QTest::addColumn<QString>("function_id");
    QTest::addColumn<QString>("state");
    // The JSON library makes an object from a braced list of pairs whose first parts are strings,
    // so this is {"f_play": 60} and not a nested array.
    const nlohmann::ordered_json play60{{"f_play", 60}};
    QTest::newRow("press") << play60 << midi(MidiKind::note_on, 60, 100) << "f_play"
                           << "start";
    // For a note the state depends on kind and velocity: a note on above 0 starts, while a note on
    // at 0 and a note off at whatever velocity stop.
    QTest::newRow("note on with velocity 0 releases") << play60 << midi(MidiKind::note_on, 60, 0) << "f_play"
                                                      << "stop";
    QTest::newRow("note off with velocity releases") << play60 << midi(MidiKind::note_off, 60, 64) << "f_play"
                                                     << "stop";
    QTest::newRow("any channel") << play60 << midi(MidiKind::note_on, 60, 1, 9) << "f_play"
                                 << "start";
    QTest::newRow("unmapped note keeps its state") << play60 << midi(MidiKind::note_off, 61, 0) << ""
                                                   << "stop";
    const nlohmann::ordered_json plus191{{"f_plus", 191}};
    // 127 + 64 = 191. A controller gives a tap whatever its value, so value 127 here and value 0
    // in the next row have the same result.
    QTest::newRow("controller 64 pressed is a tap") << plus191 << midi(MidiKind::control_change, 64, 127) << "f_plus"
                                                    << "tap";
    QTest::newRow("controller 64 released is a tap too") << plus191 << midi(MidiKind::control_change, 64, 0) << "f_plus"
                                                         << "tap";
    // Note 64 has the code 64, and 191 lies beyond the notes, so the two cannot meet.
    QTest::newRow("note 64 is not controller 64") << plus191 << midi(MidiKind::note_on, 64, 100) << ""
                                                  << "start";
    const nlohmann::ordered_json minus127{{"f_minus", 127}};
    // The ranges overlap at one point: note 127 has code 127, and controller 0 has 127 + 0 = 127.
    // A mapping stored with that code answers both, as this row and the next show.
    QTest::newRow("code 127 answers note 127") << minus127 << midi(MidiKind::note_on, 127, 90) << "f_minus"
                                               << "start";
    QTest::newRow("code 127 answers controller 0") << minus127 << midi(MidiKind::control_change, 0, 5) << "f_minus"
                                                   << "tap";
    // 127 + 80 = 207.
    QTest::newRow("controller past the grid")
        << nlohmann::ordered_json{{"f_tap_tempo", 207}} << midi(MidiKind::control_change, 80, 1) << "f_tap_tempo"
        << "tap";
    QTest::newRow("later function wins a shared code")
        << nlohmann::ordered_json{{"f_play", 60}, {"f_plus", 60}} << midi(MidiKind::note_on, 60, 100) << "f_plus"
        << "start";
    // This row and the next pin down that stored order decides. A JSON object sorted by key would
    // put f_minus before f_plus both times and let plus win in both.
    QTest::newRow("minus, then plus on one code: plus")
        << nlohmann::ordered_json{{"f_minus", 62}, {"f_plus", 62}} << midi(MidiKind::note_on, 62, 100) << "f_plus"
        << "start";
    QTest::newRow("plus, then minus on one code: minus")
        << nlohmann::ordered_json{{"f_plus", 40}, {"f_minus", 40}} << midi(MidiKind::note_on, 40, 100) << "f_minus"
        << "start";
    QTest::newRow("tap, then play on one controller: play")
        << nlohmann::ordered_json{{"f_tap_tempo", 191}, {"f_play", 191}} << midi(MidiKind::control_change, 64, 0) << "f_play"
        << "tap";
    // The function is present but null, as after clearing it. The mapping is not empty, so a
    // command with a state still comes back.
    QTest::newRow("cleared function") << nlohmann::ordered_json{{"f_play", nullptr}} << midi(MidiKind::note_on, 60, 100)
                                      << ""
                                      << "start";
    QTest::newRow("code stored as text maps nothing")
        << nlohmann::ordered_json{{"f_play", "60"}} << midi(MidiKind::note_on, 60, 100) << ""
        << "start";
    QTest::newRow("truth value is not note 1")
        << nlohmann::ordered_json{{"f_play", true}} << midi(MidiKind::note_on, 1, 100) << ""
        << "start";
    QTest::newRow("unknown function id is ignored")
        << nlohmann::ordered_json{{"f_other", 60}, {"f_play", 61}} << midi(MidiKind::note_on, 60, 100) << ""
        << "start";
    // Ids that are not known drop out before a shared code is settled; otherwise the later f_zzz
    // would have taken 60 from f_play.
    QTest::newRow("unknown id cannot win a shared code")
        << nlohmann::ordered_json{{"f_play", 60}, {"f_zzz", 60}} << midi(MidiKind::note_on, 60, 100) << "f_play"
        << "start";
}

void TestFootswitch::translation_through_mapping()
{
    QFETCH(nlohmann::ordered_json, mapping);
    QFETCH(ZeltoMidiMessage, message);
    QFETCH(QString, function_id);
    QFETCH(QString, state);
    const std::optional<FootswitchCommand> command = parse_midi_to_command(message, PedalMapping(mapping_settings(mapping)));
    // In all these rows a command is expected, with or without a function; no command at all comes
    // from a record without a usable mapping.
    QVERIFY(command && command->state);
    QCOMPARE(command->function ? pedal_function_name(*command->function) : QString(), function_id);
    QCOMPARE(command_state_name(*command->state), state);
}

// Three records count as having no mapping: one without the key, one with an empty object and one
// whose value is text. They give no command at all, unlike an unmapped note, which gives one
// without a function.
void TestFootswitch::no_mapping_translates_nothing()
{
    DebugMode debug;
    const ZeltoMidiMessage press = midi(MidiKind::note_on, 60, 100);
    for (const nlohmann::ordered_json &settings :
         {nlohmann::ordered_json::object(), mapping_settings(nlohmann::ordered_json::object()),
          nlohmann::ordered_json{{"midi_mapping", "not a mapping"}}}) {
        StdoutCapture capture;
        QVERIFY(!parse_midi_to_command(press, PedalMapping(settings)));
        QCOMPARE(capture.finish(), QString("no midi mapping set\n"));
    }
}

void TestFootswitch::mapping_is_decoded_once_per_change()
{
    RecordingTab tab;
    RecordingEnvironment env;
    env.tab = &tab;
    env.settings = mapping_settings({{"f_play", 60}});
    FootswitchDummy backend;
    backend.environment = &env;
    // Goes through hand_off(), so the presses reach the tab by way of the environment's cached
    // mapping.
    const auto press = [&](int note) { backend.hand_off(midi(MidiKind::note_on, note, 100), {}); };
    for (int i = 0; i < 3; ++i)
        press(60);
    // Three presses on an unchanged record share one decoding.
    QCOMPARE(env.decoded.decodings(), 1);
    // The mapping popup replaces the mapping in place: the very next press follows it.
    env.settings["midi_mapping"] = nlohmann::ordered_json{{"f_plus", 60}, {"f_play", 61}};
    press(60);
    press(61);
    // Two presses after the change cost one further decoding, so the cache compares the mapping's
    // content and is not refilled per press.
    QCOMPARE(env.decoded.decodings(), 2);
    // A new device in the record leaves the mapping as it was decoded.
    env.settings["address"] = "Other:port";
    press(61);
    QCOMPARE(env.decoded.decodings(), 2);
    // Without the key the last press must run nothing, not fall back on the mapping decoded
    // before: seven presses, six calls.
    env.settings.erase("midi_mapping");
    press(61);
    QCOMPARE(tab.calls,
             (QStringList{"f_play:start", "f_play:start", "f_play:start", "f_plus:start", "f_play:start", "f_play:start"}));
}

// The codes match the mapping in the test below: 60, 61 and 63 are notes, and 191 is controller
// 64.
void TestFootswitch::pedal_runs_tab_actions_data()
{
    QTest::addColumn<ZeltoMidiMessage>("message");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("play pressed") << midi(MidiKind::note_on, 60, 100) << QStringList{"f_play:start"};
    QTest::newRow("play released") << midi(MidiKind::note_off, 60, 0) << QStringList{"f_play:stop"};
    QTest::newRow("minus pressed") << midi(MidiKind::note_on, 61, 100) << QStringList{"f_minus:start"};
    QTest::newRow("minus released (velocity 0)") << midi(MidiKind::note_on, 61, 0) << QStringList{"f_minus:stop"};
    // The tab knows start and stop but no tap, so the dispatch splits a tap into the two calls, in
    // that order.
    QTest::newRow("plus by controller: start then stop")
        << midi(MidiKind::control_change, 64, 127) << QStringList{"f_plus:start", "f_plus:stop"};
    QTest::newRow("tap tempo pressed") << midi(MidiKind::note_on, 63, 100) << QStringList{"f_tap_tempo:start"};
    QTest::newRow("tap tempo released") << midi(MidiKind::note_off, 63, 20) << QStringList{"f_tap_tempo:stop"};
}

void TestFootswitch::pedal_runs_tab_actions()
{
    QFETCH(ZeltoMidiMessage, message);
    QFETCH(QStringList, calls);
    RecordingTab tab;
    RecordingEnvironment env;
    env.tab = &tab;
    env.settings = mapping_settings({{"f_play", 60}, {"f_minus", 61}, {"f_plus", 191}, {"f_tap_tempo", 63}});
    FootswitchDummy backend;
    backend.environment = &env;
    StdoutCapture capture;
    // Called directly, without the hand-off that the capture and failure tests go through.
    backend.parse_commands(message);
    QCOMPARE(capture.finish(), QString());
    QCOMPARE(tab.calls, calls);
}

void TestFootswitch::dispatch_failures_are_written_and_swallowed_data()
{
    QTest::addColumn<QString>("tab_kind");
    QTest::addColumn<ZeltoMidiMessage>("message");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("out");
    QTest::newRow("no tab on show") << "none" << midi(MidiKind::note_on, 60, 100) << QStringList{}
                                    << "unexpected error handled: no hub tab on show\n";
    QTest::newRow("settings tab: no command table") << "settings" << midi(MidiKind::note_on, 60, 100) << QStringList{}
                                                    << "unexpected error handled: the tab on show takes no pedal commands\n";
    // The tab answers false for tap tempo, and the dispatch turns that refusal into an error
    // naming the function and the state.
    QTest::newRow("concert tab has no tap tempo") << "concert" << midi(MidiKind::note_on, 63, 100) << QStringList{}
                                                  << "unexpected error handled: no 'start' action for f_tap_tempo\n";
    // The tab notes a call before it throws, so the start is listed, and the missing stop shows
    // that the tap was broken off there.
    QTest::newRow("failing action skips the rest of the tap")
        << "failing" << midi(MidiKind::control_change, 64, 0) << QStringList{"f_plus:start"}
        << "unexpected error handled: the action failed\n";
}

void TestFootswitch::dispatch_failures_are_written_and_swallowed()
{
    QFETCH(QString, tab_kind);
    QFETCH(ZeltoMidiMessage, message);
    QFETCH(QStringList, calls);
    QFETCH(QString, out);
    // The kinds differ in one respect each: "concert" lacks tap tempo, "settings" has no command
    // table, "failing" throws on one call and "none" leaves the pointer null.
    RecordingTab tab(tab_kind != "concert");
    tab.has_table = tab_kind != "settings";
    if (tab_kind == "failing")
        tab.fail_on = "f_plus:start";
    RecordingEnvironment env;
    env.tab = tab_kind == "none" ? nullptr : &tab;
    env.settings = mapping_settings({{"f_play", 60}, {"f_plus", 191}, {"f_tap_tempo", 63}});
    FootswitchDummy backend;
    backend.environment = &env;
    StdoutCapture capture;
    // An exception that got past hand_off() would end this test as a failure. The error has to
    // come out as text alone.
    backend.hand_off(message, {});
    QCOMPARE(capture.finish(), out);  // in every mode
    QCOMPARE(tab.calls, calls);
    // The next message is handled as usual.
    tab.fail_on.clear();
    tab.calls.clear();
    // The failing tab is tried again with its fault removed, to show that the exception left
    // nothing behind in the back-end.
    if (tab_kind == "failing") {
        backend.hand_off(midi(MidiKind::note_on, 60, 100), {});
        QCOMPARE(tab.calls, QStringList{"f_play:start"});
    }
}

void TestFootswitch::unmapped_code_runs_nothing()
{
    DebugMode debug;
    RecordingTab tab;
    RecordingEnvironment env;
    env.tab = &tab;
    env.settings = mapping_settings({{"f_play", 60}});
    FootswitchDummy backend;
    backend.environment = &env;
    StdoutCapture capture;
    backend.parse_commands(midi(MidiKind::note_off, 40, 0));
    // Code 40 is not in the mapping, so the action is None; the state still comes from the note
    // off, which is why the line says stop.
    QCOMPARE(capture.finish(), QString("cannot parse footswitch command - source: midi, action: None, state: stop\n"));
    QVERIFY(tab.calls.isEmpty());
}

// Serial text names the function and state itself, so the environment needs no mapping here.
void TestFootswitch::serial_text()
{
    DebugMode debug;
    RecordingTab tab;
    RecordingEnvironment env;
    env.tab = &tab;
    FootswitchDummy backend;
    backend.environment = &env;
    StdoutCapture capture;
    backend.parse_commands(QString("command f_play start"));
    // Words are split at runs of spaces or tabs, and blanks at either end do not count. The tap
    // becomes start and stop just as it does for a controller.
    backend.parse_commands(QString("  command\tf_plus   tap "));
    // A line that does not begin with "command" runs nothing and writes nothing: the output below
    // has two lines, both from later input.
    backend.parse_commands(QString("order f_play start"));
    backend.parse_commands(QString("command f_other start"));  // names no pedal knows run nothing
    backend.parse_commands(QString("command f_play hold"));
    QCOMPARE(tab.calls, (QStringList{"f_play:start", "f_plus:start", "f_plus:stop"}));
    QCOMPARE(capture.finish(), QString("cannot parse footswitch command - source: serial, action: None, state: start\n"
                                       "cannot parse footswitch command - source: serial, action: f_play, state: None\n"));
    // Too few words is an error that leaves parse_commands() as an exception, unlike an unknown
    // name, which is written and passed over. The call count shows that nothing ran before the
    // throw.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, backend.parse_commands(QString("command f_play")));
    QCOMPARE(tab.calls.size(), 3);
}

void TestFootswitch::capture_takes_message_instead_of_command()
{
    RecordingTab tab;
    RecordingEnvironment env;
    env.tab = &tab;
    env.settings = mapping_settings({{"f_play", 60}});
    FootswitchDummy backend;
    backend.environment = &env;
    // Arming is a state of the environment and not of the back-end. It holds until it is switched
    // off, so the release is captured as well as the press.
    env.armed = true;
    backend.hand_off(midi(MidiKind::note_on, 60, 100), {});  // a mapped pedal, and still no action
    backend.hand_off(midi(MidiKind::note_off, 60, 0), {});
    QCOMPARE(env.captured, (QList<ZeltoMidiMessage>{midi(MidiKind::note_on, 60, 100), midi(MidiKind::note_off, 60, 0)}));
    QVERIFY(tab.calls.isEmpty());
    env.armed = false;
    backend.hand_off(midi(MidiKind::note_on, 60, 100), {});
    QCOMPARE(tab.calls, QStringList{"f_play:start"});
    QCOMPARE(env.captured.size(), 2);
}

void TestFootswitch::posted_messages_run_in_arrival_order_on_gui_thread()
{
    RecordingTab tab;
    RecordingEnvironment env;
    env.tab = &tab;
    env.settings = mapping_settings({{"f_play", 60}, {"f_minus", 62}, {"f_plus", 191}});
    FootswitchDummy backend;
    backend.environment = &env;
    QStringList expected;
    // One round of four messages gives five calls, because the controller counts twice. A thousand
    // messages are 250 rounds, or 1250 calls.
    const std::vector<std::pair<ZeltoMidiMessage, QStringList>> cycle{
        {midi(MidiKind::note_on, 60, 100), {"f_play:start"}},
        {midi(MidiKind::note_off, 60, 0), {"f_play:stop"}},
        {midi(MidiKind::control_change, 64, 0), {"f_plus:start", "f_plus:stop"}},
        {midi(MidiKind::note_on, 62, 9), {"f_minus:start"}},
    };
    for (int i = 0; i < 1000; ++i)
        expected += cycle[i % 4].second;
    // The lambda holds the locals by reference; the join below ends the thread before any of them
    // can go away.
    std::thread input([&] {
        for (int i = 0; i < 1000; ++i)
            backend.post_message(cycle[i % 4].first, FootswitchBase::Clock::now());
    });
    input.join();
    QVERIFY(tab.calls.isEmpty());  // nothing runs on the input thread
    // This turns the event loop until all calls have come in. The comparison after it then checks
    // their order, including that no other message slips between the start and stop of a tap.
    QTRY_COMPARE(tab.calls.size(), expected.size());
    QCOMPARE(tab.calls, expected);
    QCOMPARE(tab.off_gui_thread, 0);
}

void TestFootswitch::dummy_connects_to_nothing()
{
    DebugMode debug;
    RecordingEnvironment env;
    StdoutCapture capture;
    // Built after the capture starts, so that lines written during construction would count too.
    FootswitchDummy backend;
    backend.environment = &env;
    IndicatorLog indicator(&backend);
    // start() leads on to connect(): the "Called for" and "Dummy connect" lines come from it. The
    // record is still empty, so the connection and address read None.
    backend.start();
    QCOMPARE(backend.discover_devices(), QList<FootswitchDevice>{});
    QCOMPARE(capture.finish(), QString("FS NAME DUMMY\n"
                                       "Dummy start footswitch called.\n"
                                       "Called for None footswitch at: None\n"
                                       "Dummy connect called.\n"
                                       "Dummy discover footswitch called.\n"));
    QCOMPARE(indicator.states, QStringList{"none"});  // stays "connecting": nothing ever opens
    QVERIFY(!backend.connected);

    // connect() reads the record anew each time, so the device stored now is the one it reports
    // and keeps in `address`.
    env.settings = mapping_settings(nlohmann::ordered_json::object());
    StdoutCapture second;
    backend.connect();
    QCOMPARE(second.finish(), QString("Called for MIDI footswitch at: Pedal:Pedal MIDI 1\nDummy connect called.\n"));
    QCOMPARE(backend.address, QVariant("Pedal:Pedal MIDI 1"));
}

void TestFootswitch::disconnect_twice_on_unconnected_backend()
{
    FootswitchDummy backend;  // never connected: no environment at all
    IndicatorLog indicator(&backend);
    StdoutCapture capture;
    backend.disconnect();
    backend.disconnect();
    QCOMPARE(capture.finish(), QString("no footswitch connected\nno footswitch connected\n"));  // debug mode off
    QVERIFY(!backend.connected);
    // The indicator is told false on both calls, even though nothing was open. Whoever listens has
    // to cope with a repeated state.
    QCOMPARE(indicator.states, (QStringList{"false", "false"}));
}

void TestFootswitch::backend_choice_by_platform_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("name");
    // The Android back-end goes by the name BASE, so its name does not tell which class it is; the
    // test below checks the type as well.
    QTest::newRow("android") << "android"
                             << "BASE";
    QTest::newRow("ios") << "ios"
                         << "DUMMY";
    for (const char *desktop : {"linux", "macos", "windows", "raspberry"})
        QTest::newRow(desktop) << desktop << "RTMIDI";
}

void TestFootswitch::backend_choice_by_platform()
{
    QFETCH(QString, device);
    QFETCH(QString, name);
    const std::unique_ptr<FootswitchBackend> first = init_footswitch(device);
    // Two calls give two separate objects, owned by the caller, so replacing a back-end never
    // hands back the old one.
    const std::unique_ptr<FootswitchBackend> second = init_footswitch(device);
    QVERIFY(first && second && first != second);
    // The factory returns the general interface, while NAME belongs to FootswitchBase, so the cast
    // is needed and must succeed on all platforms.
    auto *base = qobject_cast<FootswitchBase *>(first.get());
    QVERIFY(base);
    QCOMPARE(base->NAME, name);
    QVERIFY(!first->connected && !first->silent);
    // Two classes are called FootswitchMidiUSB, told apart by their namespaces, so the check names
    // the namespace in full.
    if (device == "android")
        QVERIFY(qobject_cast<footswitch_android::FootswitchMidiUSB *>(first.get()));
    else if (device == "ios")
        QVERIFY(qobject_cast<FootswitchDummy *>(first.get()));
    else
        QVERIFY(qobject_cast<footswitch_rtmidi::FootswitchMidiUSB *>(first.get()));
}

// The queued messages need an event loop but no window, so this main creates a core application.
QTEST_GUILESS_MAIN(TestFootswitch)
#include "tst_footswitch.moc"
