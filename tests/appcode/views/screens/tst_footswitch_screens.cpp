// The footswitch device screen and the mapping popup in the real window, over a real settings store
// in a temporary folder, with a back-end whose devices the test sets.

#include "appcode/forms/popups/footswitch.h"
#include "appcode/models/stored_values.h"
#include "appcode/queries/setting.h"
#include "appcode/utils/footswitch/base.h"
#include "appcode/utils/footswitch/init_footswitch.h"
#include "appcode/views/helpers.h"
#include "appcode/views/screens/footswitch_configuration.h"
#include "appcode/widgets/midi_mapper_buttons.h"
#include "main_app.h"
#include "support/main_window.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// How long a step may take on a busy machine before it counts as a hang.
constexpr int patience = 60000;

// Shared between the test and the back-ends it causes to be made. It belongs to the test object
// and not to a back-end, so the device list, the number of back-ends made and the recorded calls
// survive when one back-end replaces another.
struct BackendLog
{
    QList<FootswitchDevice> devices;
    int made = 0;
    QStringList events;
};

// Lists the test's devices; connects and disconnects on demand.
class ListingFootswitch : public FootswitchBackend
{
    Q_OBJECT
public:
    // The log is borrowed and must outlive the back-end.
    explicit ListingFootswitch(BackendLog *log) : log_(log) {}
    void start() override
    {
        log_->events << "start";
        // Set before the signal, so that a slot called directly from it already reads the new
        // state.
        connected = true;
        emit indicator_changed(true);
    }
    // This name hides QObject::disconnect within the class; cutting a signal connection from in
    // here would need the qualified name.
    void disconnect() override
    {
        log_->events << "disconnect";
        connected = false;
        emit indicator_changed(false);
    }
    // Reads the list at each call, so a test that changes log.devices between two scans acts like
    // someone plugging a pedal in or out.
    QList<FootswitchDevice> discover_devices() override { return log_->devices; }

private:
    BackendLog *log_;
};

// Runs only the part of the start-up that the settings need. The order counts: the database is
// opened before the queries are created, and the settings are loaded last, after the step that may
// fill an empty store.
class StoreApp : public MainApp
{
public:
    StoreApp() : MainApp(false) {}
    void open_store()
    {
        open_database();
        create_settings_queries();
        init_if_empty();
        load_settings();
    }
};

// Items by their layout id through the visual tree: list rows and popup content are not QObject
// children of the screen.
QQuickItem *find_item(QQuickItem *root, const QString &name)
{
    // A null root counts as not found, so callers can pass the result of another lookup unchecked.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    // Depth first: a match deep in an earlier child wins over a shallower one in a later child, so
    // names should be unique in the window.
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = find_item(child, name))
            return found;
    return nullptr;
}

// Adds matches in depth-first order, the root included, and keeps what the list already holds.
// Unlike find_item it needs a root that is not null.
template <typename T>
void collect_items(QQuickItem *root, QList<T *> &out)
{
    if (auto *match = qobject_cast<T *>(root))
        out << match;
    for (QQuickItem *child : root->childItems())
        collect_items(child, out);
}

// Keeps three states apart: an invalid value is "none", which is not the same as false. Comparing
// booleans alone would merge the two.
QString indicator_text(const QVariant &state)
{
    return state.isValid() ? (state.toBool() ? "true" : "false") : "none";
}

// The fields are label, address and connection in that order, while a row's key puts the
// connection in the middle: "Pedal ||| MIDI ||| Pedal:Pedal MIDI 1".
const FootswitchDevice pedal{"Pedal", "Pedal:Pedal MIDI 1", "MIDI"};
const FootswitchDevice usb{"USB Pedal", "USB Pedal", "MIDI"};

}  // namespace

// Each test gets a new app, engine and main window from init() and loses them in cleanup(), while
// the temporary folder stays for the whole run. Tests put their devices into the log and their
// record into the app first, then open the screen or popup, click real items, and compare three
// places: what is shown, the record in memory and the record in the store.
class TestFootswitchScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothing_stored_nothing_found_then_none();
    void devices_listed_in_order_with_plain_names();
    void stored_device_is_highlighted_when_present_data();
    void stored_device_is_highlighted_when_present();
    void chosen_row_is_stored_exactly_and_found_again();
    void none_while_connected_disconnects_first();
    void rescan_keeps_or_rebuilds_rows();
    void back_stores_nothing();
    void long_device_list_scrolls();

    void popup_opens_on_play_with_stored_strips();
    void tapping_a_cell_moves_the_strip_and_save_stores_it();
    void dragging_the_grid_scrolls_and_maps_nothing_data();
    void dragging_the_grid_scrolls_and_maps_nothing();
    void controller_cell_and_clear();
    void switching_to_a_function_without_code_clears_label();
    void functions_on_one_note_keep_the_order_they_were_mapped_in();
    void capture_data();
    void capture();
    void capture_button_needs_a_connection_at_build();
    void every_dismissal_disarms_the_capture();
    void cell_draws_nested_triangles();

