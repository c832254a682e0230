# Application shell and platform services.
target_sources(zeltamar_core PRIVATE
    entry.h entry.cpp
    appcode/const.h appcode/const.cpp
    appcode/utils/misc.h appcode/utils/misc.cpp
    appcode/utils/android_bridge.h appcode/utils/android_bridge.cpp
    appcode/utils/get_device_info.h appcode/utils/get_device_info.cpp
    appcode/utils/file_tools.h appcode/utils/file_tools.cpp
    appcode/utils/footswitch/footswitch_backend.h
)

# The compressed Base64 form is zlib's own stream.
find_package(ZLIB REQUIRED)
target_link_libraries(zeltamar_core PUBLIC ZLIB::ZLIB)
