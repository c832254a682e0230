// The text and number fields typed into, pasted into and fed by an input method in a real
// window; the check box, the field caption and the form header.

#include "tests/appcode/forms/form_testing.h"
#include "tests/appcode/forms/tst_forms.h"

#include "appcode/forms/form_inputs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QtTest>

namespace {

// Each test builds its own window from this scene, so no text or focus carries over. The number
// field has no `name`, and keyboard_hints relies on that to see the default one.
const QByteArray fields_scene = R"(
    Column {
        width: parent.width
        FormNumberInput { objectName: "number"; width: parent.width }
        FormTextInput { objectName: "text"; name: "song_name"; width: parent.width }
        FormTextInput { objectName: "password"; password: true; width: parent.width }
    })";

// Focuses the field as a user does, with the cursor at the end of what it holds.
void focus_at_end(const FormScene &scene, FormInput *field)
{
    // The click gives focus but can leave the cursor inside the held text. End moves it behind the
    // last character, which the expected results need: "3" offered to "12" must give "123", not
    // "132".
    scene.click(field);
    QTRY_VERIFY(field->editor()->hasActiveFocus());
    QTest::keyClick(scene.window(), Qt::Key_End);
}

void select_all(const FormScene &scene)
{
    // The keys go to the window and from there to the item with the focus, so a field must have
    // been focused first.
    QTest::keyClick(scene.window(), Qt::Key_A, Qt::ControlModifier);
}

// Sends `offered` to the focused field by one of four routes. "type" sends the characters as
// separate keys, while the other three deliver the whole string in one piece, so a rule that
// judges a piece as a whole gives different results.
void offer(const FormScene &scene, const QString &action, const QString &offered)
{
    if (action == QLatin1String("type")) {
        type_keys(scene.window(), offered);
    } else if (action == QLatin1String("key")) {
        // One key that yields several units, as a keyboard gives an emoji.
        QTest::sendKeyEvent(QTest::Click, scene.window(), Qt::Key_unknown, offered, Qt::NoModifier);
    } else if (action == QLatin1String("paste")) {
        // The clipboard is shared by the whole application, so its text is set right before each
        // paste.
        QGuiApplication::clipboard()->setText(offered);
        QTest::keyClick(scene.window(), Qt::Key_V, Qt::ControlModifier);
    } else if (action == QLatin1String("commit")) {
        // A commit reaches the focus object without any key event, as text from an on-screen
        // keyboard or a composing input method does. A filter on keys alone would miss it.
        QInputMethodEvent commit;
        commit.setCommitString(offered);
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &commit);
    } else {
        // Catches a misspelt action in a data row, which would otherwise offer nothing and could
        // pass wherever the text is expected to stay as it was.
        QFAIL("unknown action");
    }
}

// The running alphabet shows which part of a long text was kept: letters(64) is the start of
// letters(100) and ends in "l", while letters(100) ends in "v". A run of one repeated letter could
// not tell the two ends apart.
QString letters(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

}  // namespace

void TestFormInputs::init()
{
    QTest::failOnWarning(any_warning());
}

