#pragma once
// The size a one-line text takes when it shrinks to fit its box, as `fontSizeMode: Text.Fit` picks
// it, found without trying every size on the way: each pixel size tried is a font engine of its own,
// and fontconfig is asked for each engine's settings.

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class TextFit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The largest pixel size from min_px to max_px at which `text` on one line in the application's
    // font is at most `width` wide and its line at most `height` high; min_px when none is. 0 while
    // the box or max_px has no size yet, which a Text's font.pixelSize ignores: the text keeps the
    // font it has, and no engine is made for a size nobody sees. Measured first in the application's
    // font, then at the sizes each measure suggests, until the sizes on either side are known.
    Q_INVOKABLE static int pixel_size(const QString &text, qreal width, qreal height, int min_px, int max_px);
};
