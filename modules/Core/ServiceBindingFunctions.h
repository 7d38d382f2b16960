/*
 * Declares the native functions behind a set of managed script classes, as free functions whose
 * prefix is the managed class name. Instance members of managed classes take the managed object as
 * their first argument, while static members start directly with their own arguments. Strings,
 * arrays and objects cross as scripting pointers, enum-like settings as int32_t, and vectors,
 * matrices and similar structs through pointers, const for inputs and non-const for storage the
 * callee fills or rewrites. The two records defined here are written or read across that boundary,
 * so their layout is as much a part of the contract as the signatures.
 */
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// The core bindings of the application, system, time, screen, debug,
// utility, input, curve and math classes, named in CoreBindings.def.

struct Resolution;
// Resolution and Touch are used here through pointers alone, so a forward declaration is enough
// and their headers stay out of this one. Code that reads or writes their fields has to include
// the full definitions.
struct Touch;

// The managed Random.State: the generator's four words.
struct RandomState
{
    // The order of the words matters as well as their values: a state read by
    // Random_INTERNAL_get_state and handed back to Random_INTERNAL_set_state continues the same
    // sequence only if both sides agree which word is which.
    uint32_t x, y, z, w;
};
// Four 4-byte words give 16 bytes with no padding. A fifth word would make 20 and stop the build,
// but swapping two words keeps the size at 16 and passes, so field order has to be kept in step
// with the managed struct by hand.
static_assert(sizeof(RandomState) == 16);

// The managed LocationInfo: five floats and a timestamp.
struct LocationRecord
{
    // The floats sit at offsets 0, 4, 8, 12 and 16 and end at byte 20.
    float latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy;
    // With an 8-byte aligned double, 4 bytes of padding follow the floats and this field lands at
    // offset 24, not 20. The managed struct must have the same gap.
    double timestamp;
};
// 20 bytes of floats, 4 of padding and 8 of double make 32. The check also fails on an ABI that
// aligns double to 4 bytes, where the size would be 28. It does not prove the order: with
// timestamp first the fields end at byte 28 and tail padding again gives 32.
static_assert(sizeof(LocationRecord) == 32);

// The log mode bits of a script log type (0x4000 included).
uint32_t ScriptLogModeBits(int32_t logType);

// SorviEngine.Random, PlayerPrefs, Ping, Hash128, LayerMask, SortingLayer, TextAsset, PropertyNameUtils
// and ColorUtility
void Ping_DestroyPing(ScriptingObjectPtr self);
ScriptingStringPtr Ping_get_ip(ScriptingObjectPtr self);
int32_t Ping_get_time(ScriptingObjectPtr self);
bool Ping_get_isDone(ScriptingObjectPtr self);
// Returns nothing, because the managed object already exists when this runs and arrives as self;
// the constructor sets up that object instead of producing a new one.
void Ping_ctor(ScriptingObjectPtr self, ScriptingStringPtr address);
// A 32-bit seed can select at most 2^32 starting points, while RandomState holds 128 bits. To
// resume a sequence from the middle, save and restore the state instead of the seed.
void Random_InitState(int32_t seed);
int32_t Random_get_seed();
void Random_INTERNAL_get_state(RandomState* state);
void Random_INTERNAL_set_state(const RandomState* state);
float Random_get_value();
float Random_Range(float min, float max);
int32_t Random_RandomRangeInt(int32_t min, int32_t max);
void Random_INTERNAL_get_onUnitSphere(Vector3f* value);
void Random_INTERNAL_get_insideUnitSphere(Vector3f* value);
void Random_GetRandomUnitCircle(Vector2f* value);
void Random_INTERNAL_get_rotation(Quaternionf* value);
void Random_INTERNAL_get_rotationUniform(Quaternionf* value);
// The setters return a bool so that the managed caller can react to a write that was not accepted;
// a void result would hide it.
bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value);
bool PlayerPrefs_TrySetFloat(ScriptingStringPtr key, float value);
bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value);
int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue);
float PlayerPrefs_GetFloat(ScriptingStringPtr key, float defaultValue);
ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue);
// The typed getters return a bare value, so a result equal to defaultValue is ambiguous:
// GetInt(key, 0) giving 0 fits both a stored 0 and an absent key. This query is what separates the
// two cases.
bool PlayerPrefs_HasKey(ScriptingStringPtr key);
void PlayerPrefs_DeleteKey(ScriptingStringPtr key);
void PlayerPrefs_DeleteAll();
// There is no success flag, so the hash written through the pointer is the whole result and the
// caller must supply storage for it.
void Hash128_INTERNAL_CALL_Parse(ScriptingStringPtr text, Hash128* hash);
// The hash arrives as four separate 32-bit words, 4 x 32 = 128 bits, so their order d0 to d3 must
// match the order in which the managed struct stores them.
ScriptingStringPtr Hash128_Internal_Hash128ToString(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3);
ScriptingStringPtr LayerMask_LayerToName(int32_t layer);
int32_t LayerMask_NameToLayer(ScriptingStringPtr name);
ScriptingArrayPtr SortingLayer_GetSortingLayerIDsInternal();
int32_t SortingLayer_NameToID(ScriptingStringPtr name);
ScriptingStringPtr SortingLayer_IDToName(int32_t id);
// A layer's id and its value are different numbers that share the type int32_t, so the compiler
// cannot catch one passed for the other. NameToID, IDToName, IsValid and GetLayerValueFromID deal
// in ids; this function and the next return values.
int32_t SortingLayer_GetLayerValueFromName(ScriptingStringPtr name);
int32_t SortingLayer_GetLayerValueFromID(int32_t id);
bool SortingLayer_IsValid(int32_t id);
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self);
ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self);
void PropertyNameUtils_PropertyNameFromString_Injected(ScriptingStringPtr name, int32_t* id);
// Success is reported apart from the colour, since any four bytes form a legitimate ColorRGBA32
// and no colour could be reserved to mean failure.
bool ColorUtility_DoTryParseHtmlColor(ScriptingStringPtr text, ColorRGBA32* color);
// SorviEngine.Vector3, Quaternion, Matrix4x4, Bounds, Mathf and GeometryUtility
void Matrix4x4_INTERNAL_CALL_Ortho(float left, float right, float bottom, float top, float zNear, float zFar,
                                   Matrix4x4f* result);
