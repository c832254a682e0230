// The icon buttons: caption texts and the caption preference, relabelling after a language
// switch, the two toggles, the palette buttons and the sound preview button.

#include "appcode/utils/clickers/sound_player.h"
#include "appcode/views/hub_menu_button.h"
#include "appcode/widgets/buttons.h"
#include "widget_scene.h"

#include <QFile>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

// Builds the buttons in code or in a small QML scene and compares their markup, icon, colour or
// recorded sounds with exact values. The caption part of the text depends on the stored
// show_labels_on_icons preference, which counts as on when it is missing. A changed preference
// reaches buttons already built through relabel_all() on the shell, so the tests save first and
// relabel second. Sounds go to a recording player that init() installs for PlaySoundButton as a
// whole and cleanup() takes out again.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

const QString play_icon = QString(QChar(0xF04B));
const QString pause_icon = QString(QChar(0xF04C));

// Plays what exists, as the real player does; the engine's side of the player stays unused.
class RecordingPlayer : public ClickSoundPlayer
{
public:
    void load(int strength, const QString &path) override { calls << QStringLiteral("load %1 %2").arg(strength).arg(path); }
    void play(int strength, Clock::time_point) override { calls << QStringLiteral("play %1").arg(strength); }
    // Logs the path and adds a note when no such file exists. A relative path is resolved against
    // the working directory, so the run must start where ./res/snd can be found.
    void play_file(const QString &path) override
    {
        calls << QStringLiteral("play_file %1%2").arg(path, QFile::exists(path) ? "" : " (missing: silent)");
    }
    QStringList calls;
};

}  // namespace

class TestButtons : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void caption_text_data();
    void caption_text();
    void hub_header_text_data();
    void hub_header_text();
    void caption_follows_language_and_preference();
    void toggle_shows_the_pair_of_its_state();
    void multi_toggle_cycles_its_states_data();
    void multi_toggle_cycles_its_states();
    void palette_buttons_follow_a_replaced_palette();
    void sound_button_plays_its_strengths_file_on_press_data();
    void sound_button_plays_its_strengths_file_on_press();
    void sound_button_keeps_its_colour();

private:
    std::unique_ptr<WidgetsApp> app;
    std::shared_ptr<RecordingPlayer> player;
};

void TestButtons::init()
{
    QTest::failOnWarning(QRegularExpression(".+"));
    app = std::make_unique<WidgetsApp>();
    player = std::make_shared<RecordingPlayer>();
    // The player is set on the class, not on one button, so it must be in place before a button is
    // pressed. Without the reset in cleanup() it would carry over into the next test.
    PlaySoundButton::set_preview_player(player);
}

void TestButtons::cleanup()
{
    PlaySoundButton::set_preview_player(nullptr);
    app.reset();
}

// The expected markup has three parts: the icon in its font, a line break of size 18 as the gap,
// and the caption in grey at size 11. With captions off the first part stands alone.
void TestButtons::caption_text_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("show");
    QTest::addColumn<QString>("expected");
    QTest::newRow("captions on") << "Metronome" << true
                                 << "[font=res/vevadod.otf]" + play_icon
                                        + "[/font][size=18]\n[/size][size=11][color=#CCCCCC]Metronome[/color][/size]";
    QTest::newRow("captions on, empty caption: the gap and the grey span stay")
        << "" << true
        << "[font=res/vevadod.otf]" + play_icon + "[/font][size=18]\n[/size][size=11][color=#CCCCCC][/color][/size]";
    QTest::newRow("captions off: the icon alone")
        << "Metronome" << false << "[font=res/vevadod.otf]" + play_icon + "[/font]";
    QTest::newRow("markup in a caption goes in as it is")
        << "[b]x[/b]" << true
        << "[font=res/vevadod.otf]" + play_icon + "[/font][size=18]\n[/size][size=11][color=#CCCCCC][b]x[/b][/color][/size]";
}

