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
# Linking dominates a build of many test programs that each link the whole
# runtime: use the fastest linker installed (mold, else lld) unless one is
# named. SORVI_LINKER=default keeps the compiler's own (GNU ld).
set(SORVI_LINKER "" CACHE STRING "Linker: mold, lld, default; empty picks mold or lld when installed")
set(_sorvi_linker "${SORVI_LINKER}")
if(NOT _sorvi_linker)
  find_program(SORVI_MOLD_PROGRAM ld.mold)
  find_program(SORVI_LLD_PROGRAM ld.lld)
  if(SORVI_MOLD_PROGRAM)
    set(_sorvi_linker mold)
  elseif(SORVI_LLD_PROGRAM)
    set(_sorvi_linker lld)
  endif()
endif()
if(_sorvi_linker AND NOT _sorvi_linker STREQUAL "default")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=${_sorvi_linker} SORVI_HAS_LINKER_${_sorvi_linker})
  if(SORVI_HAS_LINKER_${_sorvi_linker})
    target_link_options(sorvi_options INTERFACE -fuse-ld=${_sorvi_linker})
  else()
    message(WARNING "The linker ${_sorvi_linker} does not work with ${CMAKE_CXX_COMPILER}; using the default one")
  endif()
endif()

# Full debug information stays in one .dwo file beside each object instead of
# being copied into every program that links the runtime: the links read a
# fraction of the bytes and the programs stay small; gdb finds the .dwo files.
# Sanitizer builds keep their line tables in the objects, where the
# sanitizers' own symbolizer reads them.
option(SORVI_SPLIT_DWARF "Keep debug information in .dwo files (builds without sanitizers)" ON)
if(SORVI_SPLIT_DWARF AND NOT SORVI_SANITIZE)
  target_compile_options(sorvi_options INTERFACE -gsplit-dwarf)
endif()

find_package(Threads REQUIRED)
target_link_libraries(sorvi_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

if(SORVI_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${SORVI_SANITIZE}")
  string(REPLACE ";" "," _sanitize_flag "${_sanitizers}")
  target_compile_options(sorvi_options INTERFACE -fsanitize=${_sanitize_flag} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  # A sanitizer's report needs functions, files and lines, which line tables
  # give at a fraction of the size and link time of full debug information.
  set(SORVI_SANITIZE_DEBUG_INFO "-g1" CACHE STRING "Debug information of sanitizer builds (-g for full)")
  target_compile_options(sorvi_options INTERFACE ${SORVI_SANITIZE_DEBUG_INFO})
  target_link_options(sorvi_options INTERFACE -fsanitize=${_sanitize_flag})
  target_compile_definitions(sorvi_options INTERFACE SORVI_SANITIZER_BUILD=1)
  if("thread" IN_LIST _sanitizers)
    target_compile_definitions(sorvi_options INTERFACE SORVI_TSAN=1)
  endif()
  if("address" IN_LIST _sanitizers)
    target_compile_definitions(sorvi_options INTERFACE SORVI_ASAN=1)
  endif()
endif()
