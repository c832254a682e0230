// The module's one exported function: the table the program loads it for.

#include "appcode/modules/sound/qt_sound_output.h"

#include <QtGlobal>

namespace {

ClickSoundOutput *create(std::shared_ptr<ClickSoundOutput::RequestQueue> requests,
                         std::shared_ptr<ClickSoundOutput::Openings> openings)
{
    return make_qt_sound_output(std::move(requests), std::move(openings)).release();
}

const SoundModuleTable table{{SoundModuleTable::current_version, sizeof(SoundModuleTable)}, &create};

}  // namespace

extern "C" Q_DECL_EXPORT const program_modules::TableHead *zeltamar_module_table()
{
    return &table.head;
}
