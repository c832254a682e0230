// The reference: the smallest Qt Quick program showing a window of the program's size.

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
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
