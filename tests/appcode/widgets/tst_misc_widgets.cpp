// The small shared widgets: the conditional block, the hub's tab headers and footswitch
// indicator (in the real window, with a recording back-end), the link label and the image tile.

#include "appcode/utils/footswitch/init_footswitch.h"
#include "appcode/utils/links.h"
#include "appcode/views/hub.h"
#include "appcode/widgets/misc_widgets.h"
#include "appcode/widgets/text_fit.h"
#include "support/main_window.h"
#include "widget_scene.h"

#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

// Drives small widgets as a user would and compares what they show and what they call with rows of
// expected values. Before each row, init() points the footswitch factory and the link opener at
// members of the test object, so presses and link clicks end up in plain lists instead of hardware
// or a browser. A test then creates the app first, loads either the whole main window or a small
// QML scene, acts on it, and reads back properties and those lists. Afterwards cleanup() takes
// things down in the reverse order. The last test needs no clicks and checks a font size
// calculation against Qt's own.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// Written by the back-end and read by the tests. It lives in the test object, so the record of
// calls does not depend on how long the back-end that made them exists.
struct PedalLog
{
    QStringList calls;
    bool device_present = false;
    bool attempt_hangs = false;
};

// Goes through an attempt the way a port does: none while it runs, then true, or false when the
// port did not open.
class RecordingFootswitch : public FootswitchBackend
{
    Q_OBJECT
public:
    // The log is borrowed, not owned, and has to outlive the back-end.
    explicit RecordingFootswitch(PedalLog *log) : log_(log) {}
    void start() override
    {
        log_->calls << "start";
        report_attempt();
        // Leaving here reports neither success nor failure, which keeps the attempt open for as
        // long as the test runs.
        if (log_->attempt_hangs)
            return;
        if (log_->device_present)
            report_opened();
        else
            report_open_failed();
    }
    // Reports false rather than no state at all, so after a disconnect the indicator turns white
    // and not translucent.
    void disconnect() override
    {
        log_->calls << "disconnect";
        connected = false;
        emit indicator_changed(false);
    }

private:
    PedalLog *log_;
};

const QVariantMap stored_device{{"label", "FS-1"}, {"connection", "midi"}, {"address", "FS-1 port"}};
// Colours are compared for equality, so the alpha has to be exactly the one the indicator uses; a
// nearby value would fail.
const QColor translucent = QColor::fromRgbF(1, 1, 1, 0.3f);
const QColor white = QColor::fromRgbF(1, 1, 1, 1);
const QColor red = QColor::fromRgbF(1, 0, 0, 1);

// Keeps the order of the items, so comparing the result checks the order of the children as well
// as which ones are there.
QStringList names(const QList<QQuickItem *> &items)
{
    QStringList result;
    for (const QQuickItem *item : items)
        result << item->objectName();
    return result;
}

}  // namespace

class TestMiscWidgets : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void if_block_takes_children_out_and_back_data();
    void if_block_takes_children_out_and_back();

    void hub_tabs_carry_their_header_markup();
    void indicator_colour_follows_state_data();
    void indicator_colour_follows_state();
    void indicator_press_in_each_state_data();
    void indicator_press_in_each_state();
    void indicator_keeps_to_the_top_right_corner();

    void link_label_reference_press_data();
    void link_label_reference_press();
    void image_tile_opens_on_release_inside_only();

    void fitted_size_is_the_one_text_fit_picks_data();
    void fitted_size_is_the_one_text_fit_picks();

private:
    // Not a slot, because Qt Test would run a private slot as a test of its own.
    void load_window();

    std::unique_ptr<WidgetsApp> app;
    // The factory hands out the address of this member, so it is reset by assignment and never
    // replaced by another object.
    PedalLog pedal;
    QStringList opened;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Belongs to what the engine loaded, so it is valid only while the engine exists.
    QQuickWindow *window = nullptr;
};