private:
    ScreenFootswitchConfiguration *open_screen();
    PopupMidiMapping *open_popup();
    bool shown(PopupMidiMapping *popup);
    // Anywhere in the window: the popup lies in the window's overlay, not under its opener.
    QQuickItem *item(QObject *, const QString &name) const { return find_item(window->contentItem(), name); }
    // Null when the grid has no such item at the moment, either because the code has no cell or
    // because the cell is not laid out yet.
    MidiMapperMatrixButton *cell(int code) const
    {
        return qobject_cast<MidiMapperMatrixButton *>(find_item(window->contentItem(), QString("cell_%1").arg(code)));
    }
    // Gathers the cells that exist now, in tree order. A cell that the grid has not created yet is
    // not among them.
    QList<MidiMapperMatrixButton *> cells() const
    {
        QList<MidiMapperMatrixButton *> found;
        collect_items(window->contentItem(), found);
        return found;
    }
    void click(QQuickItem *target);
    QJsonValue stored_record();
    // The record in memory, in plain Qt form.
    QVariantMap record() const { return store_values::to_variant_map(app->footswitch_settings); }

    QTemporaryDir dir;
    std::unique_ptr<StoreApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    BackendLog log;
};

void TestFootswitchScreens::initTestCase()
{
    QVERIFY(dir.isValid());
    // Has to happen before the first app opens its store: on Linux the configuration folder is
    // taken from this variable, and the user's own settings would be used otherwise.
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
}

void TestFootswitchScreens::init()
{
    // Turns any warning with text, QML binding errors included, into a failure. It is set here
    // because it holds for one test function at a time.
    QTest::failOnWarning(QRegularExpression(".+"));
    // Back to no devices, no calls and a count of zero before the new app can make a back-end.
    log = BackendLog{};
    // Installed before the app exists, so that its back-ends come from here. Each call counts one
    // up and hands out a new back-end writing to the same log.
    set_footswitch_factory([this] {
        ++log.made;
        return std::make_unique<ListingFootswitch>(&log);
    });
    app = std::make_unique<StoreApp>();
    app->open_store();
    app->_init_translations(QStringLiteral("EN"));
    // The store outlasts a single test, so what was just loaded may be the record of the test
    // before. An empty object replaces it in memory and, with the next line, in the store.
    app->footswitch_settings = nlohmann::ordered_json::object();
    app->footswitch_host().store_footswitch_settings();
    // One back-end has been made by the time a test body starts. That is why tests expect a count
    // of 1 when nothing was replaced and 2 after a device was stored.
    app->_init_footswitch();
    // The helper is one instance for the whole process and could still hold a screen of the
    // previous test's engine.
    ScreenHelper::instance()->reset();
    engine = std::make_unique<QQmlApplicationEngine>();
    window = load_main_window(*engine);
    QVERIFY(window);
}

void TestFootswitchScreens::cleanup()
{
    // The engine goes before the app, because the screens in it work on the app. The window
    // pointer is only borrowed and is cleared along with the engine.
    engine.reset();
    window = nullptr;
    app.reset();
    // The factory captured this test object, so it is taken out again.
    set_footswitch_factory({});
}

