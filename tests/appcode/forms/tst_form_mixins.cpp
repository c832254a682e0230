// The form contract: validation and cleaning per field kind, the order of what they return,
// filling, and the order of opening.

#include "tests/appcode/forms/form_testing.h"
#include "tests/appcode/forms/tst_forms.h"

#include "appcode/forms/form_drop_down.h"
#include "appcode/forms/form_inputs.h"
#include "appcode/forms/form_mixins.h"

#include <QtTest>

#include <memory>
#include <optional>

// Checks PopupFormMixin from outside: a test puts real input widgets into a known state, lists
// them as descriptors with set_inputs, and compares what form_have_errors and clean_form_values
// return. Table tests take their rows from the function of the same name ending in _data and build
// fresh widgets and a fresh form for each row. Later tests cover filling from stored data, the
// order of events in open, a refused save, and inputs declared in QML. The metatype declarations
// let the field kind and the optional limits serve as test columns.
Q_DECLARE_METATYPE(FormFieldKind)
Q_DECLARE_METATYPE(std::optional<FormFieldLimits>)

namespace {

// One field of each kind; the form under test lists only the one it needs.
struct Widgets
{
    // Held by value, so the pointers from for_kind live only as long as this object. The tests
    // declare it before the form, which is therefore destroyed first and never outlives its
    // inputs.
    FormNumberInput number;
    FormTextInput text;
    FormCheckboxInput box;
    FormDropDownTrigger trigger;

    // Other shares the text widget, because that kind still needs something whose text can be
    // empty or not. The null return is reached only by a value outside the listed kinds.
    QObject *for_kind(FormFieldKind kind)
    {
        switch (kind) {
        case FormFieldKind::Int:
            return &number;
        case FormFieldKind::Str:
            return &text;
        case FormFieldKind::Bool:
            return &box;
        case FormFieldKind::Select:
            return &trigger;
        case FormFieldKind::Other:
            return &text;
        }
        return nullptr;
    }
    // What the user left in the field: a text, a box state, or a trigger's [label, value].
    void enter(FormFieldKind kind, const QVariant &entry)
    {
        // Int, Str and Other take the default branch, where the entry is written as text.
        switch (kind) {
        case FormFieldKind::Bool:
            box.set_state(entry.toString());
            break;
        case FormFieldKind::Select:
            // The choice has to be set before build, which is what puts it into the trigger. An
            // invalid entry leaves the trigger without a choice, as the "select, required, no
            // choice" row needs.
            trigger.set_initial(entry);
            trigger.build();
            break;
        default:
            // The cast gives null for a widget that is not a FormInput, so a new kind with another
            // sort of widget needs its own case above.
            qobject_cast<FormInput *>(for_kind(kind))->set_text(entry.toString());
        }
    }
};

// A popup whose store refuses the values, as a name already taken is refused.
class RefusingForm : public PopupFormMixin
{
protected:
    // Records the offer first and then reports the refusal under an empty field name, since the
    // error belongs to the form as a whole and not to one input.
    void save_values(const FormValues &values) override
    {
        offered = values;
        show_errors({{"", "name already used"}});
    }

public:
    // The pairs from the latest save_values call, public so that a test can compare them after
    // save_form.
    FormValues offered;
};

// Both ends are allowed: the rows below expect 30 and 300 to pass, 29 and 301 to fail.
const std::optional<FormFieldLimits> tempo_limits = FormFieldLimits{30, 300};
// An empty optional switches the range test off, so 9999 passes.
const std::optional<FormFieldLimits> no_limits;
// Digits outside ASCII, to show that numbers are read by the decimal value of each character.
// Against the tempo limits the first is in range and the second falls below 30.
const QString nd_arabic = QString::fromUtf8("١٢٠");     // 120
const QString nd_devanagari = QString::fromUtf8("२५");  // 25

}  // namespace

