// Linked into every test: the tests run from a subfolder of the build tree, the program's modules
// lie at its top, as they lie beside the program.

#include "appcode/modules/module_loader.h"

namespace {
const bool modules_at_build_top = [] {
    program_modules::set_folder(QStringLiteral(ZELTAMAR_BINARY_DIR));
    return true;
}();
}  // namespace
