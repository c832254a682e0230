// Rendering of the error dictionary and the closing fade of the error overlays.

#include "appcode/widgets/prompt_box.h"
#include "main_app.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <memory>

class TestPromptBox : public QObject
{
    Q_OBJECT
private slots:
    void render_errors_data();
    void render_errors();
    void equal_errors_leave_message_alone();
    void second_press_during_fade_removes_once();
};

void TestPromptBox::render_errors_data()
{
    QTest::addColumn<QVariant>("errors");
    QTest::addColumn<QString>("expected");
    auto pairs = [](std::initializer_list<std::pair<QString, QVariant>> entries) {
        QVariantList list;
        for (const auto &[topic, value] : entries)
            list << QVariant(QVariantList{topic, value});
        return QVariant(list);
    };
    QTest::newRow("empty topic keeps the separator")
        << pairs({{"", "Cannot connect footswitch"}}) << " - Cannot connect footswitch\n";
    QTest::newRow("empty topic with a list") << pairs({{"", QStringList{"a", "b"}}}) << ":\na\nb\n";
    QTest::newRow("empty list") << pairs({{"song is used in", QVariantList{}}}) << "song is used in:\n\n";
    QTest::newRow("number and none") << pairs({{"n", 3}, {"x", QVariant()}}) << "n - 3\nx - None\n";
    QTest::newRow("insertion order, not sorted")
        << pairs({{"username", "required"}, {"password", "required"}}) << "username - required\npassword - required\n";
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
    box.set_errors(ErrorDict{{"a", "b"}});
    QCOMPARE(changed.count(), 1);
}

void TestPromptBox::second_press_during_fade_removes_once()
{
    MainApp app(false);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zeltamar\nItem { width: 400; height: 300; ErrorsBox { objectName: \"box\" } }",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *parent = qobject_cast<QQuickItem *>(root.get());
    QVERIFY2(parent, qPrintable(component.errorString()));
    QPointer<ErrorsBox> box = parent->findChild<ErrorsBox *>("box");
    QVERIFY(box);
    QSignalSpy closing(box.data(), &ErrorsBox::closing_changed);
    box->ok();
    QTRY_VERIFY(box && box->opacity() < 1.0);
    QVERIFY(box->parentItem() == parent);  // still fading
    box->ok();
    QCOMPARE(closing.count(), 1);  // the second press starts no fade of its own
    QTRY_VERIFY(box.isNull());
    QVERIFY(parent->childItems().isEmpty());
}

QTEST_MAIN(TestPromptBox)
#include "tst_prompt_box.moc"
