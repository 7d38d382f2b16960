# sorvi_area(NAME [USES areas...] [LINK libs...] [TEST_LINK libs...])
# Declares the OBJECT library of one area folder from every .cpp/.c below it
# (Tests/ folders excluded) and, when the folder has Tests/ sources, one
# GoogleTest executable "<NAME>Tests" for the whole area.
# USES names the lower areas whose headers this area includes;
# scripts/check-layering holds the includes to that list.
# A Tests/ folder that holds TestMain.cpp provides its own main().
# SUB_AREAS names the area's folders that are sub-areas, lowest first (paths
# relative to the area folder); each one's CMakeLists.txt declares
# sorvi_sub_area(). Each sub-area is an OBJECT library of its own,
# Sorvi<Area>_<SubArea>, made of the sources below its folder that no inner
# sub-area holds; the area's root folder keeps the rest in Sorvi<Area>. The
# order of their includes is held by scripts/check-layering, of their symbols
# by scripts/check-links over the objects (the layers file the build writes,
# generated/SorviLinkLayers.txt).
set(SORVI_PENDING_TEST_AREAS "" CACHE INTERNAL "")
# A hung test fails after this many seconds instead of at CI's limit.
set(SORVI_TEST_TIMEOUT 300 CACHE STRING "Per-test timeout in seconds")