void TestButtons::caption_text()
{
    QFETCH(QString, label);
    QFETCH(bool, show);
    QFETCH(QString, expected);
    // 18 is the size of the gap and 11 that of the caption; the button built below must arrive at
    // the same text from its own sizes.
    QCOMPARE(symbol_label_text(play_icon, label, 18, 11, show), expected);

    // The button itself reads the preference.
    app->set_preferences({{"show_labels_on_icons", show}});
    SymbolLabelButton button;
    button.set_icon(play_icon);
    button.set_label(label);
    button.reset_label();
    QCOMPARE(button.text(), expected);
}

// Unlike the plain buttons, the tab header has no line break: four spaces part icon and caption,
// and the caption has size 12. The empty map stands for preferences in which nothing has been
// stored.
void TestButtons::hub_header_text_data()
{
    QTest::addColumn<QVariantMap>("preferences");
    QTest::addColumn<QString>("expected");
    const QString icon = "[font=res/vevadod.otf]" + play_icon + "[/font]";
    QTest::newRow("no stored preference: caption on one line, four spaces after the icon")
        << QVariantMap{} << icon + "    [size=12][color=#CCCCCC]Metronome[/color][/size]";
    QTest::newRow("captions on") << QVariantMap{{"show_labels_on_icons", true}}
                                 << icon + "    [size=12][color=#CCCCCC]Metronome[/color][/size]";
    QTest::newRow("captions off") << QVariantMap{{"show_labels_on_icons", false}} << icon;
}

void TestButtons::hub_header_text()
{
    QFETCH(QVariantMap, preferences);
    QFETCH(QString, expected);
    app->set_preferences(preferences);
    HubMenuButton tab;
    tab.set_icon(play_icon);
    tab.set_label("Metronome");
    tab.reset_label();
    QCOMPARE(tab.text(), expected);
    // The fallback true mirrors the button's own default: an empty map gives "Metronome", a stored
    // false gives an empty string.
    QCOMPARE(tab.header_label(), preferences.value("show_labels_on_icons", true).toBool() ? "Metronome" : "");
}

void TestButtons::caption_follows_language_and_preference()
{
    // label is bound to the translation, so a language switch can reach the button without the
    // test setting the label again.
    WidgetScene scene(R"(
        SymbolLabelButton { objectName: "button"; icon: "\uf04b"; label: MainApp.trans.get("Metronome") }
    )");
    auto *button = scene.find<SymbolLabelButton>("button");
    QVERIFY2(button, qPrintable(scene.errors()));
    QVERIFY(app->labels.contains(button));  // the layout registered it
    QVERIFY(button->text().contains("[color=#CCCCCC]Metronome[/color]"));
    QVERIFY(button->rich_text().contains(">Metronome<"));

    // No relabel call stands between the switch and the check: the German caption has to be there
    // as soon as _init_translations() returns.
    app->_init_translations(QStringLiteral("DE"));
    QCOMPARE(button->text(), symbol_label_text(play_icon, "Metronom", 18, 11, true));

    // The preference is saved, then the shell relabels every registered widget.
    app->set_preferences({{"show_labels_on_icons", false}});
    app->shell().relabel_all();
    QCOMPARE(button->text(), "[font=res/vevadod.otf]" + play_icon + "[/font]");
    QCOMPARE(button->size(), QSizeF(60, 60));  // the button keeps its size without its caption

    // The empty map drops the stored false, so the caption comes back, still in German.
    app->set_preferences({});
    app->shell().relabel_all();
    QCOMPARE(button->text(), symbol_label_text(play_icon, "Metronom", 18, 11, true));
}