// Runs before every data row, not just once per test function, so no row sees the calls or links
// of the one before.
void TestMiscWidgets::init()
{
    // Any warning with text in it fails the test, which also catches QML binding errors and images
    // that do not load. Qt Test forgets the pattern after each test function, so it is set again
    // here.
    QTest::failOnWarning(QRegularExpression(".+"));
    pedal = PedalLog{};
    opened.clear();
    set_footswitch_factory([this] { return std::make_unique<RecordingFootswitch>(&pedal); });
    set_link_opener([this](const QUrl &url) { opened << url.toString(); });
}

void TestMiscWidgets::cleanup()
{
    // The engine goes before the app, since the loaded window works with the app while it exists.
    engine.reset();
    window = nullptr;
    app.reset();
    // Both callbacks capture this test object; clearing them leaves nothing behind that could call
    // into it.
    set_footswitch_factory({});
    set_link_opener({});
}

void TestMiscWidgets::load_window()
{
    engine = std::make_unique<QQmlApplicationEngine>();
    window = load_main_window(*engine);
    // A failed QVERIFY returns from this helper only. Callers therefore have to check
    // currentTestFailed() themselves before they use the window.
    QVERIFY(window);
}

// ---- conditional block ---------------------------------------------------------------------------

void TestMiscWidgets::if_block_takes_children_out_and_back_data()
{
    QTest::addColumn<bool>("built_showing");
    QTest::addColumn<QStringList>("steps");  // "hide", "show", "add d"
    QTest::addColumn<QStringList>("children");
    // The list the block keeps from its latest hiding. Showing does not empty it, which is why
    // rows that end shown can still expect a, b and c here.
    QTest::addColumn<QStringList>("saved");
    const QStringList abc{"a", "b", "c"};
    QTest::newRow("built hidden: nothing in the layout, all kept") << false << QStringList{} << QStringList{} << abc;
    QTest::newRow("never bound: the children show") << true << QStringList{} << abc << QStringList{};
    QTest::newRow("hidden, shown: the former order") << true << QStringList{"hide", "show"} << abc << abc;
    QTest::newRow("built hidden, shown: the former order") << false << QStringList{"show"} << abc << abc;
    // Hiding saves a, b, c and empties the container; d is then added to it. Because the container
    // is not empty when the block is shown, the saved three stay out and d is the only child.
    QTest::newRow("shown over a child added while hidden: nothing restored")
        << true << QStringList{"hide", "add d", "show"} << QStringList{"d"} << abc;
    QTest::newRow("hidden twice: the saved list is not overwritten")
        << true << QStringList{"hide", "hide"} << QStringList{} << abc;
    // The first hide saves a, b, c and the show puts them back. With d added, the second hide
    // saves all four, so the list is renewed at each real hiding.
    QTest::newRow("hidden again: a fresh copy of what is there")
        << true << QStringList{"hide", "show", "add d", "hide"} << QStringList{} << QStringList{"a", "b", "c", "d"};
}

