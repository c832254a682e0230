#include "entry.h"

#include <QQmlEngineExtensionPlugin>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

int main(int argc, char *argv[])
{
    return entry::run_program(argc, argv);
}
