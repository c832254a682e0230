// Select rows, the action rows at the foot of a form, and a form that refuses to save.

#include "tests/appcode/forms/form_testing.h"
#include "tests/appcode/forms/tst_forms.h"

#include "appcode/forms/form_inputs.h"
#include "appcode/forms/form_mixins.h"
#include "appcode/forms/form_rows.h"
#include "appcode/widgets/prompt_box.h"
#include "kivy_translate/kvtranslate.h"

#include <QtTest>

namespace {

// Drives select rows and action rows inside small QML scenes with real clicks and keys, and reads
// the outcome through the C++ types. Before each test init switches to Polish and makes warnings
// fail, and cleanup goes back to keys, so expected texts are Polish where a translation applies.
// The first tests check row texts and selection; the later ones follow a button press through
// w_root to the popup and its signals. A popup is deleted some time after it is dismissed, so
// tests that dismiss one hold it in a QPointer.
const QString icon = QString(QChar(0xf0c0));

// Gives the states in the order of the names, so one comparison covers several rows at once. Each
// name must belong to a SelectRow in the scene, as the result is used without a null check.
QList<bool> selection(const FormScene &scene, const QStringList &names)
{
    QList<bool> out;
    for (const QString &name : names)
        out << scene.item<SelectRow>(name)->selected();
    return out;
}

}  // namespace

// Qt Test runs this before each data row too. The warning rule lasts only for the current test, so
// it has to be set again each time.
void TestFormRows::init()
{
    QTest::failOnWarning(any_warning());
    Trans::switch_language("PL");
}

void TestFormRows::cleanup()
{
    // The language is shared by the whole program; left in Polish, it would change the texts that
    // later tests see.
    Trans::use_keys();
}

void TestFormRows::select_row_text_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("markup");
    // "Save" is the translation key and "Zapisz" its Polish entry.
    QTest::newRow("translated label as plain text") << QByteArray(R"(label: "Save")") << "Zapisz" << false;
    QTest::newRow("brackets without an icon stay literal")
        << QByteArray(R"(label: "[b]Save[/b]")") << "[b]Save[/b]" << false;
    // A key without a translation falls back to itself.
    QTest::newRow("label without an entry unchanged") << QByteArray(R"(label: "cowbell-x")") << "cowbell-x" << false;
    // QML turns the escape in the row into the same character as the icon constant. Markup must be
    // on here, or the size and font tags would show as text.
    QTest::newRow("icon, three spaces, translated label")
        << QByteArray(R"(label: "Save"; icon: "\uf0c0")")
        << "[size=20][font=res/vevadod.otf]" + icon + "[/font][/size]   Zapisz" << true;
    // Setting markup by hand has no lasting effect: without an icon the row ends up with it off.
    QTest::newRow("markup follows the icon, not the builder")
        << QByteArray(R"(label: "Save"; markup: true)") << "Zapisz" << false;
}

void TestFormRows::select_row_text()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, text);
    QFETCH(bool, markup);
    FormScene scene("SelectRow { objectName: \"row\"; width: parent.width; value: \"v\"; " + row + " }");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *select_row = scene.item<SelectRow>("row");
    QVERIFY(select_row);
    QCOMPARE(select_row->text(), text);
    QCOMPARE(select_row->markup(), markup);
    QCOMPARE(select_row->height(), 50.0);
    select_row->set_icon(icon + icon);  // composed once: later changes leave the text alone
    QCOMPARE(select_row->text(), text);
}

void TestFormRows::select_rows_exclude_each_other()
{
    // A group is the rows under one parent. "other" has a selected property but is no SelectRow,
    // and "elsewhere" sits in a second column, so neither may react to clicks in the first group.
    // "one" and "three" both start selected.
    FormScene scene(R"(
        property int taps: 0
        Column {
            width: parent.width
            SelectRow { objectName: "one"; width: parent.width; label: "default"; value: "default"; selected: true }
            SelectRow { objectName: "two"; width: parent.width; label: "cowbell"; value: "cowbell"; callback: function() { taps += 1 } }
            Rectangle { objectName: "other"; width: 10; height: 10; property bool selected: true }
            SelectRow { objectName: "three"; width: parent.width; label: "wood"; value: "wood"; selected: true }
        }
        Column {
            y: 200
            SelectRow { objectName: "elsewhere"; width: 200; label: "x"; value: "x"; selected: true }
        })");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    const QStringList rows{"one", "two", "three", "elsewhere"};
    // Rows built selected show so, whatever their siblings.
    QCOMPARE(selection(scene, rows), (QList<bool>{true, false, true, true}));

    // One click clears both "one" and "three", while "elsewhere" keeps its selection because its
    // parent is different.
    scene.click(scene.item<SelectRow>("two"));
    QCOMPARE(selection(scene, rows), (QList<bool>{false, true, false, true}));
    QCOMPARE(scene.window()->property("taps").toInt(), 1);
    QVERIFY(scene.item<QQuickItem>("other")->property("selected").toBool());  // not a row: left alone

    // A second click does not switch the row off, but it does run the callback again, so taps goes
    // from 1 to 2.
    scene.click(scene.item<SelectRow>("two"));
    QCOMPARE(selection(scene, rows), (QList<bool>{false, true, false, true}));
    QCOMPARE(scene.window()->property("taps").toInt(), 2);

    scene.click(scene.item<SelectRow>("three"));  // no callback: only the selection moves
    QCOMPARE(selection(scene, rows), (QList<bool>{false, false, true, true}));
    QCOMPARE(scene.window()->property("taps").toInt(), 2);
}

