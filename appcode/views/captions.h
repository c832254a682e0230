#pragma once
// Caption lookup for the hub tabs' texts.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Captions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString get(const QString &key) const { return key; }
};
