zeltamar_add_test(tst_resources res/tst_resources.cpp)