void TestFootswitchScreens::click(QQuickItem *target)
{
    // On a null target this leaves only click(): the test is marked as failed, but its body runs
    // on after the call.
    QVERIFY(target);
    // The click goes to the window at the item's centre, as a finger would. An item that is
    // disabled, covered or scrolled out of view therefore does not react to it.
    const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// Returns the screen once it is initialised, or null if it did not open or did not get ready in
// time. The record and the device list have to be set before the call, since the screen shows what
// it finds on entry.
ScreenFootswitchConfiguration *TestFootswitchScreens::open_screen()
{
    ScreenHelper::instance()->open("screen_footswitch_configuration");
    auto *screen = qobject_cast<ScreenFootswitchConfiguration *>(ScreenHelper::instance()->opened_screen());
    // Entered once the opening fade has ended; the limit only guards against a hang.
    (void)QTest::qWaitFor([screen] { return !screen || screen->initialized(); }, patience);
    return screen && screen->initialized() ? screen : nullptr;
}

// Looks the inner popup up again at each poll, as it may not exist at first. Its "opened" property
// turns true only when the opening transition is over; "visible" would be true too early.
bool TestFootswitchScreens::shown(PopupMidiMapping *popup)
{
    // Taps land once it has faded in: its controls are laid out and take a finger.
    return QTest::qWaitFor(
        [popup] {
            const QObject *inner = popup ? popup->findChild<QObject *>("popup_midi_mapping") : nullptr;
            return inner && inner->property("opened").toBool();
        },
        patience);
}

// Goes the user's way, through the device screen and its mapping button; the new popup is then
// found as a child of that screen. Null means that one of the steps failed, so tests check the
// result first.
PopupMidiMapping *TestFootswitchScreens::open_popup()
{
    ScreenFootswitchConfiguration *screen = open_screen();
    if (!screen)
        return nullptr;
    click(item(screen, "mapping_button"));
    auto *popup = screen->findChild<PopupMidiMapping *>();
    return shown(popup) ? popup : nullptr;
}

QJsonValue TestFootswitchScreens::stored_record()
{
    const auto json = SettingQueries().get_setting("footswitch_settings");
    // A JSON document needs an array or an object at the top, while a setting could also be a bare
    // value such as null. The brackets make one array of it, and at(0) takes the value out again.
    return QJsonDocument::fromJson(QByteArray::fromStdString("[" + json.dump() + "]")).array().at(0);
}

// ---- the device screen ---------------------------------------------------------------------------

void TestFootswitchScreens::nothing_stored_nothing_found_then_none()
{
    ScreenFootswitchConfiguration *screen = open_screen();
    QVERIFY(screen);
    // The "None" row comes first even without devices, so device number n of the list, counted
    // from one, is row n.
    QCOMPARE(screen->rows().size(), 1);
    QCOMPARE(screen->rows()[0].toMap()["label"].toString(), QString("None"));
    QCOMPARE(screen->selected_key(), QString("None"));
    QCOMPARE(screen->highlighted_row(), 0);
    QVERIFY(item(screen, "select_button")->isEnabled());
    click(item(screen, "select_button"));
    // Choosing "None" stores three null fields. That differs from the empty object that remains
    // when nothing was ever chosen.
    QCOMPARE(record(), (QVariantMap{{"label", {}}, {"connection", {}}, {"address", {}}}));
    QCOMPARE(stored_record(),
             QJsonValue(
                 QJsonObject{{"label", QJsonValue::Null}, {"connection", QJsonValue::Null}, {"address", QJsonValue::Null}}));
    QCOMPARE(log.made, 1);  // nothing configured: the back-end stays
    QCOMPARE(indicator_text(app->footswitch_state()), QString("none"));
    // Leaving the screen takes a closing fade, so the pointer turns null only some time after the
    // click.
    QTRY_COMPARE(ScreenHelper::instance()->opened_screen(), nullptr);
}

void TestFootswitchScreens::devices_listed_in_order_with_plain_names()
{
    // The second label looks like markup, which shows whether the row prints it letter by letter.
    log.devices = {pedal, {"<b>Loud</b>", "<b>Loud</b>:port", "MIDI"}};
    ScreenFootswitchConfiguration *screen = open_screen();
    QVERIFY(screen);
    QCOMPARE(screen->rows().size(), 3);
    QCOMPARE(screen->highlighted_row(), 0);
    const QVariantMap first = screen->rows()[1].toMap();
    QCOMPARE(first["label"].toString(), QString("Pedal"));
    QCOMPARE(first["address"].toString(), QString("Pedal:Pedal MIDI 1"));
    QCOMPARE(first["icon"].toString(), QString(QChar(0x00FF)));
    QCOMPARE(first["value"].toString(), QString("Pedal ||| MIDI ||| Pedal:Pedal MIDI 1"));
    QQuickItem *row = item(screen, "device_row_2");
    QVERIFY(row);
    bool plain = false;
    QList<QQuickItem *> texts;
    collect_items(row, texts);
    // The flag starts as false and is set only at a text equal to the full label, so a row that
    // lacks the label fails as well as one that would render it as rich text.
    for (QQuickItem *text : texts)
        if (text->property("text").toString() == "<b>Loud</b>")
            plain = text->property("textFormat").toInt() == Qt::PlainText;
    QVERIFY(plain);
}

void TestFootswitchScreens::stored_device_is_highlighted_when_present_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("present") << true;
    QTest::newRow("absent: nothing highlighted") << false;
}

void TestFootswitchScreens::stored_device_is_highlighted_when_present()
{
    QFETCH(bool, present);
    // In place before the screen opens, since the preselected key comes from this record.
    app->footswitch_settings = store_values::to_json(usb.to_map());
    log.devices = present ? QList<FootswitchDevice>{pedal, usb} : QList<FootswitchDevice>{pedal};
    ScreenFootswitchConfiguration *screen = open_screen();
    QVERIFY(screen);
    // Row 0 is "None", pedal is 1 and usb is 2. With usb unplugged no row matches, which gives -1
    // and not the "None" row, and the key still names the stored device.
    QCOMPARE(screen->highlighted_row(), present ? 2 : -1);
    QCOMPARE(screen->selected_key(), QString("USB Pedal ||| MIDI ||| USB Pedal"));
    click(item(screen, "select_button"));  // stores the stored device again, present or not
    QCOMPARE(record(), usb.to_map());
    QCOMPARE(log.made, 2);
}

