# The local data store: record types, the SQLite file, and the query classes.
find_package(Qt6Keychain REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(ZELTAMAR_STORE_SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(ZELTAMAR_STORE_UUID REQUIRED IMPORTED_TARGET uuid)

target_sources(zeltamar_core PRIVATE
    appcode/models/models.h appcode/models/models.cpp
    appcode/models/token_vault.h appcode/models/token_vault.cpp
    appcode/queries/queries.h
    appcode/queries/base.h appcode/queries/base.cpp
    appcode/queries/song.h appcode/queries/song.cpp
    appcode/queries/playlist.h appcode/queries/playlist.cpp
    appcode/queries/user.h appcode/queries/user.cpp
)
target_link_libraries(zeltamar_core PUBLIC
    Qt6Keychain::Qt6Keychain nlohmann_json::nlohmann_json
    PkgConfig::ZELTAMAR_STORE_SODIUM PkgConfig::ZELTAMAR_STORE_UUID)

# Store timings on a large library; built on request only, never part of CTest.
qt_add_executable(bench_store EXCLUDE_FROM_ALL bench/store/bench_store.cpp)
set_target_properties(bench_store PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_link_libraries(bench_store PRIVATE zeltamar_core zeltamar_coreplugin)
