zeltamar_add_test(tst_entry entry/tst_entry.cpp)
zeltamar_add_test(tst_main_app main_app/tst_main_app.cpp)
zeltamar_add_test(tst_program main_app/tst_program.cpp)
add_dependencies(tst_program zeltamar)  # it runs the program itself
zeltamar_add_test(tst_const appcode/tst_const.cpp)
zeltamar_add_test(tst_misc appcode/utils/tst_misc.cpp)
zeltamar_add_test(tst_get_device_info appcode/utils/tst_get_device_info.cpp)
zeltamar_add_test(tst_file_tools appcode/utils/tst_file_tools.cpp)