void TestFormContract::validate_and_clean_one_field_data()
{
    // Each row must stream its values in this order and with exactly these types, hence the
    // explicit QVariant and qint64 wrappers in the rows.
    QTest::addColumn<FormFieldKind>("kind");
    QTest::addColumn<bool>("required");
    QTest::addColumn<std::optional<FormFieldLimits>>("limits");
    QTest::addColumn<QString>("subtype");
    QTest::addColumn<QVariant>("entry");
    QTest::addColumn<QString>("error");     // empty: none
    QTest::addColumn<QVariant>("cleaned");  // invalid: no entry at all

    using K = FormFieldKind;
    const QString none;
    // Validation refuses the empty field, yet cleaning still yields 0, not an invalid value.
    QTest::newRow("number, required, empty")
        << K::Int << true << tempo_limits << none << QVariant("") << "required" << QVariant(qint64(0));
    // Being optional does not make an empty number valid; it only changes the code from "required"
    // to "not_number".
    QTest::newRow("number, optional, empty")
        << K::Int << false << tempo_limits << none << QVariant("") << "not_number" << QVariant(qint64(0));
    // The invalid QVariant here means a pair whose value is invalid, not a missing pair.
    QTest::newRow("number, letters") << K::Int << true << tempo_limits << none << QVariant("12a") << "not_number"
                                     << QVariant();
    // Only digits count, so a sign is refused. Without limits, the range test cannot be what
    // refuses it.
    QTest::newRow("number, sign") << K::Int << true << no_limits << none << QVariant("-5") << "not_number" << QVariant();
    // A superscript two is a numeric character in Unicode but not a decimal digit, so it must not
    // be read as 2.
    QTest::newRow("number, superscript") << K::Int << true << no_limits << none << QVariant("²") << "not_number"
                                         << QVariant();
    // Cleaning keeps the out-of-range 29, because the limits matter to validation alone.
    QTest::newRow("number, below the limits")
        << K::Int << true << tempo_limits << none << QVariant("29") << "invalid_value" << QVariant(qint64(29));
    QTest::newRow("number, lowest limit") << K::Int << true << tempo_limits << none << QVariant("30") << ""
                                          << QVariant(qint64(30));
    QTest::newRow("number, highest limit")
        << K::Int << true << tempo_limits << none << QVariant("300") << "" << QVariant(qint64(300));
    QTest::newRow("number, above the limits")
        << K::Int << true << tempo_limits << none << QVariant("301") << "invalid_value" << QVariant(qint64(301));
    // The zero in front does not mean octal: "030" is 30, which is also the lowest limit.
    QTest::newRow("number, leading zero") << K::Int << true << tempo_limits << none << QVariant("030") << ""
                                          << QVariant(qint64(30));
    QTest::newRow("number, arabic-indic digits")
        << K::Int << true << tempo_limits << none << QVariant(nd_arabic) << "" << QVariant(qint64(120));
    QTest::newRow("number, devanagari below the limits")
        << K::Int << true << tempo_limits << none << QVariant(nd_devanagari) << "invalid_value" << QVariant(qint64(25));
    QTest::newRow("number, no limits") << K::Int << false << no_limits << none << QVariant("9999") << ""
                                       << QVariant(qint64(9999));
    // Twenty digits exceed what qint64 can hold (9223372036854775807). The text is all digits, so
    // the code is "invalid_value" and not "not_number", but there is no number to return.
    QTest::newRow("number, too long for any limit")
        << K::Int << true << tempo_limits << none << QVariant("99999999999999999999") << "invalid_value" << QVariant();
    QTest::newRow("text, required, empty")
        << K::Str << true << no_limits << none << QVariant("") << "required" << QVariant("");
    // Text is not trimmed: one space counts as content and is returned unchanged.
    QTest::newRow("text, required, a space") << K::Str << true << no_limits << none << QVariant(" ") << "" << QVariant(" ");
    QTest::newRow("text, optional, empty") << K::Str << false << no_limits << none << QVariant("") << "" << QVariant("");
    // As a number 5 would be below 30; as text it passes.
    QTest::newRow("text, limits have no effect")
        << K::Str << true << tempo_limits << none << QVariant("5") << "" << QVariant("5");
    QTest::newRow("text, digits of two scripts stay text")
        << K::Str << true << no_limits << none << QVariant(nd_arabic + "1") << "" << QVariant(nd_arabic + "1");
    // For a check box, required does not mean ticked: the box left up is a valid false.
    QTest::newRow("check box, required, up")
        << K::Bool << true << no_limits << none << QVariant("normal") << "" << QVariant(false);
    QTest::newRow("check box, down") << K::Bool << false << no_limits << none << QVariant("down") << "" << QVariant(true);
    // With the "int" subtype a missing choice cleans to 0, just as an empty number field does.
    QTest::newRow("select, required, no choice")
        << K::Select << true << no_limits << "int" << QVariant() << "required" << QVariant(qint64(0));
    QTest::newRow("select, whole number") << K::Select << true << no_limits << "int" << QVariant(QVariantList{"4t", 6}) << ""
                                          << QVariant(qint64(6));
    // The value is cleaned, not the label: "four" is dropped and the whole number 4 becomes the
    // text "4" through the subtype.
    QTest::newRow("select, text") << K::Select << true << no_limits << "str" << QVariant(QVariantList{"four", 4}) << ""
                                  << QVariant("4");
    QTest::newRow("select, limits have no effect")
        << K::Select << true << tempo_limits << "int" << QVariant(QVariantList{"1", 1}) << "" << QVariant(qint64(1));
    // Other is still tested for being empty, but gives no pair when cleaned, whatever its text.
    QTest::newRow("other kind, required, empty")
        << K::Other << true << no_limits << none << QVariant("") << "required" << QVariant();
    QTest::newRow("other kind, not a number test")
        << K::Other << true << no_limits << none << QVariant("x") << "" << QVariant();
}