void TestFormInputs::insertion_rule_data()
{
    // The object name of a field in `fields_scene`, which also picks the rule: three digits for
    // "number", 64 characters for "text".
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("held");  // written directly beforehand
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("expected");

    // One code point but two UTF-16 units. The limits count code points, so the emoji fits into
    // the single place left after `a63`, and the string then has 65 units.
    const QString emoji = QString::fromUtf8("😀");
    const QString a63(63, 'a');
    QTest::newRow("typed digits") << "number"
                                  << ""
                                  << "type"
                                  << "12"
                                  << "12";
    QTest::newRow("typing stops at three") << "number"
                                           << ""
                                           << "type"
                                           << "12345"
                                           << "123";
    // Each key is judged by itself: the sign, the point, the letter and the space are refused one
    // by one, and the final 1 still goes in.
    QTest::newRow("typed sign, point, letter and space are refused") << "number"
                                                                     << ""
                                                                     << "type"
                                                                     << "-.a 1"
                                                                     << "1";
    QTest::newRow("full field takes no typed digit") << "number"
                                                     << "123"
                                                     << "type"
                                                     << "4"
                                                     << "123";
    QTest::newRow("paste of 1234 keeps 123") << "number"
                                             << ""
                                             << "paste"
                                             << "1234"
                                             << "123";
    // The room is 3 - 2 = 1, so only the first character of "345" is taken.
    QTest::newRow("two held, three pasted: one goes in") << "number"
                                                         << "12"
                                                         << "paste"
                                                         << "345"
                                                         << "123";
    // A paste is judged as a whole, so one letter refuses the digits beside it as well. Typed key
    // by key, the same text would leave "12".
    QTest::newRow("mixed paste loses its digits too") << "number"
                                                      << ""
                                                      << "paste"
                                                      << "12a"
                                                      << "";
    QTest::newRow("trailing line break refuses a paste") << "number"
                                                         << ""
                                                         << "paste"
                                                         << "12\n"
                                                         << "";
    // The superscript two is a number character in Unicode but not a decimal digit, so a test for
    // numbers in general would let it in.
    QTest::newRow("superscript digit is refused") << "number"
                                                  << ""
                                                  << "paste" << QString::fromUtf8("²") << "";
    // Decimal digits of other scripts are accepted and kept as they are, not turned into 0 to 9.
    // The limit of three applies to them too.
    QTest::newRow("arabic-indic digits pasted") << "number"
                                                << ""
                                                << "paste" << QString::fromUtf8("١٢٣٤") << QString::fromUtf8("١٢٣");
    QTest::newRow("devanagari digit typed") << "number"
                                            << ""
                                            << "key" << QString::fromUtf8("५") << QString::fromUtf8("५");
    // Each of these digits takes two UTF-16 units. The held "1" leaves room for two, so two whole
    // digits go in; counting units would have let in only one.
    QTest::newRow("digits beyond the basic plane count once")
        << "number"
        << "1"
        << "paste" << QString::fromUtf8("𝟏𝟐𝟑") << QString::fromUtf8("1𝟏𝟐");
    QTest::newRow("commit cut to the room") << "number"
                                            << ""
                                            << "commit"
                                            << "98765"
                                            << "987";
    QTest::newRow("commit with a letter is refused") << "number"
                                                     << ""
                                                     << "commit"
                                                     << "9x"
                                                     << "";
    // A value written directly may be longer than the limit. The room is then 3 - 4 = -1, which
    // must act as no room, and the stored digits must not be trimmed.
    QTest::newRow("four stored digits take nothing more") << "number"
                                                          << "9876"
                                                          << "type"
                                                          << "1"
                                                          << "9876";
    // The limit is on characters, not on the size of the number: "00" already uses two of the
    // three places.
    QTest::newRow("leading zeros count") << "number"
                                         << "00"
                                         << "paste"
                                         << "12"
                                         << "001";
    QTest::newRow("paste of 100 keeps the first 64") << "text"
                                                     << ""
                                                     << "paste" << letters(100) << letters(64);
    // Each line break becomes one space, and "\\r\\n" counts as a single break, so no double space
    // appears before "three".
    QTest::newRow("pasted lines become one") << "text"
                                             << ""
                                             << "paste"
                                             << "one\ntwo\r\nthree"
                                             << "one two three";
    QTest::newRow("emoji pasted into the last place") << "text" << a63 << "paste" << emoji + emoji << a63 + emoji;
    QTest::newRow("emoji typed into the last place") << "text" << a63 << "key" << emoji << a63 + emoji;
    // 62 letters, the emoji and "b" make 64 code points, so the field is full.
    QTest::newRow("64 with an emoji take nothing more") << "text" << QString(62, 'a') + emoji + "b"
                                                        << "type"
                                                        << "c" << QString(62, 'a') + emoji + "b";
    // The letter and its accent are two code points although they show as one character. With one
    // place left the "e" goes in and the accent is cut off.
    QTest::newRow("a combining mark is a character of its own")
        << "text" << a63 << "paste" << QString::fromUtf8("e\u0301") << a63 + "e";
    // With two places left the letter and its accent both fit, and the "x" after them is cut.
    QTest::newRow("a combining mark goes in with room for it")
        << "text" << QString(62, 'a') << "paste" << QString::fromUtf8("e\u0301x")
        << QString(62, 'a') + QString::fromUtf8("e\u0301");
    // The 70 emoji are 140 units, of which 128 are kept. A cut at 64 units would leave only 32
    // emoji.
    QTest::newRow("commit of emoji cut by code points") << "text"
                                                        << ""
                                                        << "commit" << emoji.repeated(70) << emoji.repeated(64);
    QTest::newRow("stored name over 64 takes nothing more") << "text" << QString(70, 'n') << "type"
                                                            << "x" << QString(70, 'n');
    // The unwanted characters are taken out and the rest goes in, unlike the number field, which
    // refuses the whole piece. U+2028 leaves no space behind, as a line break would, and the
    // zero-width space U+200B is kept.
    QTest::newRow("controls, separators and direction overrides stay out")
        << "text"
        << ""
        << "paste" << QStringLiteral("a\tb\u0085c\u2028d\u202ee\u2066f\u200bg") << QStringLiteral("abcdef\u200bg");
    QTest::newRow("a typed direction override stays out") << "text"
                                                          << "ab"
                                                          << "key" << QStringLiteral("\u202e") << "ab";
    QTest::newRow("text field takes any character") << "text"
                                                    << ""
                                                    << "type"
                                                    << "-1.5 a"
                                                    << "-1.5 a";
}

