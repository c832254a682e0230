zeltamar_add_test(tst_entry entry/tst_entry.cpp)
