# The engine tests listen to their JACK server through a client of their own.
if(NOT TARGET PkgConfig::ZELTAMAR_TEST_JACK)
    pkg_check_modules(ZELTAMAR_TEST_JACK REQUIRED IMPORTED_TARGET jack)
endif()
zeltamar_add_test(tst_legacy_clicker utils/clickers/tst_legacy_clicker.cpp utils/clickers/clicker_test_support.h)
zeltamar_add_test(tst_clicker_wrapper utils/clickers/tst_clicker_wrapper.cpp utils/clickers/clicker_test_support.h)
zeltamar_add_test(tst_clicker_pa utils/clickers/tst_clicker_pa.cpp utils/clickers/clicker_test_support.h
    support/jack_server.h support/test_server.h)
target_link_libraries(tst_clicker_pa PRIVATE PkgConfig::ZELTAMAR_TEST_JACK)
set_tests_properties(tst_clicker_pa PROPERTIES TIMEOUT 60 RESOURCE_LOCK jack)
# The fallback engine's sounds through Qt Multimedia into a PulseAudio null sink of the test's own.
zeltamar_add_test(tst_sound_player utils/clickers/tst_sound_player.cpp utils/clickers/clicker_test_support.h
    support/test_server.h)
set_tests_properties(tst_sound_player PROPERTIES TIMEOUT 60)
zeltamar_add_test(tst_flashing_dots widgets/tst_flashing_dots.cpp utils/clickers/clicker_test_support.h)
target_include_directories(tst_flashing_dots PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