void TestFormInputs::insertion_rule()
{
    QFETCH(QString, field);
    QFETCH(QString, held);
    QFETCH(QString, action);
    QFETCH(QString, offered);
    QFETCH(QString, expected);

    FormScene scene(fields_scene);
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *input = scene.item<FormInput>(field);
    QVERIFY(input);
    // Written before the focus step, so that End finds the text in place. This path is not subject
    // to the insertion rule, which lets a row start from "9876" or from 70 letters.
    input->set_text(held);
    focus_at_end(scene, input);
    offer(scene, action, offered);
    QCOMPARE(input->text(), expected);
    // The field's own text and the editor's text are separate properties, so a cut that reached
    // only one of them would show here.
    QCOMPARE(input->editor()->property("text").toString(), expected);  // the field shows the same
}

void TestFormInputs::refused_character_still_removes_the_selection()
{
    FormScene scene(fields_scene);
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *number = scene.item<FormInput>("number");
    auto *text = scene.item<FormInput>("text");
    QVERIFY(number && text);

    number->set_text("123");
    focus_at_end(scene, number);
    select_all(scene);
    type_keys(scene.window(), "a");
    QCOMPARE(number->text(), QString());  // the selection went, the letter did not come

    // The field was emptied above and gets its text again. It still has the focus, so selecting
    // everything needs no new click.
    number->set_text("123");
    select_all(scene);
    offer(scene, "paste", "4567");
    // The selected "123" is about to go, so all three places are free and "4567" is cut to "456".
    // Counting the selection as held would leave no room at all.
    QCOMPARE(number->text(), QStringLiteral("456"));  // room counted without the selection

    text->set_text(QString(64, 'z'));
    focus_at_end(scene, text);
    select_all(scene);
    // The same rule for a commit into a full text field: the 64 selected letters make way for the
    // first 64 of the 100.
    offer(scene, "commit", letters(100));
    QCOMPARE(text->text(), letters(64));
}

