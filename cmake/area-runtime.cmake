# The shell at run time: hub and tabs, navigation, error overlays, screen lock, re-initialisers.
target_sources(zeltamar_core PRIVATE
    main_app_runtime.cpp
    appcode/helpers.h appcode/helpers.cpp
    appcode/views/hub_tab.h
    appcode/views/hub.h appcode/views/hub.cpp
    appcode/views/hub_playing_tab.h appcode/views/hub_playing_tab.cpp
    appcode/views/mixins.h appcode/views/mixins.cpp
    appcode/views/metronome/metronome.h
    appcode/views/concert.h
    appcode/views/settings.h
    appcode/views/screens/placeholder.h
    appcode/widgets/hub_menu_button.h appcode/widgets/hub_menu_button.cpp
    appcode/widgets/prompt_box.h appcode/widgets/prompt_box.cpp
    appcode/utils/android_platform.h appcode/utils/android_platform.cpp
    appcode/utils/decorators.h appcode/utils/decorators.cpp
    appcode/utils/network/network.h appcode/utils/network/network.cpp
    appcode/utils/stored_settings.h appcode/utils/stored_settings.cpp
    appcode/utils/footswitch/init_footswitch.h appcode/utils/footswitch/init_footswitch.cpp
)
qt_target_qml_sources(zeltamar_core QML_FILES
    appcode/views/HubScreen.qml
    appcode/views/HubTabHeader.qml
    appcode/views/HubTabCaption.qml
    appcode/views/metronome/MetronomeTabbedPanelItem.qml
    appcode/views/ConcertTabbedPanelItem.qml
    appcode/views/SettingsTabbedPanelItem.qml
    appcode/views/screens/ScreenPlaceholder.qml
    appcode/widgets/ErrorsPanel.qml
    appcode/widgets/ErrorsBox.qml
    appcode/widgets/ErrorsBoxMainScreen.qml
    appcode/widgets/ScreenLock.qml
)
target_include_directories(zeltamar_core PRIVATE
    ${PROJECT_SOURCE_DIR}/appcode
    ${PROJECT_SOURCE_DIR}/appcode/views
    ${PROJECT_SOURCE_DIR}/appcode/views/metronome
    ${PROJECT_SOURCE_DIR}/appcode/views/screens
    ${PROJECT_SOURCE_DIR}/appcode/widgets
)