void TestMiscWidgets::if_block_takes_children_out_and_back()
{
    QFETCH(bool, built_showing);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, children);
    QFETCH(QStringList, saved);
    app = std::make_unique<WidgetsApp>();
    WidgetScene scene(QStringLiteral(R"(
        ColumnLayout {
            spacing: 0
            IfBlock {
                objectName: "block"; should_display: %1
                Rectangle { objectName: "a"; implicitWidth: 40; implicitHeight: 30; color: "red" }
                Rectangle { objectName: "b"; implicitWidth: 40; implicitHeight: 30; color: "green" }
                Rectangle { objectName: "c"; implicitWidth: 40; implicitHeight: 30; color: "blue" }
            }
            Rectangle { objectName: "below"; implicitWidth: 40; implicitHeight: 30 }
        })")
                          .arg(built_showing ? "true" : "false")
                          .toUtf8());
    auto *block = scene.find<IfBlock>("block");
    QVERIFY2(block && block->container(), qPrintable(scene.errors()));
    // Looked up before the first step, so the pointers are those of the widgets as built, even in
    // the rows that start hidden.
    QHash<QString, QQuickItem *> originals;
    for (const char *name : {"a", "b", "c"})
        originals[name] = scene.find(name);
    QSignalSpy changes(block, &IfBlock::should_display_changed);
    int expected_changes = 0;
    bool showing = built_showing;
    for (const QString &step : steps) {
        if (step == "add d") {
            // The container is both its visual parent and its owner. The implicit size matters:
            // without it the block would have no height for d, and the check of the widget below
            // expects 30.
            auto *d = new QQuickItem(block->container());
            d->setObjectName("d");
            d->setImplicitWidth(40);
            d->setImplicitHeight(30);
            continue;
        }
        const bool show = step == "show";
        // Only a real change of state counts. Starting from shown, "hide", "hide" gives 1 + 0 = 1
        // expected signal, while "hide", "show", "add d", "hide" gives 3.
        expected_changes += show != showing ? 1 : 0;
        showing = show;
        block->set_should_display(show);
    }
    QCOMPARE(changes.count(), expected_changes);
    QCOMPARE(names(block->container()->childItems()), children);
    QStringList saved_names;
    for (QObject *child : block->saved_children())
        saved_names << child->objectName();
    QCOMPARE(saved_names, saved);
    // The very widgets come back, not copies of them.
    for (QQuickItem *child : block->container()->childItems())
        if (originals.contains(child->objectName()))
            QCOMPARE(child, originals.value(child->objectName()));
    // An empty block takes no room: the widget below moves up to the top.
    QCOMPARE(block->isVisible(), !children.isEmpty());
    // Layouts place their items later than the change itself, so the position is waited for. With
    // spacing 0 the widget below sits at 30 when anything shows: a, b and c together take the
    // height of one, not 90.
    QTRY_COMPARE(scene.find("below")->y(), children.isEmpty() ? 0.0 : 30.0);
}

// ---- hub tab headers and footswitch indicator ----------------------------------------------------

void TestMiscWidgets::hub_tabs_carry_their_header_markup()
{
    app = std::make_unique<WidgetsApp>();
    load_window();
    if (QTest::currentTestFailed())
        return;
    auto *hub = window->findChild<HubScreen *>("hub");
    QVERIFY(hub);
    // Has to come before the lookup of the tab, which would find nothing until then.
    hub->set_current_index(2);  // the settings tab is made when first shown
    auto *settings = window->findChild<QObject *>("tab_settings");
    QVERIFY(settings);
    // The part of the header that stays the same through every change below: one glyph, set in the
    // icon font.
    const QString icon = "[font=res/vevadod.otf]" + QString(QChar(0xF085)) + "[/font]";
    QCOMPARE(settings->property("text").toString(), icon + "    [size=12][color=#CCCCCC]Settings[/color][/size]");
    // Changing the language has to reach a header that already exists; the window is not loaded
    // again.
    app->_init_translations("DE");
    QCOMPARE(settings->property("text").toString(), icon + "    [size=12][color=#CCCCCC]Einstellungen[/color][/size]");
    app->set_preferences({{"show_labels_on_icons", false}});
    // The preference is stored first and the headers are then rebuilt from it. With labels off,
    // the gap and the size and colour tags go too, leaving the bare icon.
    app->shell().relabel_all();
    QCOMPARE(settings->property("text").toString(), icon);
}

void TestMiscWidgets::indicator_colour_follows_state_data()
{
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("none: translucent white") << QVariant() << false << translucent;
    QTest::newRow("not connected: white") << QVariant(false) << false << white;
    QTest::newRow("connected: red") << QVariant(true) << false << red;
    // The state is true here, which would otherwise give red, so the row shows that disabling
    // outranks it.
    QTest::newRow("disabled on the platform: translucent, whatever is written") << QVariant(true) << true << translucent;
}