void TestFootswitchScreens::chosen_row_is_stored_exactly_and_found_again()
{
    // The label contains the separator used in row keys and starts with blanks; the address also
    // ends with one. Splitting this row's key at the separator gives five pieces instead of three,
    // and trimming would change the address, so the device has to be stored from its own fields.
    const FootswitchDevice odd{"  Pedal ||| two", "  Pedal ||| two:in ", "MIDI"};
    log.devices = {pedal, odd};
    // Choosing a device must leave the mapping in the same record alone; it is compared after the
    // click.
    app->footswitch_settings["midi_mapping"] = nlohmann::ordered_json{{"f_play", 60}};
    ScreenFootswitchConfiguration *screen = open_screen();
    QVERIFY(screen);
    click(item(screen, "device_row_2"));
    QCOMPARE(screen->highlighted_row(), 2);
    click(item(screen, "select_button"));
    QCOMPARE(record()["label"].toString(), odd.label);
    QCOMPARE(record()["address"].toString(), odd.address);
    QCOMPARE(record()["midi_mapping"], QVariant(QVariantMap{{"f_play", 60}}));
    QCOMPARE(stored_record().toObject()["address"].toString(), odd.address);
    QCOMPARE(log.made, 2);  // a new back-end, not started
    QVERIFY(log.events.isEmpty());
    // A device is configured but not connected, hence "false" and not "none".
    QCOMPARE(indicator_text(app->footswitch_state()), QString("false"));
    QTRY_COMPARE(ScreenHelper::instance()->opened_screen(), nullptr);
    // The helper forgets the screen before the stack has dropped it. Opening it again waits until
    // only the bottom page is left.
    QTRY_COMPARE(window->findChild<QQuickItem *>("sm")->property("depth").toInt(), 1);

    ScreenFootswitchConfiguration *again = open_screen();
    QVERIFY(again);
    QCOMPARE(again->highlighted_row(), 2);  // its own row, found again
}

void TestFootswitchScreens::none_while_connected_disconnects_first()
{
    log.devices = {pedal};
    app->footswitch_settings = store_values::to_json(pedal.to_map());
    app->_reconnect_footswitch(false, true);
    QVERIFY(app->footswitch()->connected);
    QStringList order;
    // Connected after the pedal is already on, so that only later changes are noted. The state is
    // read inside the slot, which records what the app reported at each signal and in which order.
    connect(&app->footswitch_host(), &FootswitchHost::indicator_changed, this,
            [&] { order << "indicator " + indicator_text(app->footswitch_state()); });
    ScreenFootswitchConfiguration *screen = open_screen();
    QVERIFY(screen);
    click(item(screen, "device_row_0"));
    QCOMPARE(screen->selected_key(), QString("None"));
    // Drops the "start" from connecting above, so that only what the select button causes remains.
    log.events.clear();
    click(item(screen, "select_button"));
    QCOMPARE(log.events, QStringList{"disconnect"});
    // The back-end is disconnected while its device is still configured, giving "false", and only
    // then does the state become "none".
    QCOMPARE(order, (QStringList{"indicator false", "indicator none"}));
    QVERIFY(!app->footswitch()->connected);
}

void TestFootswitchScreens::rescan_keeps_or_rebuilds_rows()
{
    log.devices = {pedal};
    app->footswitch_settings = store_values::to_json(pedal.to_map());
    ScreenFootswitchConfiguration *screen = open_screen();
    QVERIFY(screen);
    // Created after the screen has opened, so the first filling of the rows is not counted.
    QSignalSpy rebuilt(screen, &ScreenFootswitchConfiguration::rows_changed);
    click(item(screen, "scan_button"));
    // A scan that finds the same devices leaves the rows as they are and sends no change.
    QCOMPARE(rebuilt.count(), 0);
    QCOMPARE(screen->highlighted_row(), 1);
    log.devices = {usb, pedal};  // plugged in before the stored one
    click(item(screen, "scan_button"));
    QCOMPARE(rebuilt.count(), 1);
    // The highlight follows the device and not the row number: usb now takes row 1 and pushes the
    // stored pedal from 1 to 2.
    QCOMPARE(screen->highlighted_row(), 2);
    log.devices = {usb};
    click(item(screen, "scan_button"));
    // With the stored pedal gone nothing is highlighted, although another device now stands in row
    // 1.
    QCOMPARE(screen->highlighted_row(), -1);
}

