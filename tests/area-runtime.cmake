zeltamar_add_test(tst_hub views/tst_hub.cpp)
zeltamar_add_test(tst_shell_view views/tst_shell_view.cpp)
zeltamar_add_test(tst_runtime_services helpers/tst_runtime_services.cpp)
zeltamar_add_test(tst_prompt_box widgets/tst_prompt_box.cpp)
