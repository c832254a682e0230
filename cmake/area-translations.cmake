# Translations: the switcher, the .mo reader, the message-key table, the compiled catalogues
# beside the program and the developers' catalogue tool.
target_sources(zeltamar_core PRIVATE
    kivy_translate/language_code.h
    kivy_translate/mo_catalogue.h kivy_translate/mo_catalogue.cpp
    kivy_translate/kvtranslate.h kivy_translate/kvtranslate.cpp
    translations/translations.h translations/translations.cpp
)

# The catalogues are compiled into the build tree's locale/, in the lower-case folders the
# lookup derives from the language codes.
find_program(ZELTAMAR_MSGFMT msgfmt REQUIRED)
set(ZELTAMAR_LANGUAGES en pl de)
set(ZELTAMAR_MO_FILES)
foreach(language IN LISTS ZELTAMAR_LANGUAGES)
    set(po ${PROJECT_SOURCE_DIR}/locale/${language}/LC_MESSAGES/kivyapp.po)
    set(mo ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES/kivyapp.mo)
    add_custom_command(OUTPUT ${mo}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES
        COMMAND ${ZELTAMAR_MSGFMT} -c -o ${mo} -- ${po}
        DEPENDS ${po}
        COMMENT "Compiling the ${language} catalogue"
        VERBATIM)
    list(APPEND ZELTAMAR_MO_FILES ${mo})
endforeach()
add_custom_target(zeltamar_locale ALL DEPENDS ${ZELTAMAR_MO_FILES})
add_dependencies(zeltamar_core zeltamar_locale)

# The catalogue tool: a developers' program of its own, never started by zeltamar.
qt_add_executable(kivy_translate
    kivy_translate/tools/kivy_translate.h kivy_translate/tools/kivy_translate.cpp
    kivy_translate/tools/qml_texts.h kivy_translate/tools/qml_texts.cpp
    kivy_translate/tools/main.cpp)
target_include_directories(kivy_translate PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(kivy_translate PRIVATE Qt6::Core)
set_target_properties(kivy_translate PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