void TestFootswitchScreens::back_stores_nothing()
{
    log.devices = {pedal};
    ScreenFootswitchConfiguration *screen = open_screen();
    QVERIFY(screen);
    // A tap only marks the row within the screen; the record changes with the select button, which
    // is not pressed here.
    click(item(screen, "device_row_1"));
    click(item(screen, "button_back"));
    QTRY_COMPARE(ScreenHelper::instance()->opened_screen(), nullptr);
    QCOMPARE(record(), QVariantMap{});
    QCOMPARE(stored_record(), QJsonValue(QJsonObject{}));
    QCOMPARE(log.made, 1);
}

void TestFootswitchScreens::long_device_list_scrolls()
{
    // Twenty devices plus "None" are more than the window can show at once.
    for (int i = 0; i < 20; ++i)
        log.devices << FootswitchDevice{QString("Pedal %1").arg(i), QString("Pedal %1:in").arg(i), "MIDI"};
    ScreenFootswitchConfiguration *screen = open_screen();
    QVERIFY(screen);
    QQuickItem *list = item(screen, "popup_configure_footswitch_layout");
    QVERIFY(list);
    QVERIFY(list->property("contentHeight").toReal() > list->height());
    QVERIFY(list->property("interactive").toBool());
    // A list view creates rows only near its visible part, so row 20 may not exist before this
    // jump. The next line waits for it instead of expecting it at once.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QTRY_VERIFY(item(screen, "device_row_20") && item(screen, "device_row_20")->isVisible());
    click(item(screen, "device_row_20"));
    // Row 20 holds "Pedal 19": the "None" row moves the devices on by one, and their names count
    // from zero.
    QCOMPARE(screen->selected_key(), QString("Pedal 19 ||| MIDI ||| Pedal 19:in"));
}

// ---- the mapping popup ---------------------------------------------------------------------------

void TestFootswitchScreens::popup_opens_on_play_with_stored_strips()
{
    app->footswitch_settings["midi_mapping"] = nlohmann::ordered_json{{"f_play", 60}, {"f_plus", 60}};
    PopupMidiMapping *popup = open_popup();
    QVERIFY(popup);
    QCOMPARE(popup->title(), QString("Footswitch mapping"));
    QCOMPARE(popup->current_f(), QString("f_play"));
    QVERIFY(item(popup, "function_f_play")->property("checked").toBool());
    auto *c4 = cell(60);
    QVERIFY(c4);
    QCOMPARE(c4->strip_list(), (QStringList{"f_plus", "f_play"}));  // the later function is the smaller strip
    QCOMPARE(item(popup, "selected_note")->property("text").toString(), QString("C4 (60)"));
    // Counts the cells that carry a strip. Two functions share note 60, so one marked cell is
    // right and two would mean a stray strip.
    int marked = 0;
    for (auto *cell : cells())
        marked += cell->strip_list().isEmpty() ? 0 : 1;
    QCOMPARE(marked, 1);
}

void TestFootswitchScreens::tapping_a_cell_moves_the_strip_and_save_stores_it()
{
    app->footswitch_settings["midi_mapping"] = nlohmann::ordered_json{{"f_play", 60}};
    app->footswitch_host().store_footswitch_settings();
    PopupMidiMapping *popup = open_popup();
    QVERIFY(popup);
    click(item(popup, "cell_61"));
    // A function has one code at a time, so the tap takes the strip off cell 60 and puts it on 61.
    QCOMPARE(cell(60)->strip_list(), QStringList{});
    QCOMPARE(cell(61)->strip_list(), QStringList{"f_play"});
    QCOMPARE(item(popup, "selected_note")->property("text").toString(), QString("C#4 (61)"));
    QCOMPARE(popup->selected_notes(), (QVariantMap{{"f_play", 61}}));
    // The popup is deleted some time after it closes. The guarded pointer turns null at that
    // point, where a plain one would dangle.
    QPointer<PopupMidiMapping> closing = popup;
    click(item(popup, "close_button"));
    QTRY_VERIFY(!closing);
    // The popup worked on its own copy: it showed 61, but closing without saving leaves 60 in the
    // record.
    QCOMPARE(record()["midi_mapping"], QVariant(QVariantMap{{"f_play", 60}}));

    auto *screen = qobject_cast<ScreenFootswitchConfiguration *>(ScreenHelper::instance()->opened_screen());
    click(item(screen, "mapping_button"));
    // Finds the new popup, because the wait above made sure that the first one is gone.
    popup = screen->findChild<PopupMidiMapping *>();
    QVERIFY(shown(popup));
    click(item(popup, "cell_61"));
    click(item(popup, "save_button"));
    QCOMPARE(record()["midi_mapping"], QVariant(QVariantMap{{"f_play", 61}}));
    QCOMPARE(stored_record().toObject()["midi_mapping"].toObject()["f_play"].toInt(), 61);
    // The next pedal press already uses it.
    QCOMPARE(parse_midi_to_command({0, MidiKind::note_on, 61, 100}, app->footswitch_host().pedal_mapping())->function,
             PedalFunction::play);
}

