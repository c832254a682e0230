zeltamar_add_test(tst_hub views/tst_hub.cpp)
