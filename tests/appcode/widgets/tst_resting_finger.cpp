// A finger resting on the glass (a hand holding the unit) while another one taps: each control
// acts once for the tap, whatever it is built on.

#include "widget_scene.h"

#include <QQmlEngineExtensionPlugin>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

class TestRestingFinger : public QObject
{
    Q_OBJECT
private slots:
    void init() { app = std::make_unique<WidgetsApp>(); }
    void cleanup() { app.reset(); }

    void tap_beside_a_resting_finger_acts_once_data();
    void tap_beside_a_resting_finger_acts_once();

private:
    std::unique_ptr<WidgetsApp> app;
};

void TestRestingFinger::tap_beside_a_resting_finger_acts_once_data()
{
    // The control, declared with objectName "control", counts its action; anything else in the
    // scene lies under the resting finger.
    QTest::addColumn<QByteArray>("scene");

    const QByteArray at = "objectName: \"control\"; x: 40; y: 40; width: 120; height: 60; ";
    QTest::newRow("colour button, on press") << "ButtonRed { " + at + "text: \"scan\"; onPressed: scene_root.actions++ }";
    QTest::newRow("icon button, on press")
        << "SymbolButton { " + at + "text: \"\\uf054\"; onPressed: scene_root.actions++ }";
    QTest::newRow("plain button, on press") << "Button { " + at + "text: \"Close\"; onPressed: scene_root.actions++ }";
    QTest::newRow("form check box, on press") << "FormCheckboxInput { " + at + "onText_changed: scene_root.actions++ }";
    QTest::newRow("caption button, on press") << "SymbolLabelButton { " + at + "onPressed: scene_root.actions++ }";
    QTest::newRow("switch, on release") << "Switch { " + at + "onToggled: scene_root.actions++ }";
    QTest::newRow("drop-down row, on release") << "FormDropDownOption { " + at + "onClicked: scene_root.actions++ }";
    QTest::newRow("list row, on tap") << "ListRowBase { " + at
                                             + "index: 0; model: ({}); tappable: true; onTapped: scene_root.actions++ }";
    QTest::newRow("mapping grid cell, on tap") << "MidiMapperMatrixButton { " + at + "onTapped: scene_root.actions++ }";
    // The hand may lie on a control, held down: it takes nothing from the tap.
    QTest::newRow("colour button, finger on a button") << "ButtonGreen { " + at
                                                              + "onPressed: scene_root.actions++ }\n"
                                                                "Button { x: 600; y: 260; width: 150; height: 80 }";
    // ... or on a backdrop that takes the mouse only: the one touch made into the mouse is then
    // that finger's, and a control that waits for the mouse would get no tap at all.
    QTest::newRow("mapping grid cell, finger on a backdrop") << "MidiMapperMatrixButton { " + at
                                                                    + "onTapped: scene_root.actions++ }\n"
                                                                      "MouseArea { x: 600; y: 260; width: 150; height: 80 }";
}

void TestRestingFinger::tap_beside_a_resting_finger_acts_once()
{
    QFETCH(QByteArray, scene);
    WidgetScene widgets("property int actions: 0\n" + scene);
    QVERIFY2(widgets.window(), qPrintable(widgets.errors()));
    QQuickItem *control = widgets.find("control");
    QVERIFY(control);
    static QPointingDevice *touch_screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    const QPoint resting(700, 300);
    const QPoint on_control = widgets.point(control);

    QTest::touchEvent(widgets.window(), touch_screen).press(0, resting);
    QTest::touchEvent(widgets.window(), touch_screen).stationary(0).press(1, on_control);
    QTest::touchEvent(widgets.window(), touch_screen).stationary(0).release(1, on_control);
    QTest::touchEvent(widgets.window(), touch_screen).release(0, resting);
    QCOMPARE(widgets.window()->property("actions").toInt(), 1);
}

QTEST_MAIN(TestRestingFinger)
#include "tst_resting_finger.moc"
