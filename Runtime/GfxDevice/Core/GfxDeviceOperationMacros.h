#pragma once
// Preprocessor helpers that turn the (Type, name) pairs of a GfxDevice
// operation into a parameter list, an argument list or a type list. They
// serve up to 16 parameters.
#define GFX_PP_CAT(a, b) GFX_PP_CAT_I(a, b)
#define GFX_PP_CAT_I(a, b) a##b
// Number of macro arguments, 0 to 32.
#define GFX_PP_NARG(...)                                                                                               \
    GFX_PP_NARG_I(0 __VA_OPT__(, ) __VA_ARGS__, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,    \
                  15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define GFX_PP_NARG_I(_0, _1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20,   \
                      _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, n, ...)                              \
    n

// GFX_PARAMS(Type1, name1, ...)
#define GFX_PARAMS(...) GFX_PP_CAT(GFX_PARAMS_, GFX_PP_NARG(__VA_ARGS__))(__VA_ARGS__)
#define GFX_PARAMS_0()
#define GFX_PARAMS_2(t, n) t n
#define GFX_PARAMS_4(t, n, ...) t n, GFX_PARAMS_2(__VA_ARGS__)
#define GFX_PARAMS_6(t, n, ...) t n, GFX_PARAMS_4(__VA_ARGS__)
#define GFX_PARAMS_8(t, n, ...) t n, GFX_PARAMS_6(__VA_ARGS__)
#define GFX_PARAMS_10(t, n, ...) t n, GFX_PARAMS_8(__VA_ARGS__)
#define GFX_PARAMS_12(t, n, ...) t n, GFX_PARAMS_10(__VA_ARGS__)
#define GFX_PARAMS_14(t, n, ...) t n, GFX_PARAMS_12(__VA_ARGS__)
#define GFX_PARAMS_16(t, n, ...) t n, GFX_PARAMS_14(__VA_ARGS__)
#define GFX_PARAMS_18(t, n, ...) t n, GFX_PARAMS_16(__VA_ARGS__)
#define GFX_PARAMS_20(t, n, ...) t n, GFX_PARAMS_18(__VA_ARGS__)
#define GFX_PARAMS_22(t, n, ...) t n, GFX_PARAMS_20(__VA_ARGS__)
#define GFX_PARAMS_24(t, n, ...) t n, GFX_PARAMS_22(__VA_ARGS__)
#define GFX_PARAMS_26(t, n, ...) t n, GFX_PARAMS_24(__VA_ARGS__)
#define GFX_PARAMS_28(t, n, ...) t n, GFX_PARAMS_26(__VA_ARGS__)
#define GFX_PARAMS_30(t, n, ...) t n, GFX_PARAMS_28(__VA_ARGS__)
#define GFX_PARAMS_32(t, n, ...) t n, GFX_PARAMS_30(__VA_ARGS__)

// GFX_ARGS(Type1, name1, ...)
#define GFX_ARGS(...) GFX_PP_CAT(GFX_ARGS_, GFX_PP_NARG(__VA_ARGS__))(__VA_ARGS__)
#define GFX_ARGS_0()
#define GFX_ARGS_2(t, n) n
#define GFX_ARGS_4(t, n, ...) n, GFX_ARGS_2(__VA_ARGS__)
#define GFX_ARGS_6(t, n, ...) n, GFX_ARGS_4(__VA_ARGS__)
#define GFX_ARGS_8(t, n, ...) n, GFX_ARGS_6(__VA_ARGS__)
#define GFX_ARGS_10(t, n, ...) n, GFX_ARGS_8(__VA_ARGS__)
#define GFX_ARGS_12(t, n, ...) n, GFX_ARGS_10(__VA_ARGS__)
#define GFX_ARGS_14(t, n, ...) n, GFX_ARGS_12(__VA_ARGS__)
#define GFX_ARGS_16(t, n, ...) n, GFX_ARGS_14(__VA_ARGS__)
#define GFX_ARGS_18(t, n, ...) n, GFX_ARGS_16(__VA_ARGS__)
#define GFX_ARGS_20(t, n, ...) n, GFX_ARGS_18(__VA_ARGS__)
#define GFX_ARGS_22(t, n, ...) n, GFX_ARGS_20(__VA_ARGS__)
#define GFX_ARGS_24(t, n, ...) n, GFX_ARGS_22(__VA_ARGS__)
#define GFX_ARGS_26(t, n, ...) n, GFX_ARGS_24(__VA_ARGS__)
#define GFX_ARGS_28(t, n, ...) n, GFX_ARGS_26(__VA_ARGS__)
#define GFX_ARGS_30(t, n, ...) n, GFX_ARGS_28(__VA_ARGS__)
#define GFX_ARGS_32(t, n, ...) n, GFX_ARGS_30(__VA_ARGS__)

// GFX_TYPES(Type1, name1, ...)
#define GFX_TYPES(...) GFX_PP_CAT(GFX_TYPES_, GFX_PP_NARG(__VA_ARGS__))(__VA_ARGS__)
#define GFX_TYPES_0()
#define GFX_TYPES_2(t, n) t
#define GFX_TYPES_4(t, n, ...) t, GFX_TYPES_2(__VA_ARGS__)
#define GFX_TYPES_6(t, n, ...) t, GFX_TYPES_4(__VA_ARGS__)
#define GFX_TYPES_8(t, n, ...) t, GFX_TYPES_6(__VA_ARGS__)
#define GFX_TYPES_10(t, n, ...) t, GFX_TYPES_8(__VA_ARGS__)
#define GFX_TYPES_12(t, n, ...) t, GFX_TYPES_10(__VA_ARGS__)
#define GFX_TYPES_14(t, n, ...) t, GFX_TYPES_12(__VA_ARGS__)
#define GFX_TYPES_16(t, n, ...) t, GFX_TYPES_14(__VA_ARGS__)
#define GFX_TYPES_18(t, n, ...) t, GFX_TYPES_16(__VA_ARGS__)
#define GFX_TYPES_20(t, n, ...) t, GFX_TYPES_18(__VA_ARGS__)
#define GFX_TYPES_22(t, n, ...) t, GFX_TYPES_20(__VA_ARGS__)
#define GFX_TYPES_24(t, n, ...) t, GFX_TYPES_22(__VA_ARGS__)
#define GFX_TYPES_26(t, n, ...) t, GFX_TYPES_24(__VA_ARGS__)
#define GFX_TYPES_28(t, n, ...) t, GFX_TYPES_26(__VA_ARGS__)
#define GFX_TYPES_30(t, n, ...) t, GFX_TYPES_28(__VA_ARGS__)
#define GFX_TYPES_32(t, n, ...) t, GFX_TYPES_30(__VA_ARGS__)

// An operation declared as an override.
#define GFX_OVERRIDE(Ret, Name, ...) Ret Name(GFX_PARAMS(__VA_ARGS__)) override;

// A device's own list of operations (a .def in its folder) marks what the
// device class does, one #define per operation named <PREFIX>_<Operation>:
//   GFX_OWN      the class declares the override; its body is in the device's sources
//   GFX_NOTHING  the class deliberately does nothing: an explicit empty override
//                whose result is value-initialised (0, false, null)
//   GFX_BASE     the class keeps what the class it derives from does, on purpose
// Every operation is marked: an operation added to GfxDeviceOperations.def
// fails the build of every device until its list says what it does. Inside
// the class, with GFX_OP defined as
//   GFX_DEVICE_OPERATION(PREFIX_##Name, Ret, Name __VA_OPT__(, ) __VA_ARGS__)
// the operation list expands into the marked declarations.
#define GFX_OWN ~, OWN
#define GFX_NOTHING ~, NOTHING
#define GFX_BASE ~, BASE
#define GFX_DEVICE_OPERATION(mark, Ret, Name, ...)                                                                     \
    GFX_PP_CAT(GFX_DEVICE_OPERATION_, GFX_DEVICE_MARK(mark))(Ret, Name __VA_OPT__(, ) __VA_ARGS__)
// The second element of a mark; UNMARKED for a name without one.
#define GFX_DEVICE_MARK(...) GFX_DEVICE_MARK_I(__VA_ARGS__, UNMARKED, ~)
#define GFX_DEVICE_MARK_I(...) GFX_DEVICE_MARK_II(__VA_ARGS__)
#define GFX_DEVICE_MARK_II(first, second, ...) second
#define GFX_DEVICE_OPERATION_BASE(Ret, Name, ...)
#define GFX_DEVICE_OPERATION_UNMARKED(Ret, Name, ...)                                                                  \
    static_assert(false, "the device's operation list does not mark " #Name                                           \
                         ": GFX_OWN, GFX_NOTHING or GFX_BASE");
#define GFX_DEVICE_OPERATION_OWN(Ret, Name, ...) GFX_OVERRIDE(Ret, Name __VA_OPT__(, ) __VA_ARGS__)
#define GFX_DEVICE_OPERATION_NOTHING(Ret, Name, ...)                                                                   \
    Ret Name(GFX_TYPES(__VA_ARGS__)) override                                                                          \
    {                                                                                                                  \
        return GfxNoopResult<Ret>();                                                                                   \
    }
