// The drop-down trigger: its initial choice, when it calls back, and its translated options.

#include "tests/appcode/forms/form_testing.h"
#include "tests/appcode/forms/tst_forms.h"

#include "appcode/forms/form_drop_down.h"
#include "kivy_translate/kvtranslate.h"

#include <QtTest>

namespace {

// The callback writes what it sees into `calls`, so a call made before the text is set shows.
const QByteArray trigger_scene = R"(
    property var calls: []
    Column {
        width: parent.width
        FormDropDownTrigger {
            objectName: "trigger"
            width: parent.width
            name: "division_selector_input"
            choices: [["2t", 3], ["4", 4], ["4t", 6], ["Save", 8]]
            initial: ["4", 4]
            callback: function() { calls = calls.concat([text + "=" + value]) }
        }
        FormDropDownTrigger {
            objectName: "silent"
            width: parent.width
            choices: [["1", 1], ["2", 2]]
        }
    })";

// Both triggers live under the root that owns `calls`, so one list holds every call in order, each
// as "text=value". With no call made the script array is empty and so is the list.
QStringList calls_of(const FormScene &scene)
{
    return scene.window()->property("calls").toStringList();
}

// Reads the list the trigger has built, not its `choices`, so the texts come back translated and
// in the order of the choices.
QStringList option_texts(const FormDropDownTrigger *trigger)
{
    QStringList texts;
    for (const QVariant &option : trigger->options())
        texts << option.toMap().value("text").toString();
    return texts;
}

}  // namespace

void TestFormDropDown::init()
{
    // Qt Test drops this setting after each test function, so it is made again here. It also turns
    // a script error inside a callback or binding into a failure.
    QTest::failOnWarning(any_warning());
}

void TestFormDropDown::cleanup()
{
    // The language is shared by the whole process. Going back to keys here keeps the Polish or
    // German of one test out of the next, even when that test stops at a failed check.
    Trans::use_keys();
}

void TestFormDropDown::initial_choice_is_shown_without_callback()
{
    FormScene scene(trigger_scene);
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *trigger = scene.item<FormDropDownTrigger>("trigger");
    auto *silent = scene.item<FormDropDownTrigger>("silent");
    QVERIFY(trigger && silent);
    QCOMPARE(trigger->text(), QStringLiteral("4"));
    QCOMPARE(trigger->value(), QVariant(4));
    QVERIFY(trigger->initialized());
    QCOMPARE(calls_of(scene), QStringList());
    QCOMPARE(trigger->type(), QStringLiteral("select"));
    QCOMPARE(trigger->height(), 36.0);
    // Without an initial pair: no label and no value until a choice.
    QCOMPARE(silent->text(), QString());
    // An invalid variant, not 0: zero is a value that a choice can really hold.
    QVERIFY(!silent->value().isValid());
}

