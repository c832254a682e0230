# The click engine's tests link the Qt-free engine library (or load the built module) with Qt Test
# as the harness only.

# The engine tests listen to their JACK server through a client of their own.
if(NOT TARGET PkgConfig::ZELTAMAR_TEST_JACK)
    pkg_check_modules(ZELTAMAR_TEST_JACK REQUIRED IMPORTED_TARGET jack)
endif()

add_executable(tst_zeltoclicker_base native/zeltoclicker_pa/tst_zeltoclicker_base.cpp)
set_target_properties(tst_zeltoclicker_base PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(tst_zeltoclicker_base PRIVATE zeltoclicker_engine Qt6::Test)
add_test(NAME tst_zeltoclicker_base COMMAND tst_zeltoclicker_base -nocrashhandler WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# The real module, through its exported table, on JACK's dummy back-end, heard by a JACK client of the
# test's own. The executable exports its allocation and lock hooks so that the module's audio thread
# is counted through them.
add_executable(tst_zeltoclicker_pa native/zeltoclicker_pa/tst_zeltoclicker_pa.cpp)
set_target_properties(tst_zeltoclicker_pa PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    ENABLE_EXPORTS ON)
target_include_directories(tst_zeltoclicker_pa PRIVATE ${PROJECT_SOURCE_DIR}/native/zeltoclicker_pa ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(tst_zeltoclicker_pa PRIVATE ZELTOCLICKER_PA_MODULE="$<TARGET_FILE:zeltoclicker_pa>")
target_link_libraries(tst_zeltoclicker_pa PRIVATE Qt6::Test PkgConfig::ZELTAMAR_TEST_JACK ${CMAKE_DL_LIBS})
add_dependencies(tst_zeltoclicker_pa zeltoclicker_pa)
add_test(NAME tst_zeltoclicker_pa COMMAND tst_zeltoclicker_pa -nocrashhandler WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(tst_zeltoclicker_pa PROPERTIES TIMEOUT 120 RESOURCE_LOCK jack)
