#pragma once
// How a device answers the capabilities of GraphicsCaps.def. Its list, a .def
// in its folder, marks every capability with one #define named
// <PREFIX>_<capability>:
//   CAPS_SET      the device's start-up writes the capability
//   CAPS_DEFAULT  the device keeps the record's default on purpose
// Where the device fills the record, its sources include the list and check
// it against GraphicsCaps.def:
//   #define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWERED(GFX_VK_CAPS_##name, name)
//   #include "Runtime/GfxDevice/Types/GraphicsCaps.def"
// so a capability added to GraphicsCaps.def fails the build of every device
// until its list answers it; a mark for a capability GraphicsCaps.def does not
// have fails the build's configuration (cmake/SorviCapsMarks.cmake).
#define CAPS_SET ~, SET
#define CAPS_DEFAULT ~, DEFAULT

#define GRAPHICS_CAPS_CAT(a, b) GRAPHICS_CAPS_CAT_I(a, b)
#define GRAPHICS_CAPS_CAT_I(a, b) a##b
// The second element of a mark; UNANSWERED for a name without one.
#define GRAPHICS_CAPS_MARK(...) GRAPHICS_CAPS_MARK_I(__VA_ARGS__, UNANSWERED, ~)
#define GRAPHICS_CAPS_MARK_I(...) GRAPHICS_CAPS_MARK_II(__VA_ARGS__)
#define GRAPHICS_CAPS_MARK_II(first, second, ...) second

// Nothing for an answered capability; an unanswered one fails to compile.
#define GRAPHICS_CAPS_ANSWERED(mark, name) GRAPHICS_CAPS_CAT(GRAPHICS_CAPS_ANSWERED_, GRAPHICS_CAPS_MARK(mark))(name)
#define GRAPHICS_CAPS_ANSWERED_SET(name)
#define GRAPHICS_CAPS_ANSWERED_DEFAULT(name)
#define GRAPHICS_CAPS_ANSWERED_UNANSWERED(name)                                                                        \
    static_assert(false, "the device's capability list does not answer " #name ": CAPS_SET or CAPS_DEFAULT");

// true for a capability marked CAPS_SET, false for one marked CAPS_DEFAULT.
#define GRAPHICS_CAPS_IS_SET(mark) GRAPHICS_CAPS_CAT(GRAPHICS_CAPS_IS_SET_, GRAPHICS_CAPS_MARK(mark))
#define GRAPHICS_CAPS_IS_SET_SET true
#define GRAPHICS_CAPS_IS_SET_DEFAULT false
