// The confirmation box over an edit form: one action per box, however often its buttons are hit.

#include "appcode/widgets/confirm_box.h"
#include "main_app.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// Puts the box over a form that counts the presses reaching it, presses the box's buttons by name
// and checks which action ran, how often and with what arguments. load() builds form and box from
// QML text and must succeed before press() or find() is used, since both look inside the form. A
// pressed button acts at once, then the box fades and is destroyed, and a press during the fade
// must change nothing. Touches beside the buttons go through to the form.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {
// A stand-in edit form: a touch area under the box that counts the presses reaching it.
const QByteArray form_with_box = R"(
import QtQuick
import Zeltamar
Item {
    width: 800; height: 360
    property int form_presses: 0
    property var received: []
    MouseArea { anchors.fill: parent; onPressed: parent.form_presses++ }
    ConfirmBox { objectName: "box"; text: "Delete?" }
}
)";
}  // namespace

class TestConfirmBox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void first_press_acts_alone_data();
    void first_press_acts_alone();
    void layout_action_receives_its_arguments_data();
    void layout_action_receives_its_arguments();
    void touches_beside_the_buttons_reach_the_form();
    void panel_grows_with_a_long_question();

private:
    void load(const QByteArray &qml);
    void press(const char *name);
    QQuickItem *find(const char *name) const { return form->findChild<QQuickItem *>(name); }

    std::unique_ptr<MainApp> app;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QPointer<QQuickItem> form;
    // Set by load(); turns null when the box is destroyed after its fade, which the tests wait
    // for.
    QPointer<ConfirmBox> box;
};

void TestConfirmBox::init()
{
    QTest::failOnWarning(QRegularExpression(".+"));
    app = std::make_unique<MainApp>(false);
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    window = std::make_unique<QQuickWindow>();
    window->resize(800, 360);
}

void TestConfirmBox::cleanup()
{
    // The window is the form's visual parent only, so the form is deleted by hand, before the
    // window and the engine it depends on.
    delete form;
    window.reset();
    engine.reset();
    app.reset();
}

void TestConfirmBox::load(const QByteArray &qml)
{
    QQmlComponent component(engine.get());
    component.setData(qml, QUrl());
    form = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(form, qPrintable(component.errorString()));
    form->setParentItem(window->contentItem());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    box = form->findChild<ConfirmBox *>("box");
    QVERIFY(box);
}

// Looks the button up anew on each call, so a press after the box is gone fails with the button's
// name instead of using a dead pointer.
void TestConfirmBox::press(const char *name)
{
    QQuickItem *button = find(name);
    QVERIFY2(button, name);
    const QPoint centre = button->mapToScene({button->width() / 2, button->height() / 2}).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre);
}

// The expected counts follow the first button alone: whichever is pressed second adds nothing.
void TestConfirmBox::first_press_acts_alone_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("confirmed");
    QTest::addColumn<int>("cancelled");
    QTest::newRow("OK twice") << QByteArray("confirm_ok_button") << QByteArray("confirm_ok_button") << 1 << 0;
    QTest::newRow("OK, then Cancel") << QByteArray("confirm_ok_button") << QByteArray("confirm_cancel_button") << 1 << 0;
    QTest::newRow("Cancel twice") << QByteArray("confirm_cancel_button") << QByteArray("confirm_cancel_button") << 0 << 1;
    QTest::newRow("Cancel, then OK") << QByteArray("confirm_cancel_button") << QByteArray("confirm_ok_button") << 0 << 1;
}

