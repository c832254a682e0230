# The click sound reader is Qt-free: its test builds it alone, with Qt Test as the harness.
add_executable(tst_wav_reader appcode/utils/tst_wav_reader.cpp ${PROJECT_SOURCE_DIR}/appcode/utils/wav_reader.cpp)
set_target_properties(tst_wav_reader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_include_directories(tst_wav_reader PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(tst_wav_reader PRIVATE Qt6::Test)
add_test(NAME tst_wav_reader COMMAND tst_wav_reader -nocrashhandler WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
