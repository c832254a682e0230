# Application shell and platform services.
target_sources(zeltamar_core PRIVATE
    entry.h entry.cpp
    appcode/const.h
    appcode/utils/misc.h appcode/utils/misc.cpp
    appcode/utils/file_tools.h appcode/utils/file_tools.cpp
    appcode/utils/footswitch/footswitch_backend.h
)