void TestFormInputs::direct_write_is_taken_whole()
{
    FormScene scene(fields_scene);
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *number = scene.item<FormInput>("number");
    QVERIFY(number);
    // Must be in place before the write, or the signal under test would be missed.
    QSignalSpy changed(number, &FormInput::text_changed);
    number->set_text("12a45");  // filling writes stored values as they are
    QCOMPARE(number->editor()->property("text").toString(), QStringLiteral("12a45"));
    QCOMPARE(changed.count(), 1);  // the field's echo of the write is no second change
    // Three deletions take "12a45" down to "12". Removing characters has to work even while the
    // text breaks the field's own rule, or a bad stored value could never be corrected.
    focus_at_end(scene, number);
    QTest::keyClick(scene.window(), Qt::Key_Backspace);
    QTest::keyClick(scene.window(), Qt::Key_Backspace);
    QTest::keyClick(scene.window(), Qt::Key_Backspace);
    QCOMPARE(number->text(), QStringLiteral("12"));
    // The 3 takes the last place and the 4 is refused, so the rule applies again once the text is
    // back under the limit.
    type_keys(scene.window(), "34");  // room for one again
    QCOMPARE(number->text(), QStringLiteral("123"));
}

void TestFormInputs::password_field_masks_and_caps()
{
    FormScene scene(fields_scene);
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *password = scene.item<FormInput>("password");
    QVERIFY(password);
    focus_at_end(scene, password);
    offer(scene, "paste", letters(70));
    QCOMPARE(password->text(), letters(64));
    // `displayText` is what the editor paints. It has one mask character for each letter, hence
    // 64, while the real text stays readable through text().
    const QString shown = password->editor()->property("displayText").toString();
    QCOMPARE(shown.size(), 64);
    QVERIFY(!shown.contains('a'));
}

void TestFormInputs::enter_ends_the_editing()
{
    FormScene scene(fields_scene);
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    // Both kinds of field have to give up the focus on Return. The click at the start of each
    // round brings it back for the next field.
    for (const char *name : {"number", "text"}) {
        auto *input = scene.item<FormInput>(name);
        QVERIFY(input);
        focus_at_end(scene, input);
        QTest::keyClick(scene.window(), Qt::Key_Return);
        QVERIFY2(!input->editor()->hasActiveFocus(), name);
    }
}

void TestFormInputs::keyboard_hints()
{
    // What an on-screen keyboard reads: the digit layout for numbers, no word suggestions for text.
    FormScene scene(fields_scene);
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto hints = [&](const char *name) {
        // Asks the editor the same question an input method would, so the hints are checked as
        // they are delivered. The query goes directly to the editor and needs no focus.
        QInputMethodQueryEvent query(Qt::ImHints);
        QCoreApplication::sendEvent(scene.item<FormInput>(name)->editor(), &query);
        return Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
    };
    QVERIFY(hints("number").testFlag(Qt::ImhDigitsOnly));
    QVERIFY(!hints("number").testFlag(Qt::ImhNoPredictiveText));
    QVERIFY(hints("text").testFlag(Qt::ImhNoPredictiveText));
    QVERIFY(!hints("text").testFlag(Qt::ImhDigitsOnly));
    QCOMPARE(scene.item<FormInput>("text")->name(), QStringLiteral("song_name"));
    QCOMPARE(scene.item<FormInput>("number")->name(), QStringLiteral("xxx"));  // placed without a name
    QCOMPARE(scene.item<FormInput>("number")->type(), QStringLiteral("number"));
    QCOMPARE(scene.item<FormInput>("text")->type(), QStringLiteral("string"));
}