void TestFormContract::validate_and_clean_one_field()
{
    QFETCH(FormFieldKind, kind);
    QFETCH(bool, required);
    QFETCH(std::optional<FormFieldLimits>, limits);
    QFETCH(QString, subtype);
    QFETCH(QVariant, entry);
    QFETCH(QString, error);
    QFETCH(QVariant, cleaned);

    Widgets widgets;
    widgets.enter(kind, entry);
    PopupFormMixin form;
    form.set_inputs({{"field", FormFieldDescriptor{kind, widgets.for_kind(kind), required, limits, subtype}}});

    const ErrorDict errors = form.form_have_errors();
    // An empty error column stands for an empty dictionary, not for an entry with an empty code.
    const ErrorDict expected = error.isEmpty() ? ErrorDict{} : ErrorDict{{"field", error}};
    QCOMPARE(errors, expected);

    // Cleaning does not validate: it also runs on what validation refuses.
    const FormValues values = form.clean_form_values();
    // An invalid expected value has two meanings. For Other the pair must be absent; for a number
    // such as "12a" the pair must be there with an invalid value, so that case goes on to the
    // checks below.
    if (!cleaned.isValid() && kind == FormFieldKind::Other) {
        QVERIFY(values.isEmpty());
        return;
    }
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.first().first, QStringLiteral("field"));
    QCOMPARE(values.first().second, cleaned);
    // QVariant equality converts between number types, so an int 30 would equal a qint64 30.
    // Comparing the type ids pins the exact type.
    if (cleaned.isValid())
        QCOMPARE(values.first().second.typeId(), cleaned.typeId());
}

void TestFormContract::errors_and_values_keep_the_order_of_inputs()
{
    Widgets first, second;
    // One field fails as empty, the next as not a number, and the third is valid.
    first.text.set_text("");
    second.number.set_text("abc");
    FormTextInput third;
    third.set_text("kept");
    PopupFormMixin form;
    // Not in alphabetical order: a sorted mapping would show the fault.
    form.set_inputs({{"zeta", FormFieldDescriptor{FormFieldKind::Str, &first.text, true, {}, {}}},
                     {"alpha", FormFieldDescriptor{FormFieldKind::Int, &second.number, true, tempo_limits, {}}},
                     {"mid", FormFieldDescriptor{FormFieldKind::Str, &third, true, {}, {}}}});
    // The valid "mid" is missing from the errors but keeps its place in the values below, which
    // hold all three fields, refused ones included.
    QCOMPARE(form.form_have_errors(), (ErrorDict{{"zeta", "required"}, {"alpha", "not_number"}}));
    const FormValues values = form.clean_form_values();
    QCOMPARE(values.size(), 3);
    QCOMPARE(values.at(0).first, QStringLiteral("zeta"));
    QCOMPARE(values.at(1).first, QStringLiteral("alpha"));
    QCOMPARE(values.at(2), (std::pair<QString, QVariant>{"mid", "kept"}));
}