// The second press lands during the fade, while the buttons are still on screen.
void TestConfirmBox::first_press_acts_alone()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, confirmed);
    QFETCH(int, cancelled);
    load(form_with_box);
    if (QTest::currentTestFailed())
        return;
    QList<QVariantMap> confirm_calls;
    int cancel_calls = 0;
    box->set_confirm_args(QVariantMap{{"confirmed", true}});
    box->set_confirm_action([&](const QVariantMap &args) { confirm_calls << args; });
    box->set_cancel_action([&] { ++cancel_calls; });
    QSignalSpy closing(box.data(), &ConfirmBox::closing_changed);

    press(first.constData());
    QCOMPARE(confirm_calls.size(), confirmed);  // the action runs on the press, before the fade
    QCOMPARE(cancel_calls, cancelled);
    // Opacity below 1 shows that the fade has begun, and the unchanged parent that the box is
    // still in place, so the second press does meet its buttons.
    QTRY_VERIFY(box->opacity() < 1.0);
    QVERIFY(box->parentItem() == form);
    press(second.constData());

    QCOMPARE(confirm_calls.size(), confirmed);
    QCOMPARE(cancel_calls, cancelled);
    // constFirst() needs a list that is not empty, so the rows that begin with Cancel skip this
    // check.
    if (confirmed)
        QCOMPARE(confirm_calls.constFirst(), (QVariantMap{{"confirmed", true}}));
    QCOMPARE(closing.count(), 1);
    QTRY_VERIFY(box.isNull());
    QCOMPARE(form->property("form_presses").toInt(), 0);  // no press went through a button
}

// The parentheses make QML read the braces as an object and not as a block of statements.
// undefined stands for no arguments at all: the function must receive an empty list, not one
// undefined entry.
void TestConfirmBox::layout_action_receives_its_arguments_data()
{
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QVariantList>("expected");
    QTest::newRow("a map") << QByteArray("({ force_update: true })") << QVariantList{QVariantMap{{"force_update", true}}};
    QTest::newRow("none: called without") << QByteArray("undefined") << QVariantList{};
}

void TestConfirmBox::layout_action_receives_its_arguments()
{
    QFETCH(QByteArray, args);
    QFETCH(QVariantList, expected);
    QByteArray qml = form_with_box;
    // The text property is the insertion point and must match form_with_box to the letter, or the
    // action is not added. The function stores its arguments in the form as an array, which the
    // test reads back: one map in the first row, nothing in the second.
    qml.replace("text: \"Delete?\"", "text: \"Overwrite?\"; confirm_args: " + args
                                         + "; confirm_action: function() { parent.received = Array.from(arguments) }");
    load(qml);
    if (QTest::currentTestFailed())
        return;
    press("confirm_ok_button");
    QCOMPARE(form->property("received").toList(), expected);
}

void TestConfirmBox::touches_beside_the_buttons_reach_the_form()
{
    load(form_with_box);
    if (QTest::currentTestFailed())
        return;
    QQuickItem *question = find("confirm_question");
    QVERIFY(question);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));  // on the veil
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      question->mapToScene({question->width() / 2, question->height() / 2}).toPoint());
    // One press came through the veil and one through the question text, so the box takes neither.
    QCOMPARE(form->property("form_presses").toInt(), 2);
    QVERIFY(!box->closing());
}

// The panel is as tall as the question plus padding, spacing and the button row, and a long
// question wraps inside it rather than running off the side.
void TestConfirmBox::panel_grows_with_a_long_question()
{
    load(form_with_box);
    if (QTest::currentTestFailed())
        return;
    QQuickItem *panel = find("confirm_panel");
    auto *question = find("confirm_question");
    QVERIFY(panel && question);
    // 96 is the fixed part around the question: a question 20 high gives a panel of 116. The same
    // sum must hold for the long text, so the panel grows by exactly what the question gains.
    QCOMPARE(panel->height(), question->height() + 96);
    const qreal short_height = panel->height();
    box->set_text(QStringLiteral("Überschreiben? Ein anderer Song trägt schon diesen Namen, er wird ersetzt."));
    QTRY_VERIFY(panel->height() > short_height + 30);
    QCOMPARE(panel->height(), question->height() + 96);
    QVERIFY(panel->width() < window->width());
    QVERIFY(panel->height() < window->height());
}

QTEST_MAIN(TestConfirmBox)
#include "tst_confirm_box.moc"
