// Rendering of the error dictionary, the scroll bar of a long message and the closing fade of the
// error overlays.

#include "appcode/widgets/prompt_box.h"
#include "main_app.h"
#include "widget_scene.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <memory>

// Checks the error box at three levels: the text it makes from a list of errors, the scroll bar it
// shows in a sized scene, and its removal after ok(). The text tests use a bare box without any
// QML scene, since setting the errors is enough to produce the message. The scroll bar test waits
// for the layout before it judges what is drawn. The closing test lets the box delete itself and
// follows it through a guarded pointer.
class TestPromptBox : public QObject
{
    Q_OBJECT
private slots:
    void render_errors_data();
    void render_errors();
    void equal_errors_leave_message_alone();
    void scroll_bar_only_while_text_is_out_of_sight_data();
    void scroll_bar_only_while_text_is_out_of_sight();
    void second_press_during_fade_removes_once();
};

void TestPromptBox::render_errors_data()
{
    QTest::addColumn<QVariant>("errors");
    QTest::addColumn<QString>("expected");
    // Builds a list of two-element lists, which keeps the order given; a QVariantMap would sort by
    // topic. The inner QVariant is needed because appending a QVariantList directly would join its
    // elements to the outer list instead of nesting it.
    auto pairs = [](std::initializer_list<std::pair<QString, QVariant>> entries) {
        QVariantList list;
        for (const auto &[topic, value] : entries)
            list << QVariant(QVariantList{topic, value});
        return QVariant(list);
    };
    QTest::newRow("empty topic keeps the separator")
        << pairs({{"", "Cannot connect footswitch"}}) << " - Cannot connect footswitch\n";
    // A list value puts a colon after the topic and each element on its own line, so an empty
    // topic leaves the colon at the start.
    QTest::newRow("empty topic with a list") << pairs({{"", QStringList{"a", "b"}}}) << ":\na\nb\n";
    // The line for the elements is written even when there are none, hence two line breaks: one
    // after the colon and one that ends the entry.
    QTest::newRow("empty list") << pairs({{"song is used in", QVariantList{}}}) << "song is used in:\n\n";
    QTest::newRow("number and none") << pairs({{"n", 3}, {"x", QVariant()}}) << "n - 3\nx - None\n";
    QTest::newRow("insertion order, not sorted")
        << pairs({{"username", "required"}, {"password", "required"}}) << "username - required\npassword - required\n";
    // One entry only, because a map cannot carry an order of its own.
    QTest::newRow("a map from QML") << QVariant(QVariantMap{{"name", "required"}}) << "name - required\n";
    QTest::newRow("nothing") << QVariant(QVariantList{}) << "";
}

void TestPromptBox::render_errors()
{
    QFETCH(QVariant, errors);
    QFETCH(QString, expected);
    ErrorsBox box;
    box.set_errors(errors);
    QCOMPARE(box.message(), expected);
}

void TestPromptBox::equal_errors_leave_message_alone()
{
    ErrorsBox box;
    QSignalSpy changed(&box, &ErrorsBox::message_changed);
    box.set_errors(ErrorDict{{"a", "b"}});
    // A separate but equal dictionary, so the comparison has to be by content for the count to
    // stay at 1.
    box.set_errors(ErrorDict{{"a", "b"}});
    QCOMPARE(changed.count(), 1);
}

void TestPromptBox::scroll_bar_only_while_text_is_out_of_sight_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("bar");
    QTest::newRow("one line, desktop") << QSize(800, 360) << 1 << false;
    QTest::newRow("one line, stage unit") << QSize(480, 320) << 1 << false;
    QTest::newRow("eight lines, desktop") << QSize(800, 360) << 8 << true;
    QTest::newRow("eight lines, stage unit") << QSize(480, 320) << 8 << true;
}

void TestPromptBox::scroll_bar_only_while_text_is_out_of_sight()
{
    QFETCH(QSize, size);
    QFETCH(int, lines);
    QFETCH(bool, bar);
    // Declared before the scene, so it is destroyed after it.
    WidgetsApp app;
    WidgetScene scene("ErrorsBox { objectName: \"box\"; text: \"Errors\" }", size);
    QVERIFY2(scene.window(), qPrintable(scene.errors()));
    auto *box = scene.find<ErrorsBox>("box");
    QVERIFY(box);
    QVariantList errors;
    for (int line = 1; line <= lines; ++line)
        errors << QVariant(QVariantList{QStringLiteral("field %1").arg(line), QStringLiteral("required")});
    box->set_errors(errors);
    auto *view = box->findChild<QQuickItem *>(QStringLiteral("errors_message_view"));
    QVERIFY(view);
    // Waits until the layout has taken in the new text, and confirms that the row really does or
    // does not overflow before the bar is examined.
    QTRY_COMPARE(view->property("contentHeight").toReal() > view->height(), bar);

    QQuickItem *scroll_bar = nullptr;
    // Qt's scroll bar class is private, so it is recognised by its class name among the view's
    // child items.
    for (QQuickItem *child : view->childItems())
        if (child->inherits("QQuickScrollBar"))
            scroll_bar = child;
    QVERIFY(scroll_bar);
    auto *handle = scroll_bar->property("contentItem").value<QQuickItem *>();
    QVERIFY(handle);
    // A bar can be hidden in several ways, through visibility, opacity or a handle without size,
    // so it counts as drawn only when none of them applies.
    const bool drawn = scroll_bar->isVisible() && scroll_bar->opacity() > 0 && handle->isVisible() && handle->opacity() > 0
                       && handle->width() > 0 && handle->height() > 0;
    QCOMPARE(drawn, bar);
}

void TestPromptBox::second_press_during_fade_removes_once()
{
    MainApp app(false);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zeltamar\nItem { width: 400; height: 300; ErrorsBox { objectName: \"box\" } }",
                      QUrl());
    // The caller owns what create() returns. Being declared after the engine, it is also destroyed
    // before it.
    std::unique_ptr<QObject> root(component.create());
    auto *parent = qobject_cast<QQuickItem *>(root.get());
    QVERIFY2(parent, qPrintable(component.errorString()));
    // Turns null when the box is deleted, so the waits below can test it without touching freed
    // memory.
    QPointer<ErrorsBox> box = parent->findChild<ErrorsBox *>("box");
    QVERIFY(box);
    QSignalSpy closing(box.data(), &ErrorsBox::closing_changed);
    box->ok();
    QTRY_VERIFY(box && box->opacity() < 1.0);
    // The second press only means something while the box is still in place, so that is made
    // certain first.
    QVERIFY(box->parentItem() == parent);  // still fading
    box->ok();
    QCOMPARE(closing.count(), 1);  // the second press starts no fade of its own
    QTRY_VERIFY(box.isNull());
    // The box has to leave the scene as well, with no item left behind in the parent.
    QVERIFY(parent->childItems().isEmpty());
}

QTEST_MAIN(TestPromptBox)
#include "tst_prompt_box.moc"