void TestFormContract::one_code_per_field_in_test_order()
{
    // An empty required number with limits is only "required"; letters are only "not_number"
    // even though they are outside any limit too.
    FormNumberInput empty, letters;
    // The other input is never written to, so its text is still empty.
    letters.set_text("x1");
    PopupFormMixin form;
    form.set_inputs({{"a", FormFieldDescriptor{FormFieldKind::Int, &empty, true, tempo_limits, {}}},
                     {"b", FormFieldDescriptor{FormFieldKind::Int, &letters, true, tempo_limits, {}}}});
    QCOMPARE(form.form_have_errors(), (ErrorDict{{"a", "required"}, {"b", "not_number"}}));
}

void TestFormContract::fill_writes_stored_values_data()
{
    QTest::addColumn<FormFieldKind>("kind");
    // Box rows start in the state opposite to the expected one, so a fill that did nothing would
    // fail.
    QTest::addColumn<QVariant>("before");  // the widget's state or text before filling
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");  // text, or the box's state
    using K = FormFieldKind;
    QTest::newRow("0 clears a ticked box") << K::Bool << QVariant("down") << QVariant(0) << "normal";
    QTest::newRow("false clears a ticked box") << K::Bool << QVariant("down") << QVariant(false) << "normal";
    QTest::newRow("1 ticks the box") << K::Bool << QVariant("normal") << QVariant(1) << "down";
    QTest::newRow("true ticks the box") << K::Bool << QVariant("normal") << QVariant(true) << "down";
    QTest::newRow("a text ticks the box") << K::Bool << QVariant("normal") << QVariant("yes") << "down";
    // This QVariant is valid and holds a null pointer: a stored key whose value is null, which is
    // different from an absent key.
    QTest::newRow("none clears the box") << K::Bool << QVariant("down") << QVariant::fromValue(nullptr) << "normal";
    QTest::newRow("number in decimal") << K::Int << QVariant("") << QVariant(qint64(120)) << "120";
    // No group separator is put in, and a plain int is accepted as well as the qint64 above.
    QTest::newRow("four stored digits show whole") << K::Int << QVariant("") << QVariant(1234) << "1234";
    // Leading spaces and markup brackets are neither trimmed nor escaped on the way into the
    // field.
    QTest::newRow("text unchanged") << K::Str << QVariant("old") << QVariant("  Song [b]x[/b]") << "  Song [b]x[/b]";
    QTest::newRow("a name longer than typing allows")
        << K::Str << QVariant("") << QVariant(QString(70, 'n')) << QString(70, 'n');
}

void TestFormContract::fill_writes_stored_values()
{
    QFETCH(FormFieldKind, kind);
    QFETCH(QVariant, before);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    Widgets widgets;
    widgets.enter(kind, before);
    FormDropDownTrigger trigger;
    // Built with 4 while the data below says 12, so a fill that touched the drop-down would show.
    trigger.set_initial(QVariantList{"4", 4});
    trigger.build();
    PopupFormMixin form;
    form.set_inputs({{"field", FormFieldDescriptor{kind, widgets.for_kind(kind), false, {}, {}}},
                     {"count_to", FormFieldDescriptor{FormFieldKind::Select, &trigger, true, {}, "int"}}});
    // Values are matched to inputs by name; "id" has no input and is passed over.
    form.set_data({{"id", 7}, {"field", stored}, {"count_to", 12}});
    form.fill_form_with_initial_data();
    QCOMPARE(kind == FormFieldKind::Bool ? widgets.box.state() : form_contract::widget_text(widgets.for_kind(kind)), shown);
    // Filling leaves a drop-down with the choice it was built with.
    QCOMPARE(trigger.text(), QStringLiteral("4"));
    QCOMPARE(trigger.value(), QVariant(4));
}

void TestFormContract::fill_without_data_leaves_the_inputs_alone()
{
    FormTextInput name;
    FormCheckboxInput cover;
    // Ticked beforehand, so that treating the missing data as false would be noticed.
    cover.set_state("down");
    PopupFormMixin form;
    form.set_inputs({{"name", FormFieldDescriptor{FormFieldKind::Str, &name, true, {}, {}}},
                     {"is_cover", FormFieldDescriptor{FormFieldKind::Bool, &cover, false, {}, {}}}});
    form.fill_form_with_initial_data();
    QCOMPARE(name.text(), QString());
    QCOMPARE(cover.state(), QStringLiteral("down"));
    QVERIFY(!form.has_obj_idx());
}

