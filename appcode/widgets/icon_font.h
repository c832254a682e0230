#pragma once
// The icon font "res/vevadod.otf" for the layouts: `font.family: IconFont.family` draws a widget's
// whole text as icons.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class IconFont : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
public:
    using QObject::QObject;
    // The file's path as the markup names it.
    static constexpr const char *path = "res/vevadod.otf";
    // Registered on first use, from the folder the program runs in.
    static QString family();
};
