# Compile options shared by every target of the project.
add_library(sorvi_options INTERFACE)
target_include_directories(sorvi_options INTERFACE ${PROJECT_SOURCE_DIR})
# Carried to whatever links the runtime, so programs outside the tree need no flags of their own.
target_compile_features(sorvi_options INTERFACE cxx_std_20)
target_compile_options(sorvi_options INTERFACE
  -Wall -Wextra
  # Results are bit-exact only without fused multiply-add and on the x86-64 baseline.
  -ffp-contract=off
  # 16-byte compare-and-swap for tagged lock-free heads.
  $<$<STREQUAL:${CMAKE_SYSTEM_PROCESSOR},x86_64>:-mcx16>
)
# Log entries name source files relative to the repository, not by where the
# build machine keeps it (the compiler may see the path absolute or, through
# ccache's base folder, relative to the folder the build tool runs in, which is
# the top build folder also when this checkout is built as a subproject).
file(RELATIVE_PATH _source_from_build ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
string(REGEX REPLACE "/$" "" _source_from_build "${_source_from_build}")
target_compile_options(sorvi_options INTERFACE
  -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=
  $<$<BOOL:${_source_from_build}>:-fmacro-prefix-map=${_source_from_build}/=>
)
target_compile_definitions(sorvi_options INTERFACE
  $<$<BOOL:${SORVI_SYSTEM_NEW_DELETE}>:SORVI_SYSTEM_NEW_DELETE=1>
)
find_package(Threads REQUIRED)
target_link_libraries(sorvi_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

if(SORVI_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${SORVI_SANITIZE}")
  string(REPLACE ";" "," _sanitize_flag "${_sanitizers}")
  target_compile_options(sorvi_options INTERFACE -fsanitize=${_sanitize_flag} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(sorvi_options INTERFACE -fsanitize=${_sanitize_flag})
  target_compile_definitions(sorvi_options INTERFACE SORVI_SANITIZER_BUILD=1)
  if("thread" IN_LIST _sanitizers)
    target_compile_definitions(sorvi_options INTERFACE SORVI_TSAN=1)
  endif()
  if("address" IN_LIST _sanitizers)
    target_compile_definitions(sorvi_options INTERFACE SORVI_ASAN=1)
  endif()
endif()