void TestFootswitchScreens::dragging_the_grid_scrolls_and_maps_nothing_data()
{
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("mapped");  // the code f_play holds after the gesture
    QTest::addColumn<bool>("scrolled");
    QTest::newRow("a tap picks the cell") << 0 << 13 << false;
    QTest::newRow("a finger that trembles still taps") << 4 << 13 << false;
    // Moving up pulls later cells into view, so contentY grows. The press began on cell 13, yet
    // the mapping stays at 60 because the gesture became a scroll.
    QTest::newRow("up to reach higher notes") << -160 << 60 << true;
    // At the top there is nothing further to show and the grid ends where it began, but the move
    // is still a drag and maps nothing.
    QTest::newRow("down at the top of the grid") << 160 << 60 << false;
}

void TestFootswitchScreens::dragging_the_grid_scrolls_and_maps_nothing()
{
    QFETCH(int, dy);
    QFETCH(int, mapped);
    QFETCH(bool, scrolled);
    app->footswitch_settings["midi_mapping"] = nlohmann::ordered_json{{"f_play", 60}};
    PopupMidiMapping *popup = open_popup();
    QVERIFY(popup);
    QQuickItem *grid = item(popup, "grid_area");
    QQuickItem *start = cell(13);
    QVERIFY(grid && start);
    const QPoint from = start->mapToScene({start->width() / 2, start->height() / 2}).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    const int steps = 16;
    // Many small moves, as a finger makes them: -160 goes in steps of 10 pixels, while 4 rounds
    // down to 0 for three moves and reaches 4 at the last.
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, from + QPoint(0, dy * i / steps), 10);
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, dy), 10);
    // The grid can glide on or spring back after the release; its position counts only once it
    // rests.
    QTRY_VERIFY(!grid->property("moving").toBool());

    QCOMPARE(grid->property("contentY").toReal() > 0, scrolled);
    QCOMPARE(popup->selected_notes(), (QVariantMap{{"f_play", mapped}}));
    QCOMPARE(cell(mapped)->strip_list(), QStringList{"f_play"});
    click(item(popup, "save_button"));
    QVERIFY(app->footswitch_settings["midi_mapping"] == (nlohmann::ordered_json{{"f_play", mapped}}));
}

void TestFootswitchScreens::controller_cell_and_clear()
{
    // Code 0 is a real note. Treating it as "not set" would leave the label empty instead of "C-1
    // (0)".
    app->footswitch_settings["midi_mapping"] = nlohmann::ordered_json{{"f_play", 0}};
    PopupMidiMapping *popup = open_popup();
    QVERIFY(popup);
    QCOMPARE(item(popup, "selected_note")->property("text").toString(), QString("C-1 (0)"));
    click(item(popup, "function_f_plus"));
    QCOMPARE(popup->current_f(), QString("f_plus"));
    QVERIFY(item(popup, "function_f_plus")->property("checked").toBool());
    QVERIFY(!item(popup, "function_f_play")->property("checked").toBool());
    click(item(popup, "function_f_plus"));  // the one down stays down
    QVERIFY(item(popup, "function_f_plus")->property("checked").toBool());
    QQuickItem *grid = item(popup, "grid_area");
    // Jumps to the lowest scroll position, content height less visible height, to bring the
    // controller cells into view.
    QMetaObject::invokeMethod(
        grid, [grid] { grid->setProperty("contentY", grid->property("contentHeight").toReal() - grid->height()); });
    // The grid lays out the cells it scrolled to at its next frame.
    QTRY_VERIFY_WITH_TIMEOUT(
        cell(191) && cell(191)->isVisible()
            && grid->mapRectToScene(grid->boundingRect()).contains(cell(191)->mapRectToScene(cell(191)->boundingRect())),
        patience);
    click(item(popup, "cell_191"));
    // Controllers follow the notes with an offset of 127: controller 64 becomes 64 + 127 = 191.
    QCOMPARE(item(popup, "selected_note")->property("text").toString(), QString("CC 64 (191)"));
    QCOMPARE(cell(191)->strip_list(), QStringList{"f_plus"});

    click(item(popup, "function_f_play"));
    // Clears the function selected at the moment, here f_play; f_plus keeps its 191.
    click(item(popup, "clear_button"));
    QCOMPARE(item(popup, "selected_note")->property("text").toString(), QString());
    QCOMPARE(cell(0)->strip_list(), QStringList{});
    click(item(popup, "clear_button"));  // nothing selected: nothing happens
    click(item(popup, "save_button"));
    const QVariantMap saved = record()["midi_mapping"].toMap();
    // A cleared function keeps its key with a null value. The first half checks that the key is
    // there, since looking up a missing key would give an invalid value too.
    QVERIFY(saved.contains("f_play") && !saved["f_play"].isValid());
    QCOMPARE(saved["f_plus"].toInt(), 191);
    QCOMPARE(stored_record().toObject()["midi_mapping"].toObject()["f_play"], QJsonValue(QJsonValue::Null));
}