void TestMiscWidgets::indicator_colour_follows_state()
{
    QFETCH(QVariant, state);
    QFETCH(bool, disabled);
    QFETCH(QColor, colour);
    HubMenuFootswitchButton indicator;
    QCOMPARE(indicator.color(), translucent);
    indicator.set_footswitch_disabled(disabled);
    // Starts from connected so that the next write has something to undo. In the first row the
    // colour must go from red back to translucent; without this step a button that ignored an
    // empty state would pass.
    indicator.set_connected(true);
    indicator.set_connected(state);
    QCOMPARE(indicator.color(), colour);
}

// The colours before and after the presses are separate columns, as are the calls the back-end
// received and the state the app ends in.
void TestMiscWidgets::indicator_press_in_each_state_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("hangs");
    QTest::addColumn<QColor>("first_colour");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("no stored device: translucent, a press does nothing")
        << "linux" << QVariantMap{} << true << false << translucent << 1 << QStringList{} << QVariant() << translucent;
    QTest::newRow("stored device: white, a press connects")
        << "linux" << stored_device << true << false << white << 1 << QStringList{"start"} << QVariant(true) << red;
    // The first press gives "start" and true, the second "disconnect" and false, which ends at the
    // same white it began with.
    QTest::newRow("connected: red, a press disconnects") << "linux" << stored_device << true << false << white << 2
                                                         << QStringList{"start", "disconnect"} << QVariant(false) << white;
    QTest::newRow("a failed open ends not connected, so the next press tries again")
        << "linux" << stored_device << false << false << white << 2 << QStringList{"start", "start"} << QVariant(false)
        << white;
    // The first press starts an attempt that never finishes, so the state is empty and the colour
    // translucent. The second press adds no further "start".
    QTest::newRow("an attempt under way ignores presses")
        << "linux" << stored_device << true << true << white << 2 << QStringList{"start"} << QVariant() << translucent;
    // The stored device still gives a valid state of false; only the disabling keeps the button
    // translucent rather than white.
    QTest::newRow("disabled on the platform: translucent, presses do nothing")
        << "ios" << stored_device << true << false << translucent << 1 << QStringList{} << QVariant(false) << translucent;
}

void TestMiscWidgets::indicator_press_in_each_state()
{
    QFETCH(QString, device);
    QFETCH(QVariantMap, stored);
    QFETCH(bool, present);
    QFETCH(bool, hangs);
    QFETCH(QColor, first_colour);
    QFETCH(int, presses);
    QFETCH(QStringList, calls);
    QFETCH(QVariant, state);
    QFETCH(QColor, colour);
    app = std::make_unique<WidgetsApp>(device);
    // The device has to be stored before the footswitch is set up, and both before the window
    // loads, because the first colour is checked before any press.
    app->store_footswitch(stored);
    app->_init_footswitch();
    app->_init_disabled_features();
    // The back-end reads these through its pointer each time it starts, so they only need to be
    // set before the first press.
    pedal.device_present = present;
    pedal.attempt_hangs = hangs;
    load_window();
    if (QTest::currentTestFailed())
        return;
    auto *indicator = window->findChild<HubMenuFootswitchButton *>("footswitch_button");
    QVERIFY(indicator);
    QCOMPARE(indicator->color(), first_colour);
    for (int i = 0; i < presses; ++i) {
        const QPoint centre = indicator->mapToScene({indicator->width() / 2, indicator->height() / 2}).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    }
    QCOMPARE(pedal.calls, calls);
    // An empty state and false both convert to false, so validity is compared first to tell "no
    // state" from "not connected".
    QCOMPARE(app->footswitch_state().isValid(), state.isValid());
    if (state.isValid())
        QCOMPARE(app->footswitch_state().toBool(), state.toBool());
    QCOMPARE(indicator->color(), colour);
}