void TestFormRows::action_row_texts_data()
{
    // A piece of QML put into the row; when empty, the text properties are not set at all.
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("save");
    QTest::newRow("no texts: translated defaults") << QByteArray() << "Zamknij"
                                                   << "Zapisz";
    // An empty text counts as not given.
    QTest::newRow("empty save text falls back") << QByteArray(R"(save_button_text: "")") << "Zamknij"
                                                << "Zapisz";
    QTest::newRow("given texts show as given")
        << QByteArray(R"(save_button_text: "Log in"; close_button_text: "Abort")") << "Abort"
        << "Log in";
}

void TestFormRows::action_row_texts()
{
    QFETCH(QByteArray, given);
    QFETCH(QString, close);
    QFETCH(QString, save);
    // Both row types share the base class, so each must give the same texts and the same size of
    // save button.
    for (const QByteArray type : {"ActionRow", "ActionWithDeleteRow"}) {
        FormScene scene(type + " { objectName: \"row\"; width: parent.width; " + given + " }");
        QVERIFY2(scene.ready(), qPrintable(scene.error()));
        auto *row = scene.item<FormActionRowBase>("row");
        QVERIFY(row);
        QCOMPARE(row->close_button_text(), close);
        QCOMPARE(row->save_button_text(), save);
        auto *save_button = scene.item<QQuickItem>("save_button");
        QCOMPARE(save_button->width(), row->width() / 3);
        QCOMPARE(save_button->height(), 42.0);
        QCOMPARE(save_button->property("text").toString(), save);
    }
}

void TestFormRows::delete_button_enabled_exactly_when_obj_idx_is_set_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("new object") << QByteArray("({})") << false;
    // A null identifier is treated like a missing one: the object is not stored yet, so there is
    // nothing to delete.
    QTest::newRow("identifier none") << QByteArray("({id: null})") << false;
    // Presence decides, not truth: 0 is false in a script condition but is still an identifier.
    QTest::newRow("identifier 0") << QByteArray("({id: 0})") << true;
    QTest::newRow("identifier 12") << QByteArray("({id: 12, name: \"x\"})") << true;
    QTest::newRow("text identifier") << QByteArray("({id: \"b-1\"})") << true;
}

void TestFormRows::delete_button_enabled_exactly_when_obj_idx_is_set()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, enabled);
    // The row learns about the identifier only through w_root, which ties it to the form around
    // it.
    FormScene scene("PopupFormMixinBase { id: form; objectName: \"form\"; form_data: " + data
                    + "; ActionWithDeleteRow { objectName: \"row\"; w_root: form } }");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *form = scene.item<PopupFormMixin>("form");
    auto *row = scene.item<ActionWithDeleteRow>("row");
    auto *button = scene.item<QQuickItem>("delete_me_button");
    QVERIFY(form && row && button);
    QCOMPARE(row->delete_enabled(), enabled);
    QCOMPARE(button->isEnabled(), enabled);
    // Decided when the row is built: a later identifier changes nothing.
    form->set_obj_idx(enabled ? QVariant() : QVariant(5));
    QCOMPARE(button->isEnabled(), enabled);
}

void TestFormRows::row_buttons_call_the_popup()
{
    FormScene scene(R"(
        PopupFormMixinBase {
            id: form
            objectName: "form"
            form_data: ({id: 3})
            FormModalView {
                form: form
                ActionWithDeleteRow { objectName: "row"; width: parent.width; y: 100; w_root: form }
            }
        })");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    // Becomes null by itself when the form is deleted, which is what the last check waits for; a
    // plain pointer would be left dangling.
    QPointer<PopupFormMixin> form = scene.item<PopupFormMixin>("form");
    QVERIFY(form);
    QSignalSpy deleted(form.data(), &PopupFormMixin::delete_requested);
    QSignalSpy saved(form.data(), &PopupFormMixin::values_saved);
    form->open();
    QVERIFY(form->opened());
    QQuickItem *row = scene.item<QQuickItem>("row");
    // Clicks need items that are visible and have a size, so wait until the opened popup has laid
    // out its row.
    QTRY_VERIFY(row && row->isVisible() && row->width() > 0);
    scene.click(scene.item<QQuickItem>("delete_me_button"));
    QCOMPARE(deleted.count(), 1);
    scene.click(scene.item<QQuickItem>("save_button"));
    QCOMPARE(saved.count(), 1);  // no fields: nothing to refuse
    // Created only now, so the one dismissal counted is the close button's.
    QSignalSpy dismissed(form.data(), &PopupFormMixin::dismissed);
    scene.click(scene.item<QQuickItem>("close_button"));
    QCOMPARE(dismissed.count(), 1);
    // Deletion does not happen within the click, so the check keeps running the event loop until
    // the pointer is null.
    QTRY_VERIFY(form.isNull());
}