void TestFormContract::open_draws_then_fills()
{
    // The inputs exist only once draw_form has run; filling must come after it.
    FormNumberInput tempo;
    PopupFormMixin form;
    // The data must be set before open, because open itself does the filling.
    form.set_data({{"tempo", 95}});
    QStringList order;
    QObject::connect(&form, &PopupFormMixin::opened_changed, &form, [&] { order << "opened"; });
    QObject::connect(&form, &PopupFormMixin::draw_form_requested, &form, [&] {
        order << "draw";
        form.set_inputs({{"tempo", FormFieldDescriptor{FormFieldKind::Int, &tempo, true, tempo_limits, {}}}});
    });
    // Filling is seen through the text change it causes, so this must be connected before open.
    QObject::connect(&tempo, &FormInput::text_changed, &form, [&] { order << "fill"; });
    form.open();
    QCOMPARE(order, (QStringList{"opened", "draw", "fill"}));
    QCOMPARE(tempo.text(), QStringLiteral("95"));
    // Done after the order is compared, since this change appends another "fill" to the list.
    tempo.set_text("100");
    form.open();  // already open: a second filling would overwrite the user's change
    QCOMPARE(tempo.text(), QStringLiteral("100"));
}

void TestFormContract::refused_values_reach_the_user_and_stay_in_the_form()
{
    FormTextInput name;
    name.set_text("Song");
    RefusingForm form;
    form.set_inputs({{"name", FormFieldDescriptor{FormFieldKind::Str, &name, true, {}, {}}}});
    form.open();
    // The spies start after open, so they count only what save_form causes.
    QSignalSpy shown(&form, &PopupFormMixin::errors_requested);
    QSignalSpy saved(&form, &PopupFormMixin::values_saved);
    form.save_form();
    QCOMPARE(form.offered, (FormValues{{"name", "Song"}}));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).toString(), QStringLiteral("Errors"));
    QCOMPARE(error_dict_from(shown.first().at(1)), (ErrorDict{{"", "name already used"}}));
    QCOMPARE(saved.count(), 0);
    // A refusal neither closes the form nor clears it, so the user can correct the name and save
    // again.
    QVERIFY(form.opened());
    QCOMPARE(name.text(), QStringLiteral("Song"));
}

void TestFormContract::inputs_from_qml_keep_their_order_and_kinds()
{
    QTest::failOnWarning(any_warning());
    // The keys of form_data are in a different order from the inputs list, so the order checked at
    // the end can only come from the list. "count" has no stored value and relies on its initial
    // choice.
    FormScene scene(R"(
        PopupFormMixinBase {
            objectName: "form"
            form_data: ({"id": 0, "tempo": 130, "cover": 1, "name": "Song"})
            inputs: [
                {name: "name", type: "str", input: name_field, required: true},
                {name: "tempo", type: "int", input: tempo_field, required: true, limits: {min: 30, max: 300}},
                {name: "cover", type: "bool", input: cover_box},
                {name: "count", type: "select", input: count_trigger, required: true, subtype: "int"}
            ]
            FormTextInput { id: name_field }
            FormNumberInput { id: tempo_field }
            FormCheckboxInput { id: cover_box }
            FormDropDownTrigger { id: count_trigger; choices: [["3", 3], ["4", 4]]; initial: ["4", 4] }
        })");
    QVERIFY2(scene.window(), qPrintable(scene.error()));
    auto *form = scene.item<PopupFormMixin>("form");
    QVERIFY(form);
    QCOMPARE(form->obj_idx(), QVariant(0));  // an identifier of 0 is still an identifier
    QVERIFY(form->has_obj_idx());
    form->fill_form_with_initial_data();
    QVERIFY(form->form_have_errors().isEmpty());
    const FormValues values = form->clean_form_values();
    // The stored values have passed through the widgets: 130 went in as text and came back as
    // qint64, 1 ticked the box and became true, and the untouched drop-down gave its initial 4.
    QCOMPARE(values, (FormValues{{"name", "Song"}, {"tempo", qint64(130)}, {"cover", true}, {"count", qint64(4)}}));
}