void TestButtons::toggle_shows_the_pair_of_its_state()
{
    // In each values list the first pair is for off and the second for on. The colours are written
    // as number lists, Qt.rgba, a name and a hex string, and all of these forms must end up as the
    // same QColor values.
    WidgetScene scene(R"(
        SymbolLabelToggleButton {
            objectName: "off_toggle"; label: "play"
            values: [["\uf04b", [1, 1, 1, 1]], ["\uf04c", Qt.rgba(1, 0, 0, 1)]]
        }
        SymbolLabelToggleButton {
            objectName: "on_toggle"; x: 100; enabled: true
            values: [["\uf04b", "white"], ["\uf04c", "#ff0000"]]
        }
    )");
    auto *toggle = scene.find<SymbolLabelToggleButton>("off_toggle");
    auto *on_toggle = scene.find<SymbolLabelToggleButton>("on_toggle");
    QVERIFY2(toggle && on_toggle, qPrintable(scene.errors()));
    QVERIFY(app->labels.contains(toggle));
    QCOMPARE(toggle->icon(), play_icon);
    QCOMPARE(toggle->color(), QColor(Qt::white));
    QCOMPARE(on_toggle->icon(), pause_icon);  // built on: the second pair from the start
    QCOMPARE(on_toggle->color(), QColor(Qt::red));

    QSignalSpy text_changed(toggle, &SymbolLabelButton::text_changed);
    toggle->set_enabled(true);
    QCOMPARE(toggle->icon(), pause_icon);
    QCOMPARE(toggle->color(), QColor(Qt::red));
    // Only the icon takes the colour; the caption keeps its grey.
    QCOMPARE(toggle->text(), symbol_label_text(pause_icon, "play", 18, 11, true));
    // Setting the same state again must emit nothing, so the count stays at the 1 that came from
    // switching on.
    toggle->set_enabled(true);
    QCOMPARE(text_changed.count(), 1);
    toggle->set_enabled(false);
    QCOMPARE(toggle->icon(), play_icon);
    QCOMPARE(toggle->color(), QColor(Qt::white));

    // A press is the owner's business: it does not switch the toggle.
    scene.click(toggle);
    QVERIFY(!toggle->enabled());
}

// max_values is the highest index, pairs minus 1, and the state after it is 0 again. With one pair
// the highest index is 0, so both calls stay there.
void TestButtons::multi_toggle_cycles_its_states_data()
{
    QTest::addColumn<int>("pairs");
    QTest::addColumn<int>("max_values");
    QTest::addColumn<QList<int>>("states");  // after each change_state
    QTest::newRow("one pair stays at 0") << 1 << 0 << QList<int>{0, 0};
    QTest::newRow("two pairs: 0, 1, 0") << 2 << 1 << QList<int>{1, 0};
    QTest::newRow("three pairs: 0, 1, 2, 0") << 3 << 2 << QList<int>{1, 2, 0};
}

void TestButtons::multi_toggle_cycles_its_states()
{
    QFETCH(int, pairs);
    QFETCH(int, max_values);
    QFETCH(QList<int>, states);
    // The doubled backslash leaves the escape in the QML source, where the QML parser turns it
    // into the character.
    const QStringList icons{"\\uf001", "\\uf002", "\\uf003"};
    QStringList values;
    for (int i = 0; i < pairs; ++i)
        values << QStringLiteral("[\"%1\", [1, %2, 0, 1]]").arg(icons.at(i)).arg(i * 0.5);
    WidgetScene scene("SymbolLabelMultiToggleButton { objectName: \"multi\"; values: [" + values.join(", ").toUtf8()
                      + "] }");
    auto *multi = scene.find<SymbolLabelMultiToggleButton>("multi");
    QVERIFY2(multi, qPrintable(scene.errors()));
    QCOMPARE(multi->max_values(), max_values);
    QCOMPARE(multi->icon(), QString(QChar(0xF001)));
    // The icons have consecutive code points, so state 2 must show 0xF001 + 2 = 0xF003 with green
    // 2 * 0.5 = 1.
    for (int state : states) {
        multi->change_state();
        QCOMPARE(multi->toggle_state(), state);
        QCOMPARE(multi->icon(), QString(QChar(0xF001 + state)));
        QCOMPARE(multi->color(), QColor::fromRgbF(1, state * 0.5f, 0, 1));
    }
}