// Position and scale have the same type, so swapping them compiles without complaint; the rotation
// between them is the one argument the compiler can tell apart.
void Matrix4x4_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale,
                                 Matrix4x4f* result);
void Quaternion_INTERNAL_CALL_SlerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result);
// The turn and the change of length have separate limits, and the angular one is in radians.
void Vector3_INTERNAL_CALL_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                                         float maxMagnitudeDelta, Vector3f* result);
void GeometryUtility_INTERNAL_CALL_Internal_CalculateBounds(ScriptingArrayPtr positions, const Matrix4x4f* matrix,
                                                            AABB* result);
void Vector3_INTERNAL_CALL_Slerp(const Vector3f* a, const Vector3f* b, float t, Vector3f* result);
void Vector3_INTERNAL_CALL_SlerpUnclamped(const Vector3f* a, const Vector3f* b, float t, Vector3f* result);
// Both vectors are non-const and there is no result parameter: they are rewritten in place. A
// caller that still needs the input values has to copy them first. The three-vector form below
// works the same way.
void Vector3_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* a, Vector3f* b);
void Vector3_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c);
void Quaternion_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to, Quaternionf* result);
void Quaternion_INTERNAL_CALL_Slerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result);
void Quaternion_INTERNAL_CALL_Lerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result);
void Quaternion_INTERNAL_CALL_LerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result);
void Quaternion_INTERNAL_CALL_Inverse(const Quaternionf* q, Quaternionf* result);
// Angle first, in degrees. The next function takes the axis first and the angle in radians, so the
// two are not interchangeable: a quarter turn is 90 here but about 1.5708 there, and 90 radians
// would come out as a turn of about 117 degrees.
void Quaternion_INTERNAL_CALL_AngleAxis(float degrees, const Vector3f* axis, Quaternionf* result);
void Quaternion_INTERNAL_CALL_AxisAngle(const Vector3f* axis, float radians, Quaternionf* result);
void Quaternion_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* result);
// The angles are in radians, as they are in Internal_ToEulerRad, so a half turn is about 3.1416.
// Code that works in degrees must convert on both the way in and the way out.
void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* result);
void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* q, Vector3f* result);
void Quaternion_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf* q, Vector3f* axis, float* angle);
void Matrix4x4_INTERNAL_CALL_Inverse(const Matrix4x4f* m, Matrix4x4f* result);
// A matrix with determinant 0 has no inverse, and the bool lets the caller learn of such a case.
// Matrix4x4_INTERNAL_CALL_Inverse returns void and has no such channel.
bool Matrix4x4_INTERNAL_CALL_Invert(const Matrix4x4f* m, Matrix4x4f* result);
void Matrix4x4_INTERNAL_CALL_Transpose(const Matrix4x4f* m, Matrix4x4f* result);
// Here self is a pointer to the matrix data itself and not a ScriptingObjectPtr, because the
// managed matrix is a plain value and not an object.
bool Matrix4x4_get_isIdentity(const Matrix4x4f* self);
float Matrix4x4_INTERNAL_CALL_Determinant(const Matrix4x4f* m);
void Matrix4x4_INTERNAL_CALL_Perspective(float fov, float aspect, float zNear, float zFar, Matrix4x4f* result);
bool Bounds_INTERNAL_CALL_Internal_Contains(const AABB* bounds, const Vector3f* point);
// The distance is squared, so it must be compared with a squared limit: a result of 9 means 3
// units, to be tested against 3 x 3 for a radius of 3.
float Bounds_INTERNAL_CALL_Internal_SqrDistance(const AABB* bounds, const Vector3f* point);
// The ray comes first here, whereas the other Bounds functions start with the box. The return
// value tells whether there is a hit, and the distance travels separately through the pointer.
bool Bounds_INTERNAL_CALL_Internal_IntersectRay(const Ray* ray, const AABB* bounds, float* distance);
void Bounds_INTERNAL_CALL_Internal_GetClosestPoint(const AABB* bounds, const Vector3f* point, Vector3f* result);
int32_t Mathf_ClosestPowerOfTwo(int32_t value);
int32_t Mathf_NextPowerOfTwo(int32_t value);
bool Mathf_IsPowerOfTwo(int32_t value);
float Mathf_GammaToLinearSpace(float value);
float Mathf_LinearToGammaSpace(float value);
void Mathf_INTERNAL_CALL_CorrelatedColorTemperatureToRGB(float kelvin, ColorRGBA* result);
float Mathf_PerlinNoise(float x, float y);
// The uint16_t carries the bit pattern of a 16-bit float, not an integer amount: in the IEEE half
// format 0x3C00 stands for 1.0. An ordinary integer conversion of such a value gives a meaningless
// number.
float Mathf_HalfToFloat(uint16_t half);
uint16_t Mathf_FloatToHalf(float value);
// With a void return and a const matrix, the planes array is the only place for the results. The
// caller must therefore allocate it beforehand, and can then hand the same array to
// TestPlanesAABB.
void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(ScriptingArrayPtr planes, const Matrix4x4f* matrix);
bool GeometryUtility_INTERNAL_CALL_TestPlanesAABB(ScriptingArrayPtr planes, const AABB* bounds);
// SorviEngine.Gradient and AnimationCurve
void Gradient_Init(ScriptingObjectPtr self);
// Counterpart of Gradient_Init. Both take just the managed object and return nothing, so self is
// the link between what one sets up and the other releases, and no other call on the gradient
// belongs after this one.
void Gradient_Cleanup(ScriptingObjectPtr self);
int32_t Gradient_get_mode(ScriptingObjectPtr self);
void Gradient_set_mode(ScriptingObjectPtr self, int32_t mode);
ScriptingArrayPtr Gradient_get_colorKeys(ScriptingObjectPtr self);
ScriptingArrayPtr Gradient_get_alphaKeys(ScriptingObjectPtr self);
void Gradient_set_colorKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys);
void Gradient_set_alphaKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys);
// Takes both key lists in one call, where the two setters above take one list each. Changing both
// through the setters leaves a moment at which new keys of one kind are paired with old keys of
// the other.
void Gradient_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr colorKeys, ScriptingArrayPtr alphaKeys);
void Gradient_INTERNAL_CALL_Evaluate(ScriptingObjectPtr self, float time, ColorRGBA* color);
void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys);
void AnimationCurve_Cleanup(ScriptingObjectPtr self);
void AnimationCurve_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys);
ScriptingArrayPtr AnimationCurve_GetKeys(ScriptingObjectPtr self);
int32_t AnimationCurve_get_length(ScriptingObjectPtr self);
float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time);
int32_t AnimationCurve_AddKey(ScriptingObjectPtr self, float time, float value);
// Adds a complete Keyframe, while AnimationCurve_AddKey above passes just a time and a value. They
// need different names because these functions are told apart by name, not by overload.
int32_t AnimationCurve_INTERNAL_CALL_AddKey_Internal(ScriptingObjectPtr self, const Keyframe* key);
// Returns an int32_t although an index is passed in. Callers should carry on with the returned
// number and not assume that the old index still refers to the moved key.
int32_t AnimationCurve_INTERNAL_CALL_MoveKey(ScriptingObjectPtr self, int32_t index, const Keyframe* key);
void AnimationCurve_RemoveKey(ScriptingObjectPtr self, int32_t index);
void AnimationCurve_INTERNAL_CALL_GetKey_Internal(ScriptingObjectPtr self, int32_t index, Keyframe* key);
void AnimationCurve_SmoothTangents(ScriptingObjectPtr self, int32_t index, float weight);
int32_t AnimationCurve_get_preWrapMode(ScriptingObjectPtr self);
void AnimationCurve_set_preWrapMode(ScriptingObjectPtr self, int32_t mode);
int32_t AnimationCurve_get_postWrapMode(ScriptingObjectPtr self);
void AnimationCurve_set_postWrapMode(ScriptingObjectPtr self, int32_t mode);
// SorviEngine.Time, Screen, Cursor, Display and Rendering.SplashScreen
void Display_SetRenderingResolutionImpl(int32_t index, int32_t width, int32_t height);
// Both buffers are untyped, so the compiler checks neither what they point to nor their order.
// Caller and implementation must agree that colour comes first and depth second.
void Display_GetRenderingBuffersImpl(int32_t index, void* colorBuffer, void* depthBuffer);
float Time_get_time();
// Clock values cross as 32-bit floats and get coarser as they grow: from 131072 seconds, about 36
// hours, neighbouring values are 1/64 second apart. Short intervals are better taken from the
// delta getters than from the difference of two clock readings.
float Time_get_fixedTime();
float Time_get_unscaledTime();
float Time_get_timeSinceLevelLoad();
float Time_get_deltaTime();
float Time_get_unscaledDeltaTime();
float Time_get_smoothDeltaTime();
float Time_get_fixedDeltaTime();
float Time_get_maximumDeltaTime();
float Time_get_maximumParticleDeltaTime();
float Time_get_timeScale();
int32_t Time_get_frameCount();
int32_t Time_get_renderedFrameCount();
int32_t Time_get_captureFramerate();
float Time_get_realtimeSinceStartup();
// Just the step lengths, the time scale and the capture rate have setters. The clocks, the
// measured deltas and the frame counters are read-only to scripts.
void Time_set_fixedDeltaTime(float value);
void Time_set_maximumDeltaTime(float value);
void Time_set_maximumParticleDeltaTime(float value);
void Time_set_timeScale(float value);
void Time_set_captureFramerate(int32_t value);
int32_t Screen_get_width();
int32_t Screen_get_height();
float Screen_get_dpi();
bool Screen_get_fullScreen();
void Screen_set_fullScreen(bool value);
void Screen_get_currentResolution(Resolution* value);
ScriptingArrayPtr Screen_get_resolutions();
// The flag sits between integers, and bool and int convert to each other silently. A call with
// (1920, 1080, 60, true) compiles, yet it means fullscreen = true and a preferred rate of 1.
void Screen_SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate);
int32_t Screen_get_sleepTimeout();
void Screen_set_sleepTimeout(int32_t value);
int32_t Screen_get_orientation();
void Screen_set_orientation(int32_t value);
bool Screen_get_autorotateToPortrait();
bool Screen_get_autorotateToPortraitUpsideDown();
bool Screen_get_autorotateToLandscapeLeft();
bool Screen_get_autorotateToLandscapeRight();
void Screen_set_autorotateToPortrait(bool value);
void Screen_set_autorotateToPortraitUpsideDown(bool value);
void Screen_set_autorotateToLandscapeLeft(bool value);
void Screen_set_autorotateToLandscapeRight(bool value);
bool Cursor_get_visible();
void Cursor_set_visible(bool value);
int32_t Cursor_get_lockState();
void Cursor_set_lockState(int32_t value);
void Cursor_INTERNAL_CALL_SetCursor(ScriptingObjectPtr texture, const Vector2f* hotspot, int32_t mode);
bool Display_GetActiveImp(int32_t index);
void Display_GetSystemExtImpl(int32_t index, int32_t* width, int32_t* height);
// Has the same signature as Display_GetSystemExtImpl, but reports the rendering size and not the
// system size of the display. Both write width first, then height.
void Display_GetRenderingExtImpl(int32_t index, int32_t* width, int32_t* height);
bool Display_ActivateDisplayImpl(int32_t index, int32_t width, int32_t height, int32_t refreshRate);
// Size comes before position. All five arguments are int32_t, so passing x and y first would
// compile and be taken as the width and height.
void Display_SetParamsImpl(int32_t index, int32_t width, int32_t height, int32_t x, int32_t y);
// Gives three results: the return value and a coordinate pair through the pointers. The caller
// needs storage for both coordinates.
int32_t Display_RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY);
void SplashScreen_Begin();
bool SplashScreen_get_isFinished();
void SplashScreen_Draw();
// SorviEngine.DebugLogHandler, SorviLogWriter, Debug, CrashReport and Profiling.Profiler
void DebugLogHandler_Internal_Log(int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context);
// Has no logType parameter, unlike Internal_Log: the exception object takes the place of both the
// type and the message.
void DebugLogHandler_Internal_LogException(ScriptingObjectPtr exception, ScriptingObjectPtr context);
void SorviLogWriter_WriteStringToSorviLog(ScriptingStringPtr text);
bool Debug_get_developerConsoleVisible();
bool Debug_get_isDebugBuild();
void Debug_OpenConsoleFile();
ScriptingArrayPtr CrashReport_GetReports();
// The report text is the return value and its time comes back through the pointer, so one call
// yields both and they belong to the same report.
ScriptingStringPtr CrashReport_GetReportData(ScriptingStringPtr, double* time);
bool Profiler_get_enabled();
void Profiler_set_enabled(bool);
void Profiler_set_logFile(ScriptingStringPtr);
// The totals are 64-bit because an int32_t ends at 2147483647: 3 GiB is 3221225472 bytes and would
// not fit.
int64_t Profiler_GetTotalAllocatedMemory();
int64_t Profiler_GetTotalReservedMemory();
int64_t Profiler_GetTotalUnusedReservedMemory();
int64_t Profiler_GetTempAllocatorSize();
// The request is an unsigned 32-bit size, so it cannot exceed 4294967295, although the getter
// above reports in 64 bits. The bool tells the caller whether the request was accepted.
bool Profiler_SetTempAllocatorRequestedSize(uint32_t size);
// SorviEngine.Input, Gyroscope, Compass and LocationService
bool Input_GetKeyInt(int32_t key);
bool Input_GetKeyDownInt(int32_t key);
bool Input_GetKeyUpInt(int32_t key);
// The String variants mirror the Int variants one for one. The key's type is spelled out in the
// name, which gives each form a distinct symbol without overloading.
bool Input_GetKeyString(ScriptingStringPtr name);
bool Input_GetKeyDownString(ScriptingStringPtr name);
bool Input_GetKeyUpString(ScriptingStringPtr name);
bool Input_GetMouseButton(int32_t button);
bool Input_GetMouseButtonDown(int32_t button);
bool Input_GetMouseButtonUp(int32_t button);
float Input_GetAxis(ScriptingStringPtr name);
float Input_GetAxisRaw(ScriptingStringPtr name);
bool Input_GetButton(ScriptingStringPtr name);
bool Input_GetButtonDown(ScriptingStringPtr name);
bool Input_GetButtonUp(ScriptingStringPtr name);
bool Input_get_anyKey();
bool Input_get_anyKeyDown();
void Input_ResetInputAxes();
ScriptingStringPtr Input_get_inputString();
ScriptingStringPtr Input_get_compositionString();
ScriptingArrayPtr Input_GetJoystickNames();
void Input_INTERNAL_get_mousePosition(Vector3f* value);
void Input_INTERNAL_get_mouseScrollDelta(Vector2f* value);
bool Input_get_mousePresent();
int32_t Input_get_touchCount();
// There is no way to report a bad index through this signature, so the caller has to stay within 0
// to Input_get_touchCount() - 1.
void Input_INTERNAL_CALL_GetTouch(int32_t index, Touch* touch);
bool Input_get_touchSupported();
bool Input_get_multiTouchEnabled();
void Input_set_multiTouchEnabled(bool enabled);
bool Input_get_simulateMouseWithTouches();
void Input_set_simulateMouseWithTouches(bool value);
bool Input_get_eatKeyPressOnTextFieldFocus();
void Input_set_eatKeyPressOnTextFieldFocus(bool value);
int32_t Input_get_imeCompositionMode();
void Input_set_imeCompositionMode(int32_t mode);
bool Input_get_imeIsSelected();
void Input_INTERNAL_get_compositionCursorPos(Vector2f* value);
void Input_INTERNAL_set_compositionCursorPos(const Vector2f* value);
// This function and ReturnZeroInt carry no class prefix, so neither is tied to a single managed
// member. A member bound to one of them must have exactly its shape: here one Vector3f pointer and
// no return value.
void ZeroVector3(Vector3f* value);
int32_t ReturnZeroInt();
void Input_INTERNAL_CALL_GetAccelerationEvent(int32_t, void*);
// The int32_t is unnamed but still holds the first argument position. Dropping it would move the
// output pointer into its place and break the match with the managed caller.
void Gyroscope_INTERNAL_CALL_Vector3_Internal(int32_t, Vector3f* value);
void Gyroscope_INTERNAL_CALL_attitude_Internal(int32_t, Quaternionf* value);
float Gyroscope_getUpdateInterval_Internal(int32_t);
float Compass_get_heading(ScriptingObjectPtr);
double Compass_get_timestamp(ScriptingObjectPtr);
void Compass_INTERNAL_get_rawVector(ScriptingObjectPtr, Vector3f* value);
// Fills a whole LocationRecord in caller-supplied storage, which is why the 32-byte layout
// asserted above has to match the managed struct.
void LocationService_get_lastData(ScriptingObjectPtr, LocationRecord* record);
// SorviEngine.Application and SystemInfo
ScriptingStringPtr Application_get_productName();
ScriptingStringPtr Application_get_companyName();
ScriptingStringPtr Application_get_cloudProjectId();
ScriptingStringPtr Application_get_version();
ScriptingStringPtr Application_get_bundleIdentifier();
ScriptingStringPtr Application_get_srcValue();
ScriptingStringPtr Application_get_absoluteURL();
ScriptingStringPtr Application_EmptyString();
ScriptingStringPtr Application_get_sorviVersion();
ScriptingStringPtr Application_get_buildGUID();
ScriptingArrayPtr Application_GetBuildTags();
int32_t Application_get_platform();
int32_t Application_get_internetReachability();
bool Application_get_isWebPlayer();
int32_t Application_ZeroInt();
ScriptingObjectPtr Application_RequestUserAuthorization(int32_t);
bool Application_get_submitAnalytics();
bool Application_get_isPlaying();
bool Application_get_isBatchmode();
bool Application_get_isTestRun();
bool Application_get_isHumanControllingUs();
bool Application_get_isShowingSplashScreen();
bool Application_get_isLoadingLevel();
ScriptingStringPtr Application_get_dataPath();
ScriptingStringPtr Application_get_streamingAssetsPath();
ScriptingStringPtr Application_get_persistentDataPath();
ScriptingStringPtr Application_get_temporaryCachePath();
bool Application_HasARGV(ScriptingStringPtr name);
// Returns the value alone; whether the argument was given at all is a question for
// Application_HasARGV, which avoids reading a meaning into the returned string.
ScriptingStringPtr Application_GetValueForARGV(ScriptingStringPtr name);
bool Application_get_runInBackground();
void Application_set_runInBackground(bool value);
int32_t Application_get_targetFrameRate();
void Application_set_targetFrameRate(int32_t rate);
int32_t Application_get_backgroundLoadingPriority();
void Application_set_backgroundLoadingPriority(int32_t priority);
int32_t Application_get_systemLanguage();
int32_t Application_get_stackTraceLogType();
void Application_set_stackTraceLogType(int32_t policy);
// Differs from Application_get_stackTraceLogType above in name by little more than a capital
// letter, but takes a log type and answers for that type alone. The setters form the same pair,
// and in this one logType comes before policy.
int32_t Application_GetStackTraceLogType(int32_t logType);
void Application_SetStackTraceLogType(int32_t logType, int32_t policy);
bool Application_CanStreamedLevelBeLoaded(int32_t index);
float Application_GetStreamProgressForLevel(int32_t index);
bool Application_CanStreamedLevelBeLoadedByName(ScriptingStringPtr name);
void Application_Quit();
void Application_CancelQuit();
void Application_Unload();
void Application_ForceCrash(int32_t mode);
void Application_OpenURL(ScriptingStringPtr url);
void Application_CaptureScreenshot(ScriptingStringPtr fileName, int32_t superSize);
void Application_Internal_ExternalCall(ScriptingStringPtr script);
// Passes just a flag, not the callback itself: native code learns whether a managed handler is
// present and nothing about which one.
void Application_SetLogCallbackDefined(bool defined);
ScriptingStringPtr SystemInfo_get_operatingSystem();
int32_t SystemInfo_get_operatingSystemFamily();
ScriptingStringPtr SystemInfo_get_processorType();
int32_t SystemInfo_get_processorFrequency();
int32_t SystemInfo_get_processorCount();
int32_t SystemInfo_get_systemMemorySize();
float SystemInfo_get_batteryLevel();
int32_t SystemInfo_get_batteryStatus();
ScriptingStringPtr SystemInfo_get_deviceUniqueIdentifier();
ScriptingStringPtr SystemInfo_get_deviceName();
ScriptingStringPtr SystemInfo_get_deviceModel();
bool SystemInfo_get_supportsAudio();
ScriptingStringPtr SystemInfo_get_graphicsDeviceName();
ScriptingStringPtr SystemInfo_get_graphicsDeviceVendor();
ScriptingStringPtr SystemInfo_get_graphicsDeviceVersion();
int32_t SystemInfo_get_graphicsDeviceID();
int32_t SystemInfo_get_graphicsDeviceVendorID();
int32_t SystemInfo_get_graphicsDeviceType();
int32_t SystemInfo_get_graphicsMemorySize();
int32_t SystemInfo_get_graphicsShaderLevel();
bool SystemInfo_get_graphicsMultiThreaded();
bool SystemInfo_get_graphicsUVStartsAtTop();
bool SystemInfo_get_usesReversedZBuffer();
int32_t SystemInfo_get_npotSupport();
int32_t SystemInfo_get_copyTextureSupport();
int32_t SystemInfo_get_supportedRenderTargetCount();
int32_t SystemInfo_get_maxTextureSize();
int32_t SystemInfo_get_maxCubemapSize();
int32_t SystemInfo_get_maxRenderTextureSize();
bool SystemInfo_get_supportsRenderToCubemap();
bool SystemInfo_get_supports3DTextures();
bool SystemInfo_get_supports2DArrayTextures();
bool SystemInfo_get_supports3DRenderTextures();
bool SystemInfo_get_supportsCubemapArrayTextures();
bool SystemInfo_get_supportsComputeShaders();
bool SystemInfo_get_supportsInstancing();
bool SystemInfo_get_supportsSparseTextures();
bool SystemInfo_get_supportsImageEffects();
bool SystemInfo_get_supportsShadows();
bool SystemInfo_get_supportsRawShadowDepthSampling();
bool SystemInfo_get_supportsMotionVectors();
bool SystemInfo_SupportsTextureFormat(int32_t format);
// Takes a render texture format, while the function above takes a texture format. Both arrive as
// plain int32_t, so a number from one enumeration passed to the other function compiles and asks
// about an unrelated format.
bool SystemInfo_SupportsRenderTextureFormat(int32_t format);
// The bool comes back before the identifier does, so it can speak only for the request. The
// outcome itself is delivered through the callback object.
bool Application_RequestAdvertisingIdentifierAsync(ScriptingObjectPtr callback);

// SorviEngine.WindZone
int32_t WindZone_get_Mode(ScriptingObjectPtr self);
// The mode crosses as an int32_t and the other wind settings below as floats. Each setter takes
// the type that its getter returns, so a value read from one zone can be written to another
// without conversion.
void WindZone_set_Mode(ScriptingObjectPtr self, int32_t value);
float WindZone_get_Radius(ScriptingObjectPtr self);
void WindZone_set_Radius(ScriptingObjectPtr self, float value);
float WindZone_get_WindMain(ScriptingObjectPtr self);
void WindZone_set_WindMain(ScriptingObjectPtr self, float value);
float WindZone_get_WindTurbulence(ScriptingObjectPtr self);
void WindZone_set_WindTurbulence(ScriptingObjectPtr self, float value);
float WindZone_get_WindPulseMagnitude(ScriptingObjectPtr self);
void WindZone_set_WindPulseMagnitude(ScriptingObjectPtr self, float value);
float WindZone_get_WindPulseFrequency(ScriptingObjectPtr self);
void WindZone_set_WindPulseFrequency(ScriptingObjectPtr self, float value);
