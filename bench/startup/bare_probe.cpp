// The reference: the smallest Qt Quick program showing a window of the program's size with one
// line of text, so the floor includes the font set-up any text costs.

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 800
    height: 360
    visible: true
    color: "#111214"
    title: "bare"
    Text {
        anchors.centerIn: parent
        text: "Zeltamar"
        color: "#e0e0e0"
        font.pixelSize: 24
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
