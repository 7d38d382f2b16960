# Every mark of a device's capability list (CAPS_SET or CAPS_DEFAULT) names a
# capability of GraphicsCaps.def that a device answers: a mark for one the
# record does not have, or for one it derives, fails the configuration, naming
# the list and the capability. The other direction, a capability a list leaves
# unanswered, fails the device's compilation (GraphicsCapsAnswers.h).
#
# Included by Runtime/GfxDevice/CMakeLists.txt, which re-runs it whenever a
# list changes; run alone with
#   cmake -DCAPS_LIST=<GraphicsCaps.def> -DDEVICE_LISTS=<list;...> -P SorviCapsMarks.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
endif()

function(sorvi_check_caps_marks caps_list)
  file(STRINGS ${caps_list} _capabilities REGEX "^GRAPHICS_CAP\\(")
  set(_names)
  foreach(_line IN LISTS _capabilities)
    string(REGEX REPLACE "^GRAPHICS_CAP\\([^,]+, *([A-Za-z0-9_]+),.*" "\\1" _name "${_line}")
    list(APPEND _names ${_name})
  endforeach()
  set(_problems)
  foreach(_list IN LISTS ARGN)
    file(STRINGS ${_list} _marks REGEX "^#define GFX_[A-Z0-9]+_CAPS_")
    foreach(_mark IN LISTS _marks)
      string(REGEX REPLACE "^#define GFX_[A-Z0-9]+_CAPS_([A-Za-z0-9_]+).*" "\\1" _name "${_mark}")
      if(NOT _name IN_LIST _names)
        list(APPEND _problems "${_list}: marks ${_name}, which GraphicsCaps.def has no capability of a device for")
      endif()
    endforeach()
  endforeach()
  if(_problems)
    list(JOIN _problems "\n" _text)
    message(FATAL_ERROR "${_text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  sorvi_check_caps_marks(${CAPS_LIST} ${DEVICE_LISTS})
endif()