void TestFootswitchScreens::switching_to_a_function_without_code_clears_label()
{
    app->footswitch_settings["midi_mapping"] = nlohmann::ordered_json{{"f_play", 60}};
    PopupMidiMapping *popup = open_popup();
    QVERIFY(popup);
    QCOMPARE(item(popup, "selected_note")->property("text").toString(), QString("C4 (60)"));
    // This function has no entry in the mapping, so the label must empty itself and not keep the
    // text of f_play.
    click(item(popup, "function_f_minus"));
    QCOMPARE(item(popup, "selected_note")->property("text").toString(), QString());
    QVERIFY(!popup->selected_note().isValid());
}

void TestFootswitchScreens::functions_on_one_note_keep_the_order_they_were_mapped_in()
{
    // Plus mapped to E2 first, then Minus: of two functions on one note the later one runs.
    PopupMidiMapping *popup = open_popup();
    QVERIFY(popup);
    click(item(popup, "function_f_plus"));
    click(item(popup, "cell_40"));
    click(item(popup, "function_f_minus"));
    click(item(popup, "cell_40"));
    QCOMPARE(cell(40)->strip_list(), (QStringList{"f_plus", "f_minus"}));
    click(item(popup, "save_button"));

    const nlohmann::ordered_json stored = SettingQueries().get_setting("footswitch_settings");
    // Compared as text because the order is the point. A QVariantMap sorts its keys and would put
    // f_minus before f_plus whatever was stored.
    QCOMPARE(QString::fromStdString(stored.at("midi_mapping").dump()), QString(R"({"f_plus":40,"f_minus":40})"));
    QCOMPARE(parse_midi_to_command({0, MidiKind::note_on, 40, 100}, app->footswitch_host().pedal_mapping())->function,
             PedalFunction::minus);

    // Stored again with the device, and read back at the next start: the order holds.
    app->footswitch_host().store_footswitch_settings();
    app->_init_footswitch();
    QCOMPARE(parse_midi_to_command({0, MidiKind::note_on, 40, 100}, app->footswitch_host().pedal_mapping())->function,
             PedalFunction::minus);
}

void TestFootswitchScreens::capture_data()
{
    QTest::addColumn<QList<ZeltoMidiMessage>>("messages");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("still_armed");
    QTest::addColumn<int>("marked_cell");  // -1: none
    QTest::newRow("note on 36") << QList<ZeltoMidiMessage>{{0, MidiKind::note_on, 36, 90}} << "C2 (36)" << false << 36;
    QTest::newRow("only a note off: stays armed")
        << QList<ZeltoMidiMessage>{{0, MidiKind::note_off, 36, 0}} << "" << true << -1;
    // The offset of 127 puts controller 0 on 0 + 127 = 127, the same code as the highest note, so
    // label and cell are those of G9.
    QTest::newRow("controller 0 is G9") << QList<ZeltoMidiMessage>{{3, MidiKind::control_change, 0, 0}} << "G9 (127)"
                                        << false << 127;
    // 80 + 127 = 207 is a valid code with a label of its own, but the grid has no cell for it, so
    // no strip shows up.
    QTest::newRow("controller 80: no cell")
        << QList<ZeltoMidiMessage>{{0, MidiKind::control_change, 80, 127}} << "CC 80 (207)" << false << -1;
    QTest::newRow("a burst: the latest counts")
        << QList<ZeltoMidiMessage>{{0, MidiKind::note_on, 40, 9}, {0, MidiKind::note_on, 41, 9}} << "F2 (41)" << false << 41;
}

void TestFootswitchScreens::capture()
{
    QFETCH(QList<ZeltoMidiMessage>, messages);
    QFETCH(QString, label);
    QFETCH(bool, still_armed);
    QFETCH(int, marked_cell);
    // Comes before the popup is opened, because the capture button takes its enabled state when
    // the popup is built.
    app->footswitch_host().set_indicator(true);
    PopupMidiMapping *popup = open_popup();
    QVERIFY(popup);
    QQuickItem *button = item(popup, "capture_midi");
    QVERIFY(button->isEnabled());
    click(button);
    QVERIFY(app->capture_midi_note_for_mapper());
    // As the back-end hands them off on the GUI thread.
    for (const ZeltoMidiMessage &message : messages)
        app->footswitch_host().capture(message);
    // A fixed wait, as one of the rows expects no change at all and leaves nothing to wait for.
    QTest::qWait(50);
    QCOMPARE(item(popup, "selected_note")->property("text").toString(), label);
    QCOMPARE(app->capture_midi_note_for_mapper(), still_armed);
    QCOMPARE(button->property("checked").toBool(), still_armed);
    QCOMPARE(popup->capturing(), still_armed);
    // A message that the popup has used is cleared again; the lone note off is not used and stays
    // where it was.
    QCOMPARE(app->last_captured_midi_message().isValid(), still_armed);
    // Holds the code of the last marked cell found, or -1 when no cell has a strip.
    int marked = -1;
    for (auto *cell : cells())
        if (!cell->strip_list().isEmpty())
            marked = cell->note().toInt();
    QCOMPARE(marked, marked_cell);
}

