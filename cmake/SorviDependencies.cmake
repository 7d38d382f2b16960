# Third-party libraries from the Debian packages that scripts/setup-deps installs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(IMATH REQUIRED IMPORTED_TARGET Imath)

# The LZMA SDK ships as sources: its decoder is compiled into the runtime.
add_library(sorvi_lzma_dec OBJECT /usr/include/lzma/LzmaDec.c)
target_include_directories(sorvi_lzma_dec SYSTEM PUBLIC /usr/include/lzma)
target_compile_options(sorvi_lzma_dec PRIVATE -w)
set_target_properties(sorvi_lzma_dec PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(sorvi_third_party INTERFACE)
target_link_libraries(sorvi_third_party INTERFACE PkgConfig::LZ4 PkgConfig::XXHASH PkgConfig::IMATH)
target_include_directories(sorvi_third_party SYSTEM INTERFACE /usr/include/lzma)
set_property(GLOBAL APPEND PROPERTY SORVI_AREA_TARGETS sorvi_lzma_dec)

# The LZMA SDK encoder, for our own test-data writer only (never linked into the player).
add_library(sorvi_lzma_enc STATIC /usr/include/lzma/LzmaEnc.c /usr/include/lzma/LzFind.c)
target_include_directories(sorvi_lzma_enc SYSTEM PUBLIC /usr/include/lzma)
target_compile_definitions(sorvi_lzma_enc PUBLIC _7ZIP_ST)
target_compile_options(sorvi_lzma_enc PRIVATE -w)

# libcurl (OpenSSL flavour) for the web downloads, and OpenSSL for its thread locks.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
target_link_libraries(sorvi_third_party INTERFACE PkgConfig::CURL PkgConfig::OPENSSL)

# zlib for the web downloads' own decoding of gzip and deflate bodies.
pkg_check_modules(ZLIB_PC REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(sorvi_third_party INTERFACE PkgConfig::ZLIB_PC)
