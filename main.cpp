/*
 * Hands control to run_program, with the statically linked QML plugin imported.
 */
#include "program.h"

#include <QQmlEngineExtensionPlugin>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

int main(int argc, char *argv[])
{
    return run_program(argc, argv);
}