void TestFootswitchScreens::capture_button_needs_a_connection_at_build()
{
    PopupMidiMapping *popup = open_popup();  // the indicator is not "connected"
    QVERIFY(popup);
    QQuickItem *button = item(popup, "capture_midi");
    QVERIFY(!button->isEnabled());
    QVERIFY(item(popup, "capture_midi_subtext")->isVisible());
    QCOMPARE(item(popup, "capture_midi_subtext")->property("text").toString(), QString("(not connected)"));
    app->footswitch_host().set_indicator(true);  // a later connection does not enable it
    QVERIFY(!button->isEnabled());
    // A click on the disabled button must not arm the capture either.
    click(button);
    QVERIFY(!app->capture_midi_note_for_mapper());
}

void TestFootswitchScreens::every_dismissal_disarms_the_capture()
{
    app->footswitch_host().set_indicator(true);
    // The first two are names of buttons in the popup; "escape" stands for the key and is handled
    // apart.
    for (const char *way : {"close_button", "save_button", "escape"}) {
        PopupMidiMapping *popup = open_popup();
        QVERIFY(popup);
        click(item(popup, "capture_midi"));
        QVERIFY(app->capture_midi_note_for_mapper());
        QPointer<PopupMidiMapping> alive = popup;
        if (QByteArray(way) == "escape")
            QTest::keyClick(window, Qt::Key_Escape);
        else
            click(item(popup, way));
        // Waits for the deletion, so the check after it sees the state the popup leaves behind and
        // not one halfway through closing.
        QTRY_VERIFY2(!alive, way);
        QVERIFY2(!app->capture_midi_note_for_mapper(), way);  // the next press is dispatched
        auto *screen = qobject_cast<ScreenFootswitchConfiguration *>(ScreenHelper::instance()->opened_screen());
        QVERIFY(screen);
        // Each round opens the screen anew, so this one is left first and the stack has to be back
        // at its bottom page.
        screen->back();
        QTRY_COMPARE(ScreenHelper::instance()->opened_screen(), nullptr);
        QTRY_COMPARE(window->findChild<QQuickItem *>("sm")->property("depth").toInt(), 1);
    }
}

void TestFootswitchScreens::cell_draws_nested_triangles()
{
    app->footswitch_settings["midi_mapping"] = nlohmann::ordered_json{{"f_minus", 60}, {"f_play", 60}};
    PopupMidiMapping *popup = open_popup();
    QVERIFY(popup);
    MidiMapperMatrixButton *c4 = cell(60);
    QVERIFY(c4);
    // The first entry gets the small triangle. The record above lists f_minus first, so the order
    // is set by hand here.
    c4->set_strip_list({"f_play", "f_minus"});
    QCOMPARE(c4->internal_strips().size(), 2);
    // Index 1 is painted before index 0; the other way round the larger triangle would cover the
    // small one.
    QCOMPARE(c4->internal_strips()[0].first, 1);  // drawn first: the larger, f_minus
    QCOMPARE(MidiMapperMatrixButton::leg_length(0), 19);
    QCOMPARE(MidiMapperMatrixButton::leg_length(1), 29);
    // Gives the cell time to repaint with the new order before the window is grabbed.
    QTest::qWait(50);
    const QImage shot = window->grabWindow();
    const QPointF corner = c4->mapToScene({c4->width() - 1, c4->height() - 1});
    // Reads the pixel dx to the left of the lower right corner and 3 above it. At that height the
    // legs of 19 and 29 reach about 16 and 26 pixels to the left, so 5 lies in both triangles and
    // 23 only in the larger.
    const auto colour_at = [&](qreal dx) { return QColor(shot.pixel((corner + QPointF(-dx, -3)).toPoint())); };
    QCOMPARE(colour_at(5).red(), 255);  // f_play, the small triangle, on top
    QCOMPARE(colour_at(5).green(), 0);
    const QColor minus = colour_at(23);  // past the small one, inside the larger
    QVERIFY2(minus.green() > 150 && minus.red() < 120, qPrintable(minus.name()));
    c4->set_strip_list({});
    QVERIFY(c4->internal_strips().isEmpty());
}

// The generated code is included after it because the Q_OBJECT classes live in this source file
// and not in a header.
QTEST_MAIN(TestFootswitchScreens)
#include "tst_footswitch_screens.moc"