void TestMiscWidgets::indicator_keeps_to_the_top_right_corner()
{
    app = std::make_unique<WidgetsApp>();
    load_window();
    if (QTest::currentTestFailed())
        return;
    auto *indicator = window->findChild<QQuickItem *>("footswitch_button");
    QVERIFY(indicator);
    // Measured anew at each call, since the button moves when the window is resized.
    auto box = [indicator] { return indicator->mapRectToScene(indicator->boundingRect()); };
    for (QSize size : {QSize(480, 320), QSize(800, 360)}) {
        window->resize(size);
        // The resize takes effect through the event loop, so the right edge is waited for; the
        // checks after it can then be immediate. At a width of 480 the button spans 438 to 480
        // across and 2 to 46 down.
        QTRY_COMPARE(box().right(), qreal(size.width()));
        QCOMPARE(box().top(), 2.0);
        QCOMPARE(box().size(), QSizeF(42, 44));
    }
}

// ---- link label and image tile ------------------------------------------------------------------

void TestMiscWidgets::link_label_reference_press_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    // Distance of the click from the label's left edge. 6 falls on the first letters of the text,
    // while 300 is far beyond a single "x" though still inside the label, which is 320 wide.
    QTest::addColumn<int>("x");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<int>("actions");
    const QString site = "https://example.com/partners";
    QTest::newRow("url: the address opens") << "[ref=url][u]Become partner[/u][/ref]" << site << 6 << QStringList{site} << 0;
    QTest::newRow("action: the action runs") << "[ref=action][u]Create account[/u][/ref]" << site << 6 << QStringList{} << 1;
    QTest::newRow("any other reference: nothing") << "[ref=mail][u]Write to us[/u][/ref]" << site << 6 << QStringList{} << 0;
    QTest::newRow("beside the reference: nothing") << "[ref=url][u]x[/u][/ref]" << site << 300 << QStringList{} << 0;
    QTest::newRow("not an http address: nothing") << "[ref=url][u]Become partner[/u][/ref]"
                                                  << "javascript:alert(1)" << 6 << QStringList{} << 0;
}

void TestMiscWidgets::link_label_reference_press()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(int, x);
    QFETCH(QStringList, links);
    QFETCH(int, actions);
    app = std::make_unique<WidgetsApp>();
    // The counter sits on the root of the scene, where the label's function can raise it and the
    // test can read it from the window. Text and address are filled in by one arg() call, so a
    // percent sign in the first is not taken for a placeholder.
    WidgetScene scene(QStringLiteral(R"(
        property int actions: 0
        HyperlinkLabel {
            objectName: "link"; width: 320; height: 40
            text: "%1"; url: "%2"
            custom_action: function() { scene_root.actions += 1 }
        })")
                          .arg(text, url)
                          .toUtf8());
    auto *link = scene.find<HyperlinkLabel>("link");
    QVERIFY2(link, qPrintable(scene.errors()));
    QTest::mouseClick(scene.window(), Qt::LeftButton, {}, link->mapToScene({qreal(x), link->height() / 2}).toPoint());
    QCOMPARE(opened, links);
    QCOMPARE(scene.window()->property("actions").toInt(), actions);
}

