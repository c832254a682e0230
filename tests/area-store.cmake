zeltamar_add_test(tst_store
    queries/tst_store.h queries/store_testing.h
    queries/tst_store.cpp queries/tst_schema.cpp queries/tst_account.cpp queries/tst_library.cpp)
