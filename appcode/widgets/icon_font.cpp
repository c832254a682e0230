#include "appcode/widgets/icon_font.h"

#include <QDir>
#include <QFontDatabase>

QString IconFont::family()
{
    static const QString name = [] {
        const int id = QFontDatabase::addApplicationFont(QDir::current().absoluteFilePath(QString::fromLatin1(path)));
        // Without the file the default font shows, with empty boxes for the icons.
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return name;
}