void TestMiscWidgets::image_tile_opens_on_release_inside_only()
{
    app = std::make_unique<WidgetsApp>();
    WidgetScene scene(R"(
        ClickableImageBox { objectName: "tile"; width: 200; height: 120; url: "https://example.com/a"; source: "res/img/icon.png" }
        ClickableImageBox { objectName: "empty_tile"; x: 300; width: 200; height: 120 }
    )");
    auto *tile = scene.find<ClickableImageBox>("tile");
    auto *empty = scene.find<ClickableImageBox>("empty_tile");
    QVERIFY2(tile && empty, qPrintable(scene.errors()));
    // A load attempt with an empty source would print a warning, and init() turns that into a
    // failure.
    QVERIFY(empty->image().isEmpty());  // an empty grey tile, without a load error

    // The pointer goes down on the tile but leaves it before the release, which must open nothing.
    QTest::mousePress(scene.window(), Qt::LeftButton, {}, scene.point(tile));
    QTest::mouseMove(scene.window(), scene.point(tile, {2.0, 0.5}));
    QTest::mouseRelease(scene.window(), Qt::LeftButton, {}, scene.point(tile, {2.0, 0.5}));
    QVERIFY(opened.isEmpty());
    scene.click(tile);
    // Exactly one entry: the click opens the address once, and the abandoned press has added
    // nothing late.
    QCOMPARE(opened, QStringList{"https://example.com/a"});
}

// The classes with Q_OBJECT are defined in this source file, so their generated code is included
// right after.
QTEST_MAIN(TestMiscWidgets)
#include "tst_misc_widgets.moc"

// ---- text fitted to its box ----------------------------------------------------------------------

void TestMiscWidgets::fitted_size_is_the_one_text_fit_picks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<int>("min_px");
    QTest::addColumn<int>("max_px");
    // The tempo and the beats and division fields at both window sizes, narrow and wide digits, a
    // box where only the height limits, one where nothing fits, one where the largest size fits.
    QTest::newRow("tempo 140, large") << "140" << QSizeF(252, 110.5) << 32 << 101;
    QTest::newRow("tempo 300, large") << "300" << QSizeF(180, 163) << 32 << 101;
    QTest::newRow("tempo 111, small") << "111" << QSizeF(98, 90) << 32 << 60;
    QTest::newRow("tempo 288, small") << "288" << QSizeF(131, 57) << 32 << 60;
    QTest::newRow("division 16") << "16" << QSizeF(47.5, 60) << 24 << 50;
    QTest::newRow("beats 4") << "4" << QSizeF(60, 41) << 24 << 50;
    QTest::newRow("height limits") << "7" << QSizeF(500, 33.5) << 10 << 80;
    // Even the smallest size is too large for this box, so both sides have to settle on the lower
    // limit, 12, in the same way.
    QTest::newRow("nothing fits") << "2000" << QSizeF(20, 10) << 12 << 40;
    QTest::newRow("largest fits") << "1" << QSizeF(200, 200) << 10 << 50;
    QTest::newRow("words") << "Ostatnio grane" << QSizeF(101, 40) << 10 << 18;
}

// The size computed once from a measure equals the one a Text with Text.Fit reaches by its search.
void TestMiscWidgets::fitted_size_is_the_one_text_fit_picks()
{
    QFETCH(QString, text);
    QFETCH(QSizeF, box);
    QFETCH(int, min_px);
    QFETCH(int, max_px);
    app = std::make_unique<WidgetsApp>();
    // The text goes into the QML between single quotes and unescaped, so a row's text must not
    // contain a quote or a backslash.
    WidgetScene scene("Text { objectName: 'fitted'; textFormat: Text.PlainText; fontSizeMode: Text.Fit; text: '"
                      + text.toUtf8() + "'; width: " + QByteArray::number(box.width())
                      + "; height: " + QByteArray::number(box.height()) + "; minimumPixelSize: " + QByteArray::number(min_px)
                      + "; font.pixelSize: " + QByteArray::number(max_px) + " }");
    QVERIFY2(scene.window(), qPrintable(scene.errors()));
    auto *fitted = scene.find("fitted");
    QVERIFY(fitted);
    // font.pixelSize keeps the largest size that was asked for; the size the search settled on is
    // found only in fontInfo, which arrives as a JavaScript value.
    const int searched = fitted->property("fontInfo").value<QJSValue>().property(QStringLiteral("pixelSize")).toInt();
    QCOMPARE(TextFit::pixel_size(text, box.width(), box.height(), min_px, max_px), searched);
}