void TestFormDropDown::callback_only_on_a_real_change_data()
{
    QTest::addColumn<QString>("trigger_name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("the value already held") << "trigger"
                                            << "4" << QVariant(4) << QStringList();
    // A number from QML can arrive as a double. The trigger holds the integer 4, and 4.0 must
    // count as the same value, so no call is expected.
    QTest::newRow("the held value as a script number") << "trigger"
                                                       << "4" << QVariant(4.0) << QStringList();
    // The callback reads `text` and `value` back from the trigger. Called too early it would
    // record "4=4", or "4t=4" with only the text set; "4t=6" proves that both were set first.
    QTest::newRow("another value, after text and value are set") << "trigger"
                                                                 << "4t" << QVariant(6) << QStringList{"4t=6"};
    QTest::newRow("no callback: a choice is silent") << "silent"
                                                     << "2" << QVariant(2) << QStringList();
}

void TestFormDropDown::callback_only_on_a_real_change()
{
    QFETCH(QString, trigger_name);
    QFETCH(QString, label);
    QFETCH(QVariant, value);
    QFETCH(QStringList, calls);
    FormScene scene(trigger_scene);
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *trigger = scene.item<FormDropDownTrigger>(trigger_name);
    QVERIFY(trigger);
    // Goes straight to the selection step without opening the list; picking_from_the_open_list
    // covers the way through the popup.
    trigger->select_value(label, value);
    QCOMPARE(trigger->text(), label);
    QCOMPARE(trigger->value(), value);
    QCOMPARE(calls_of(scene), calls);
}

void TestFormDropDown::picking_from_the_open_list()
{
    FormScene scene(trigger_scene);
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *trigger = scene.item<FormDropDownTrigger>("trigger");
    QVERIFY(trigger);
    scene.click(trigger);
    QQuickItem *option = nullptr;
    // The option is looked up anew on each try, since it may not be there right after the click.
    // Its height is awaited too, because the size checks below need a finished layout.
    QTRY_VERIFY((option = scene.item<QQuickItem>("option_2t")) && option->isVisible() && option->height() > 0);
    QCOMPARE(option->height(), 36.0);
    QCOMPARE(option->width(), trigger->width());  // the list is as wide as its trigger
    QVERIFY(option->mapToScene({0, 0}).y() >= trigger->mapToScene({0, trigger->height()}).y());
    scene.click(option);
    // The text, the value and the callback are checked at once after the click, so the selection
    // must be complete when the click returns. Only the closing of the list may take longer.
    QCOMPARE(trigger->text(), QStringLiteral("2t"));
    QCOMPARE(trigger->value(), QVariant(3));
    QCOMPARE(calls_of(scene), QStringList{"2t=3"});
    QTRY_VERIFY(!option->isVisible());  // the list closes after a selection
}

void TestFormDropDown::options_are_translated_when_built()
{
    // Must come before the scene is made, because the options take the language in force when they
    // are built.
    Trans::switch_language("PL");
    FormScene polish(trigger_scene);
    QVERIFY2(polish.ready(), qPrintable(polish.error()));
    auto *trigger = polish.item<FormDropDownTrigger>("trigger");
    QVERIFY(trigger);
    QCOMPARE(option_texts(trigger), (QStringList{"2t", "4", "4t", "Zapisz"}));
    QCOMPARE(trigger->choices_variant().toList().at(3).toList().at(0), QVariant("Save"));  // keys stay keys

    // The initial label is shown as given; a choice shows the option's translated label.
    FormScene untranslated_first(R"(
        FormDropDownTrigger {
            objectName: "trigger"; width: parent.width
            choices: [["Save", 1], ["Close", 2]]; initial: ["Save", 1]
        })");
    QVERIFY2(untranslated_first.ready(), qPrintable(untranslated_first.error()));
    auto *save_close = untranslated_first.item<FormDropDownTrigger>("trigger");
    QCOMPARE(save_close->text(), QStringLiteral("Save"));
    untranslated_first.click(save_close);
    QQuickItem *option = nullptr;
    // An option's object name is made from its translated text, so under Polish "Save" is found as
    // "option_Zapisz".
    QTRY_VERIFY((option = untranslated_first.item<QQuickItem>("option_Zapisz")) && option->isVisible());
    untranslated_first.click(option);
    // The value was 1 already, yet the label changes from "Save" to "Zapisz". Selecting the held
    // value may skip the callback but must still set the text.
    QCOMPARE(save_close->text(), QStringLiteral("Zapisz"));
    QCOMPARE(save_close->value(), QVariant(1));

    // A list is translated once, when it is built: a language switch reaches the next one.
    Trans::switch_language("DE");
    // The Polish scene is still open here, so this reads a list built before the switch to German.
    QCOMPARE(option_texts(trigger), (QStringList{"2t", "4", "4t", "Zapisz"}));
    FormScene german(trigger_scene);
    QVERIFY2(german.ready(), qPrintable(german.error()));
    QCOMPARE(option_texts(german.item<FormDropDownTrigger>("trigger")), (QStringList{"2t", "4", "4t", "Speichern"}));
}

void TestFormDropDown::empty_choices_open_an_empty_list()
{
    FormScene scene(R"(
        FormDropDownTrigger { objectName: "trigger"; width: parent.width; choices: []; initial: ["none", 0] })");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *trigger = scene.item<FormDropDownTrigger>("trigger");
    auto *dropdown = scene.item<QObject>("dropdown");
    QVERIFY(trigger && dropdown);
    scene.click(trigger);
    // With nothing to choose the popup still opens, so no option can be awaited; the state of the
    // popup itself is polled instead.
    QTRY_VERIFY(dropdown->property("opened").toBool());
    QVERIFY(trigger->options().isEmpty());
    // The initial pair need not be among the choices: "none" and 0 stand although the list is
    // empty, and opening it leaves them alone.
    QCOMPARE(trigger->text(), QStringLiteral("none"));
    QCOMPARE(trigger->value(), QVariant(0));
}
