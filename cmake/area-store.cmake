# The local data store: record types, the SQLite file, and the query classes.
find_package(Qt6Keychain REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(ZELTAMAR_STORE_SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(ZELTAMAR_STORE_UUID REQUIRED IMPORTED_TARGET uuid)

target_sources(zeltamar_core PRIVATE
    appcode/models/models.h appcode/models/models.cpp
    appcode/models/store_const.h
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