function(sorvi_area name)
  cmake_parse_arguments(ARG "" "FOLDER" "USES;LINK;TEST_LINK;SUB_AREAS" ${ARGN})
  # FOLDER: where the sources are, when not beside the calling CMakeLists.txt.
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  # Areas are declared in dependency order, so every used area is declared already.
  get_property(_declared GLOBAL PROPERTY SORVI_DECLARED_AREAS)
  foreach(used IN LISTS ARG_USES)
    if(NOT used IN_LIST _declared)
      message(FATAL_ERROR "Area ${name} uses ${used}, which is not a lower area")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY SORVI_DECLARED_AREAS ${name})
  file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR} ${ARG_FOLDER})
  set_property(GLOBAL PROPERTY SORVI_AREA_FOLDER_${name} ${_folder})
  set(_SORVI_SUB_AREA_OF ${name})
  foreach(sub IN LISTS ARG_SUB_AREAS)
    if(NOT EXISTS ${ARG_FOLDER}/${sub}/CMakeLists.txt)
      message(FATAL_ERROR "Sub-area ${sub} of ${name} has no CMakeLists.txt declaring sorvi_sub_area()")
    endif()
    include(${ARG_FOLDER}/${sub}/CMakeLists.txt)
  endforeach()
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${ARG_FOLDER}/*.cpp ${ARG_FOLDER}/*.c)
  # A sub-folder that is an area of its own (listed in SORVI_AREAS) keeps its sources.
  file(RELATIVE_PATH _here ${PROJECT_SOURCE_DIR} ${ARG_FOLDER})
  foreach(other IN LISTS SORVI_AREAS)
    if(other MATCHES "^${_here}/")
      list(FILTER _all EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${other}/")
    endif()
  endforeach()
  set(_sources "")
  set(_tests "")
  foreach(f IN LISTS _all)
    if(f MATCHES "/Tests/")
      list(APPEND _tests ${f})
    else()
      list(APPEND _sources ${f})
    endif()
  endforeach()
  # Each source belongs to the innermost sub-area folder that holds it, else
  # to the root.
  get_property(_sub_names GLOBAL PROPERTY SORVI_SUB_AREAS_${name})
  get_property(_sub_folders GLOBAL PROPERTY SORVI_SUB_AREA_FOLDERS_${name})
  set(_root_sources "")
  foreach(sub IN LISTS _sub_names)
    set(_of_${sub} "")
  endforeach()
  foreach(f IN LISTS _sources)
    set(_owner "")
    set(_owner_length 0)
    foreach(sub folder IN ZIP_LISTS _sub_names _sub_folders)
      string(LENGTH "${folder}" _length)
      if(f MATCHES "^${folder}/" AND _length GREATER _owner_length)
        set(_owner ${sub})
        set(_owner_length ${_length})
      endif()
    endforeach()
    if(_owner)
      list(APPEND _of_${_owner} ${f})
    else()
      list(APPEND _root_sources ${f})
    endif()
  endforeach()
  set(_made FALSE)
  foreach(sub folder IN ZIP_LISTS _sub_names _sub_folders)
    if(_of_${sub})
      sorvi_add_layer_library(Sorvi${name}_${sub} ${name} ${sub} "${_of_${sub}}" "${ARG_LINK}")
      set(_made TRUE)
    endif()
  endforeach()
  if(NOT _root_sources AND NOT _made)
    # An area folder that holds no sources yet contributes nothing.
    return()
  endif()
  set(target Sorvi${name})
  if(_root_sources)
    sorvi_add_layer_library(${target} ${name} "" "${_root_sources}" "${ARG_LINK}")
  else()
    # The area's name stays a target, for what its CMakeLists.txt sets on it.
    add_library(${target} INTERFACE)
  endif()
  if(ARG_LINK)
    set_property(GLOBAL APPEND PROPERTY SORVI_RUNTIME_LINK ${ARG_LINK})
  endif()
  if(SORVI_BUILD_TESTS AND _tests)
    if(SORVI_TEST_AREAS AND NOT name IN_LIST SORVI_TEST_AREAS)
      return()
    endif()
    set_property(GLOBAL APPEND PROPERTY SORVI_TEST_AREA_NAMES ${name})
    set_property(GLOBAL PROPERTY SORVI_TESTS_${name} "${_tests}")
    set_property(GLOBAL PROPERTY SORVI_TEST_LINK_${name} "${ARG_TEST_LINK}")
  endif()
endfunction()

# sorvi_sub_area(NAME [USES sub-areas...] [AREAS areas...] [CAPS_LIST file]
#                [NO_VPTR_CHECK])
# Declares a sub-area of the area whose SUB_AREAS list includes this folder:
# USES names the lower sub-areas of the same area whose headers it includes;
# AREAS, when given, narrows the other areas its files may include to these
# (each one among the area's USES).
# CAPS_LIST names the sub-area's capability list (a file beside it), which the
# area reads back from SORVI_CAPS_LISTS_<area> once its sub-areas are in.
# NO_VPTR_CHECK turns the undefined-behaviour sanitizer's vptr check off for
# the sub-area's sources and its tests: code that calls C objects behind C++
# declarations (vkd3d's) has no dynamic type the check could see.
function(sorvi_sub_area name)
  set(_area_uses ${ARG_USES})
  cmake_parse_arguments(ARG "NO_VPTR_CHECK" "CAPS_LIST" "USES;AREAS" ${ARGN})
  if(ARG_CAPS_LIST)
    set_property(GLOBAL APPEND PROPERTY SORVI_CAPS_LISTS_${_SORVI_SUB_AREA_OF} ${CMAKE_CURRENT_LIST_DIR}/${ARG_CAPS_LIST})
  endif()
  if(ARG_NO_VPTR_CHECK AND SORVI_SANITIZE MATCHES "undefined")
    # The area's library is made in the area's folder, the test programs in
    # the top folder: the property is set in both.
    file(GLOB_RECURSE _unchecked CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
    set_source_files_properties(${_unchecked} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}
                                PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
  endif()
  foreach(area IN LISTS ARG_AREAS)
    if(NOT area IN_LIST _area_uses)
      message(FATAL_ERROR "Sub-area ${name} of ${_SORVI_SUB_AREA_OF} names ${area} in AREAS, which the area does not use")
    endif()
  endforeach()
  if(NOT _SORVI_SUB_AREA_OF)
    message(FATAL_ERROR "Sub-area ${name} is not listed in an area's SUB_AREAS")
  endif()
  get_property(_declared GLOBAL PROPERTY SORVI_SUB_AREAS_${_SORVI_SUB_AREA_OF})
  if(name IN_LIST _declared)
    message(FATAL_ERROR "Area ${_SORVI_SUB_AREA_OF} has two sub-areas named ${name}")
  endif()
  foreach(used IN LISTS ARG_USES)
    if(NOT used IN_LIST _declared)
      message(FATAL_ERROR "Sub-area ${name} of ${_SORVI_SUB_AREA_OF} uses ${used}, which is not a lower sub-area")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY SORVI_SUB_AREAS_${_SORVI_SUB_AREA_OF} ${name})
  set_property(GLOBAL APPEND PROPERTY SORVI_SUB_AREA_FOLDERS_${_SORVI_SUB_AREA_OF} ${CMAKE_CURRENT_LIST_DIR})
endfunction()

# sorvi_add_layer_library(TARGET AREA SUB_AREA SOURCES LINK)
# One OBJECT library of the runtime: an area's root (SUB_AREA empty) or one
# of its sub-areas. Its objects go into SorviRuntime, and its place in the
# layer order into the layers file of the link check.
function(sorvi_add_layer_library target area sub sources link)
  add_library(${target} OBJECT ${sources})
  target_link_libraries(${target} PUBLIC sorvi_options sorvi_third_party ${link})
  set_property(GLOBAL APPEND PROPERTY SORVI_AREA_TARGETS ${target})
  if(sub)
    set(_layer "${area}/${sub}")
  else()
    set(_layer "${area}")
  endif()
  set_property(GLOBAL APPEND PROPERTY SORVI_LINK_LAYERS "${_layer}=${target}")
endfunction()

# sorvi_module(NAME [LINK libs...] [TEST_LINK libs...])
# Declares the script-binding module folder modules/NAME like an area named
# NAME + "Module": the OBJECT library Sorvi<NAME>Module in SorviRuntime, its
# registration function Register<NAME>ModuleArea(level) in the registry list
# after every area, and the test program <NAME>ModuleTests when it has Tests/
# sources. A module stands above every area and may use them all.
function(sorvi_module name)
  get_property(_areas GLOBAL PROPERTY SORVI_DECLARED_AREAS)
  sorvi_area(${name}Module FOLDER ${CMAKE_CURRENT_SOURCE_DIR}/${name} USES ${_areas} ${ARGN})
endfunction()

# A build that runs only some suites (the thread-sanitizer build runs the
# concurrency suites) builds only the test programs that hold one of them:
# those with a test source whose text matches SORVI_TEST_SOURCE_FILTER. Such a
# program is built whole, since its sources lean on each other (environments,
# fixtures, helper roles).
set(SORVI_TEST_SOURCE_FILTER "" CACHE STRING
  "Regular expression: build only the test programs with a source whose text matches it (empty: all)")

# sorvi_filter_test_sources(VAR): empties VAR, a test program's sources, when
# SORVI_TEST_SOURCE_FILTER is set and none of them matches it.
function(sorvi_filter_test_sources var)
  if(NOT SORVI_TEST_SOURCE_FILTER)
    return()
  endif()
  foreach(f IN LISTS ${var})
    # The choice follows the text: a changed source configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
  endforeach()
  foreach(f IN LISTS ${var})
    file(READ ${f} _text)
    if(_text MATCHES "${SORVI_TEST_SOURCE_FILTER}")
      return()
    endif()
  endforeach()
  set(${var} "" PARENT_SCOPE)
endfunction()

function(sorvi_add_pending_tests)
  get_property(_runtime_link GLOBAL PROPERTY SORVI_RUNTIME_LINK)
  if(_runtime_link)
    target_link_libraries(SorviRuntime PUBLIC ${_runtime_link})
    if(TARGET SorviRuntimeShared)
      target_link_libraries(SorviRuntimeShared PUBLIC ${_runtime_link})
    endif()
  endif()
  get_property(_names GLOBAL PROPERTY SORVI_TEST_AREA_NAMES)
  foreach(name IN LISTS _names)
    get_property(_tests GLOBAL PROPERTY SORVI_TESTS_${name})
    sorvi_filter_test_sources(_tests)
    if(NOT _tests)
      continue()
    endif()
    get_property(_extra GLOBAL PROPERTY SORVI_TEST_LINK_${name})
    set(exe ${name}Tests)
    add_executable(${exe} ${_tests})
    set(_main SorviTestMain)
    foreach(f IN LISTS _tests)
      if(f MATCHES "/TestMain\\.cpp$")
        set(_main SorviTestEnvironment)
      endif()
    endforeach()
    set(_tools "")
    if(TARGET SorviTools)
      set(_tools SorviTools)
    endif()
    sorvi_link_runtime(${exe})
    target_link_libraries(${exe} PRIVATE ${_tools} GTest::gmock ${_main} ${_extra})
    sorvi_precompile_test_headers(${exe})
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${name} TIMEOUT ${SORVI_TEST_TIMEOUT}
      ENVIRONMENT SORVI_SHADER_CACHE=${CMAKE_BINARY_DIR}/shader-cache)
  endforeach()
endfunction()

# sorvi_precompile_test_headers(TARGET)
# Nearly every test source parses GoogleTest and the same standard headers
# first: a test program compiles them once (SORVI_PRECOMPILE_HEADERS).
# GCC 12 reports the standard library's string copies as out of bounds
# (-Warray-bounds, a false positive it keeps quiet about in system headers
# parsed the usual way) in these test sources when the headers come
# precompiled: they parse their headers themselves.
set(SORVI_TEST_SOURCES_WITHOUT_PRECOMPILED_HEADERS
  Runtime/Foundation/Logging/Tests/CallStackTests.cpp
  Runtime/GfxDevice/opengles/Tests/GLTestProcess.cpp
  Runtime/Mono/Tests/AssemblyImageValidatorTests.cpp
  Runtime/Mono/Tests/MonoLoaderTests.cpp
  Runtime/Mono/Tests/MonoTestSupport.cpp
  Runtime/Persistence/Serialize/Tests/BlockCacheTests.cpp)

function(sorvi_precompile_test_headers target)
  if(SORVI_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <cmath> <cstring> <string> <thread> <vector>)
    get_target_property(_sources ${target} SOURCES)
    foreach(f IN LISTS SORVI_TEST_SOURCES_WITHOUT_PRECOMPILED_HEADERS)
      if("${PROJECT_SOURCE_DIR}/${f}" IN_LIST _sources)
        set_source_files_properties(${PROJECT_SOURCE_DIR}/${f} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endif()
endfunction()

# sorvi_link_runtime(TARGET)
# Links a program against the runtime whole: classes, modules and start-up
# rows register themselves from static initialisers, which a plain static link
# would drop with every object file nothing refers to. Test programs, tools
# and benchmarks get the shared build where there is one (Sorvi::Runtime),
# the player always the static library. The C++20 requirement and the
# runtime's compile options come with it.
function(sorvi_link_runtime target)
  target_link_libraries(${target} PRIVATE Sorvi::Runtime)
endfunction()
function(sorvi_link_static_runtime target)
  target_link_libraries(${target} PRIVATE Sorvi::StaticRuntime)
endfunction()
