# Click engines: the contract, the native-engine wrapper, the fallback engine, the engine choice,
# the beat pump and router; and the beat dot they light.
target_sources(zeltamar_core PRIVATE
    appcode/utils/clickers/beat_queue.h
    appcode/utils/clickers/beat_pump.h appcode/utils/clickers/beat_pump.cpp
    appcode/utils/clickers/base.h appcode/utils/clickers/base.cpp
    appcode/utils/clickers/clickers.h appcode/utils/clickers/clickers.cpp
    appcode/utils/clickers/click_engine.h appcode/utils/clickers/click_engine.cpp
    appcode/utils/clickers/legacy_clicker.h appcode/utils/clickers/legacy_clicker.cpp
    appcode/utils/clickers/sound_player.h appcode/utils/clickers/sound_player.cpp
    appcode/utils/clickers/visual_clicker.h appcode/utils/clickers/visual_clicker.cpp
    appcode/widgets/flashing_dots.h appcode/widgets/flashing_dots.cpp
)
qt_target_qml_sources(zeltamar_core QML_FILES appcode/widgets/FlashingPointLabel.qml)
target_include_directories(zeltamar_core PRIVATE ${PROJECT_SOURCE_DIR}/appcode/widgets)
# The program loads the engine library from its own folder: build it with the program.
add_dependencies(zeltamar_core zeltoclicker_pa)