void TestFormInputs::checkbox_toggles_on_press_and_follows_state()
{
    FormScene scene(R"(
        Row {
            FormCheckboxInput { objectName: "cover"; name: "is_cover"; default_value: false }
            FormCheckboxInput { objectName: "preset"; default_value: true }
        })");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *cover = scene.item<FormCheckboxInput>("cover");
    auto *preset = scene.item<FormCheckboxInput>("preset");
    QVERIFY(cover && preset);
    QCOMPARE(preset->state(), QStringLiteral("normal"));  // the default is never consulted
    QCOMPARE(preset->text(), QString());
    QCOMPARE(cover->width(), 36.0);
    QCOMPARE(cover->height(), 36.0);

    // (18, 18) is the middle of the 36 x 36 box checked just above.
    const QPoint centre = cover->mapToScene({18, 18}).toPoint();
    QTest::mousePress(scene.window(), Qt::LeftButton, {}, centre);
    QCOMPARE(cover->state(), QStringLiteral("down"));  // on the press, before any release
    QCOMPARE(cover->text(), QStringLiteral("X"));
    // The release must not toggle a second time, or a single tap would leave the box as it was.
    QTest::mouseRelease(scene.window(), Qt::LeftButton, {}, centre);
    QCOMPARE(cover->state(), QStringLiteral("down"));
    // A full click is a press and a release and must count as one toggle, here from "down" back to
    // "normal".
    scene.click(cover);
    QCOMPARE(cover->state(), QStringLiteral("normal"));
    QCOMPARE(cover->text(), QString());

    // Created only now, so the toggles by mouse above are not counted. The box is "normal" at this
    // point: the first write changes the text, the second repeats the state and must stay silent.
    QSignalSpy text_changed(cover, &FormCheckboxInput::text_changed);
    cover->set_state("down");  // as filling does
    cover->set_state("down");
    QCOMPARE(cover->text(), QStringLiteral("X"));
    QCOMPARE(text_changed.count(), 1);
}

void TestFormInputs::label_wraps_on_a_change_of_required_only()
{
    // The caption comes from a binding, as a translated text does; `required` is a plain value,
    // which QML may well set first.
    FormScene scene(R"(
        property string caption: "Name"
        Column {
            FormLabel { objectName: "required_label"; required: true; text: caption }
            FormLabel { objectName: "optional_label"; text: caption }
        })");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *required = scene.item<FormLabel>("required_label");
    auto *optional = scene.item<FormLabel>("optional_label");
    QVERIFY(required && optional);
    QCOMPARE(required->text(), QStringLiteral("[color=#FF6666]Name[/color]"));
    // The tags in text() are turned into rich text for display. Case is ignored because the
    // conversion may write the hex colour in lower case.
    QVERIFY(required->rich_text().contains(QStringLiteral("color:#ff6666"), Qt::CaseInsensitive));
    QCOMPARE(optional->text(), QStringLiteral("Name"));
    QCOMPARE(required->height(), 36.0);

    required->set_required(true);  // no change: no second pair of tags
    QCOMPARE(required->text(), QStringLiteral("[color=#FF6666]Name[/color]"));
    required->set_text("Tempo");  // a text given afterwards shows as given
    QCOMPARE(required->text(), QStringLiteral("Tempo"));
    // Turning `required` off leaves the plain "Tempo" untouched, with no tags there to remove.
    required->set_required(false);
    QCOMPARE(required->text(), QStringLiteral("Tempo"));
    // A real change from false to true wraps the text held at that moment, once.
    optional->set_required(true);
    QCOMPARE(optional->text(), QStringLiteral("[color=#FF6666]Name[/color]"));
}

void TestFormInputs::header_underline_follows_the_header()
{
    FormScene scene(R"(
        LabelFormHeader { objectName: "header"; width: parent.width; text: "Songs [b]x[/b]" })");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *header = scene.item<QQuickItem>("header");
    auto *underline = scene.item<QQuickItem>("underline");
    QVERIFY(header && underline);
    QCOMPARE(header->property("lineCount").toInt(), 1);
    QCOMPARE(header->height(), header->implicitHeight());
    QCOMPARE(underline->height(), 1.0);
    QCOMPARE(underline->width(), header->width());
    // The underline is 1 high, so its point (0, 1) lies on its lower edge. Mapped into the header,
    // that must equal the header's height.
    QCOMPARE(underline->mapToItem(header, {0, 1}).y(), header->height());  // along the bottom edge
    scene.window()->resize(640, 400);
    // The new size arrives through the event loop, so the header's width is awaited. The underline
    // must have followed by then and is compared without waiting.
    QTRY_COMPARE(header->width(), 640.0);
    QCOMPARE(underline->width(), 640.0);
    QCOMPARE(underline->property("color").value<QColor>(), QColor("#2FA7D4"));
}
