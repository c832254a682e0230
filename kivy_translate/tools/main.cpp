/*
 * Runs the catalogue tool on the current directory and returns the tool's result as the exit
 * status.
 */
#include "kivy_translate/tools/kivy_translate.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kivy_translate"));
    kivy_translate::Tool tool(QDir::currentPath());
    return tool.main(QCoreApplication::arguments().mid(1));
}
