// The program's own start-up path, unchanged; the linked watcher reports its first frame.

#include "program.h"

#include <QQmlEngineExtensionPlugin>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

int main(int argc, char *argv[])
{
    return run_program(argc, argv);
}