void TestButtons::palette_buttons_follow_a_replaced_palette()
{
    WidgetScene scene(R"(
        ButtonRed { objectName: "red"; text: "Cancel" }
        ButtonGreen { objectName: "green"; y: 60; text: "Pick" }
    )");
    auto *red = scene.find("red");
    auto *green = scene.find("green");
    QVERIFY2(red && green, qPrintable(scene.errors()));
    QCOMPARE(red->property("face").value<QColor>(), QColor::fromRgbF(1, 0, 0, 1));
    QCOMPARE(green->property("face").value<QColor>(), QColor::fromRgbF(0, 1, 0, 1));
    // The new palette holds red alone, and face must follow at once, without the button being
    // built again.
    red->setProperty("pallet", QVariantMap{{"red", QVariant::fromValue(QColor(Qt::blue))}});
    QCOMPARE(red->property("face").value<QColor>(), QColor(Qt::blue));
}

// strength picks the file and the colour, sound picks the folder: 2 with "wood" gives yellow and
// ./res/snd/wood/click_accent.wav. Each row lists the same call twice, once for each press.
void TestButtons::sound_button_plays_its_strengths_file_on_press_data()
{
    QTest::addColumn<int>("strength");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QStringList>("calls");  // after two presses
    QTest::newRow("1: green, the normal click")
        << 1 << "default" << QColor::fromRgbF(0, 1, 0, 1)
        << QStringList{"play_file ./res/snd/default/click_normal.wav", "play_file ./res/snd/default/click_normal.wav"};
    QTest::newRow("2: yellow, the accent")
        << 2 << "wood" << QColor::fromRgbF(0.8f, 0.8f, 0, 1)
        << QStringList{"play_file ./res/snd/wood/click_accent.wav", "play_file ./res/snd/wood/click_accent.wav"};
    QTest::newRow("3: red, the strong click")
        << 3 << "cowbell" << QColor::fromRgbF(1, 0, 0, 1)
        << QStringList{"play_file ./res/snd/cowbell/click_strong.wav", "play_file ./res/snd/cowbell/click_strong.wav"};
    QTest::newRow("a set without the file: nothing, and the button stays usable")
        << 2 << "gone" << QColor::fromRgbF(0.8f, 0.8f, 0, 1)
        << QStringList{"play_file ./res/snd/gone/click_accent.wav (missing: silent)",
                       "play_file ./res/snd/gone/click_accent.wav (missing: silent)"};
}

void TestButtons::sound_button_plays_its_strengths_file_on_press()
{
    QFETCH(int, strength);
    QFETCH(QString, sound);
    QFETCH(QColor, colour);
    QFETCH(QStringList, calls);
    WidgetScene scene(QStringLiteral("PlaySoundButton { objectName: \"preview\"; strength: %1; sound: \"%2\" }")
                          .arg(strength)
                          .arg(sound)
                          .toUtf8());
    auto *button = scene.find<PlaySoundButton>("preview");
    QVERIFY2(button, qPrintable(scene.errors()));
    QCOMPARE(button->background_color(), colour);

    // The sound starts on the press, before the finger is lifted.
    const QPoint centre = scene.point(button);
    QTest::mousePress(scene.window(), Qt::LeftButton, {}, centre);
    // calls.size() / 2 is 1, the call of the first press. The total after the second click is 2,
    // so the two releases must add nothing.
    QCOMPARE(player->calls, calls.mid(0, calls.size() / 2));
    QTest::mouseRelease(scene.window(), Qt::LeftButton, {}, centre);
    scene.click(button);
    QCOMPARE(player->calls, calls);
}

// The opposite of ButtonRed above: strength 3 gave the button its red when it was built, and a
// palette set later, in which red is blue, leaves that colour alone.
void TestButtons::sound_button_keeps_its_colour()
{
    WidgetScene scene("PlaySoundButton { objectName: \"preview\"; strength: 3; sound: \"default\" }");
    auto *button = scene.find<PlaySoundButton>("preview");
    QVERIFY2(button, qPrintable(scene.errors()));
    button->set_pallet({{"red", QVariant::fromValue(QColor(Qt::blue))}});
    QCOMPARE(button->background_color(), QColor::fromRgbF(1, 0, 0, 1));  // taken once, when built
}

QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
