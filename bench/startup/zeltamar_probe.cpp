// The program's own start-up path, unchanged; the linked watcher reports its first frame.

#include "entry.h"

#include <QQmlEngineExtensionPlugin>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

int main(int argc, char *argv[])
{
    return entry::run_program(argc, argv);
}