void TestFormRows::escape_dismisses_the_form_before_any_window_shortcut_data()
{
    QTest::addColumn<bool>("field_focused");
    QTest::newRow("nothing focused") << false;
    QTest::newRow("typing in a field") << true;
}

void TestFormRows::escape_dismisses_the_form_before_any_window_shortcut()
{
    QFETCH(bool, field_focused);
    // The shortcut covers the whole application and competes with the popup for Escape; quits goes
    // up only if the key gets past the popup.
    FormScene scene(R"(
        property int quits: 0
        Shortcut { sequences: ["Escape"]; context: Qt.ApplicationShortcut; onActivated: quits += 1 }
        PopupFormMixinBase {
            id: form
            objectName: "form"
            FormModalView { form: form; FormTextInput { objectName: "name"; width: 200 } }
        })");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    QPointer<PopupFormMixin> form = scene.item<PopupFormMixin>("form");
    auto *name = scene.item<FormInput>("name");
    QVERIFY(form && name);
    QSignalSpy dismissed(form.data(), &PopupFormMixin::dismissed);
    form->open();
    QTRY_VERIFY(name->isVisible());
    // With the cursor in a field, Escape meets the inner editor first and must still dismiss the
    // form.
    if (field_focused) {
        scene.click(name);
        QTRY_VERIFY(name->editor()->hasActiveFocus());
    }
    QTest::keyClick(scene.window(), Qt::Key_Escape);
    QCOMPARE(dismissed.count(), 1);
    // The popup used up the key: one dismissal and no shortcut.
    QCOMPARE(scene.window()->property("quits").toInt(), 0);
    QTRY_VERIFY(form.isNull());                       // a popup is used once
    QTest::keyClick(scene.window(), Qt::Key_Escape);  // with the form gone, the window's key works
    QCOMPARE(scene.window()->property("quits").toInt(), 1);
}

void TestFormRows::invalid_form_shows_errors_and_a_second_save_stores()
{
    // The inputs are assigned in the draw handler, so the form has none until open. They list
    // tempo before name although name stands higher on the screen, which shows that errors and
    // values follow the list and not the layout.
    FormScene scene(R"(
        PopupFormMixinBase {
            id: form
            objectName: "form"
            FormModalView {
                form: form
                Column {
                    width: parent.width
                    FormTextInput { id: name_input; objectName: "name"; width: parent.width }
                    FormNumberInput { id: tempo_input; objectName: "tempo"; width: parent.width }
                    ActionRow { objectName: "row"; width: parent.width; w_root: form }
                }
            }
            onDraw_form_requested: inputs = [
                {name: "tempo_normal", type: "int", input: tempo_input, required: true, limits: {min: 30, max: 300}},
                {name: "name", type: "str", input: name_input, required: true}
            ]
        })");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *form = scene.item<PopupFormMixin>("form");
    auto *tempo = scene.item<FormInput>("tempo");
    auto *name = scene.item<FormInput>("name");
    QVERIFY(form && tempo && name);
    QSignalSpy saved(form, &PopupFormMixin::values_saved);
    form->open();
    auto *row = scene.item<QQuickItem>("row");
    QVERIFY(row);
    // Until the column has placed its children they may overlap, and a click could land on the
    // wrong one.
    QTRY_VERIFY(row->isVisible() && row->y() > tempo->y() && tempo->y() > name->y());  // laid out
    // One below the minimum of 30, while name stays empty, so both fields fail.
    tempo->set_text("29");

    scene.click(scene.item<QQuickItem>("save_button"));
    QCOMPARE(saved.count(), 0);
    auto *box = scene.window()->findChild<ErrorsBox *>();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Błędy"));  // the translated title
    // One line per field in the order of inputs, each made of the field name, a dash and the error
    // code, and ended by a line break.
    QCOMPARE(box->message(), QStringLiteral("tempo_normal - invalid_value\nname - required\n"));
    QVERIFY(form->opened());
    QCOMPARE(tempo->text(), QStringLiteral("29"));  // what was typed stays

    // The box lets touches through to the form beneath it, beside its own button.
    scene.click(name);
    // The keys go to whatever has focus in the window, so the field must have it before typing
    // starts.
    QTRY_VERIFY(name->editor()->hasActiveFocus());
    type_keys(scene.window(), "Song");
    box->ok();
    // The box goes away with a delay; wait for that before saving again.
    QTRY_VERIFY(!scene.window()->findChild<ErrorsBox *>());
    tempo->set_text("120");
    scene.click(scene.item<QQuickItem>("save_button"));
    QCOMPARE(saved.count(), 1);
    // The signal carries the pairs packed into a QVariant, so the expected pairs are packed the
    // same way. Tempo is a qint64 although it was entered as text.
    QCOMPARE(saved.first().first(), form_contract::pairs_to_variant({{"tempo_normal", qint64(120)}, {"name", "Song"}}));
}
