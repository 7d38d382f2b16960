// The script calls of the movie and webcam textures; their play state goes
// through the video texture's own operations, which both share.
#include "modules/Audio/AudioBindings.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Media/Video/BaseVideoTexture.h"
#include "Runtime/Media/Video/CustomWebCamDevices.h"
#include "Runtime/Media/Video/MovieTexture.h"
#include "Runtime/Media/WebCam/WebCamTexture.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// Connects the script classes of movie and webcam textures to their native objects. A call on an
// existing texture first turns the script object into its native one through NativeObjectOrRaise
// and touches it only if that is not null; otherwise setters and play controls do nothing and
// property getters return zero, false or null. Creation runs the other way: it produces the native
// texture and binds it to the script object passed in. Two macro lists at the end expand into
// parallel, null-terminated arrays of names and functions, which are registered together, so a
// function becomes reachable from script only through an entry there.
void VideoTexture_Play(ScriptingObjectPtr self)
{
    if (BaseVideoTexture* texture = NativeObjectOrRaise<BaseVideoTexture>(self))
        texture->Play();
}

void VideoTexture_Pause(ScriptingObjectPtr self)
{
    if (BaseVideoTexture* texture = NativeObjectOrRaise<BaseVideoTexture>(self))
        texture->Pause();
}

void VideoTexture_Stop(ScriptingObjectPtr self)
{
    if (BaseVideoTexture* texture = NativeObjectOrRaise<BaseVideoTexture>(self))
        texture->Stop();
}

bool VideoTexture_IsPlaying(ScriptingObjectPtr self)
{
    BaseVideoTexture* texture = NativeObjectOrRaise<BaseVideoTexture>(self);
    // The null test comes first, so a missing native object reads as not playing and is never
    // dereferenced.
    return texture != nullptr && texture->IsPlaying();
}

bool MovieTexture_get_loop(ScriptingObjectPtr self)
{
    MovieTexture* movie = NativeObjectOrRaise<MovieTexture>(self);
    return movie != nullptr && movie->GetLoop();
}

void MovieTexture_set_loop(ScriptingObjectPtr self, bool loop)
{
    if (MovieTexture* movie = NativeObjectOrRaise<MovieTexture>(self))
        movie->SetLoop(loop);
}

bool MovieTexture_get_isReadyToPlay(ScriptingObjectPtr self)
{
    MovieTexture* movie = NativeObjectOrRaise<MovieTexture>(self);
    return movie != nullptr && movie->IsReadyToPlay();
}

float MovieTexture_get_duration(ScriptingObjectPtr self)
{
    MovieTexture* movie = NativeObjectOrRaise<MovieTexture>(self);
    // Zero stands only for a missing native object here. The movie's own answer passes through
    // unchanged, including the minus one of a movie that has no duration comment.
    return movie != nullptr ? movie->GetDuration() : 0.0f;
}

ScriptingObjectPtr MovieTexture_get_audioClip(ScriptingObjectPtr self)
{
    MovieTexture* movie = NativeObjectOrRaise<MovieTexture>(self);
    // A missing movie and a movie without a clip both end as a null clip, which script gets as
    // null rather than as a wrapper.
    AudioClip* clip = movie != nullptr ? movie->GetAudioClip() : nullptr;
    return clip != nullptr ? GetScriptingWrapper(clip) : nullptr;
}

// ---- SorviEngine.WebCamTexture ---------------------------------------------

void WebCamTexture_Internal_CreateWebCamTexture(ScriptingObjectPtr self, ScriptingStringPtr device,
                                                int32_t requestedWidth, int32_t requestedHeight, float requestedFPS)
{
    String name = ScriptingStringToUTF8(device);
    // Custom devices are asked first, by name; only when they yield no texture is an ordinary
    // webcam texture produced.
    BaseVideoTexture* created = CreateCustomWebCamTexture(name.CStr());
    if (created == nullptr)
        created = Object::Produce<WebCamTexture>();
    // Nothing has been bound yet, so the script object simply stays without a native texture.
    if (created == nullptr)
        return;
    // Reset, binding and the created notice all come before the request is stored, so the values
    // set further down are the last ones written.
    created->Reset();
    // An object that has a wrapper already keeps it.
    BindScriptingWrapper(self, created);
    created->OnCreatedOrLoaded(kAwakeModeCloned);
    // A custom device's texture is its factory's; only a webcam texture takes the request.
    WebCamTexture* texture = dynamic_cast<WebCamTexture*>(created);
    // The test is on the type and not on where the texture came from: a factory that hands out a
    // WebCamTexture gets the request as well, any other kind is finished here.
    if (texture == nullptr)
        return;
    texture->SetRequestedWidth(requestedWidth);
    texture->SetRequestedHeight(requestedHeight);
    texture->SetRequestedFPS(requestedFPS);
    texture->SetDeviceName(name);
    // With no name given, the texture is asked which device it answers to and that name is stored.
    // What GetDeviceName returns for an unnamed texture at this moment thus becomes its explicit
    // device.
    if (name.Empty())
        texture->SetDeviceName(texture->GetDeviceName());
}

ScriptingStringPtr WebCamTexture_get_deviceName(ScriptingObjectPtr self)
{
    WebCamTexture* texture = NativeObjectOrRaise<WebCamTexture>(self);
    if (texture == nullptr)
        return nullptr;
    // The local copy keeps the characters alive while the managed string is built from them.
    // Passing the length means the text isn't measured by a terminator.
    const String name = texture->GetDeviceName();
    return ScriptingStringNewLength(name.CStr(), int32_t(name.Length()));
}

void WebCamTexture_set_deviceName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    if (WebCamTexture* texture = NativeObjectOrRaise<WebCamTexture>(self))
        texture->SetDeviceName(ScriptingStringToUTF8(name));
}

// The stored request fields, read and written directly.
#define SORVI_WEBCAM_FIELD(Type, member, Getter, Setter)                                                               \
    Type WebCamTexture_get_##member(ScriptingObjectPtr self)                                                           \
    {                                                                                                                  \
        WebCamTexture* texture = NativeObjectOrRaise<WebCamTexture>(self);                                             \
        return texture != nullptr ? texture->Getter() : Type();                                                        \
    }                                                                                                                  \
    void WebCamTexture_set_##member(ScriptingObjectPtr self, Type value)                                               \
    {                                                                                                                  \
        if (WebCamTexture* texture = NativeObjectOrRaise<WebCamTexture>(self))                                         \
            texture->Setter(value);                                                                                    \
    }
// Each use makes a getter and a setter whose names come from the second argument, here
// WebCamTexture_get_requestedFPS and WebCamTexture_set_requestedFPS; the binding list further down
// spells these names out, so a rename has to be made in both. Without a native object the getter
// returns Type(), which is 0. Values are handed on without a range check.
SORVI_WEBCAM_FIELD(float, requestedFPS, GetRequestedFPS, SetRequestedFPS)
SORVI_WEBCAM_FIELD(int32_t, requestedWidth, GetRequestedWidth, SetRequestedWidth)
SORVI_WEBCAM_FIELD(int32_t, requestedHeight, GetRequestedHeight, SetRequestedHeight)
#undef SORVI_WEBCAM_FIELD

void WebCamTexture_INTERNAL_CALL_GetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, ColorRGBA* colour)
{
    // The colour comes back through the pointer, and without a texture the caller's value is left
    // as it was.
    WebCamTexture* texture = NativeObjectOrRaise<WebCamTexture>(self);
    if (texture != nullptr && colour != nullptr)
        *colour = texture->GetPixel(x, y);
}

ScriptingArrayPtr WebCamTexture_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t blockWidth,
                                          int32_t blockHeight)
{
    // An overflowing block size answers null before anything else.
    const int64_t count = int64_t(blockWidth) * int64_t(blockHeight);
    // Two 32-bit factors cannot overflow the 64-bit product, so the range test is reliable: 65536
    // by 65536 gives 4294967296, above the limit of 2147483647, and answers null with no array
    // made and no exception raised here.
    if (count > std::numeric_limits<int32_t>::max() || count < std::numeric_limits<int32_t>::min())
        return nullptr;
    // A product below zero, such as -1 by 4, is raised to 0 and gives an empty array. The array is
    // made before the native object is looked up, so a missing texture still returns an array, one
    // that nothing has filled.
    ScriptingArrayPtr colours =
        ScriptingArrayNew(GetCommonScriptingClasses().Color, uintptr_t(std::max<int64_t>(count, 0)));
    WebCamTexture* texture = NativeObjectOrRaise<WebCamTexture>(self);
    // An empty array has no element 0 to point at, so the count must be positive before its
    // address is taken. The texture writes straight into the managed array, which relies on
    // ColorRGBA having the same layout as the script's Color.
    if (texture != nullptr && colours != nullptr && count > 0)
        texture->GetPixels(x, y, blockWidth, blockHeight,
                           static_cast<ColorRGBA*>(ScriptingArrayElementPtr(colours, 0, sizeof(ColorRGBA))));
    return colours;
}

ScriptingArrayPtr WebCamTexture_GetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colours)
{
    WebCamTexture* texture = NativeObjectOrRaise<WebCamTexture>(self);
    if (texture == nullptr)
        return nullptr;
    // The size is that of the texture's data, not the requested width and height, which may differ
    // from it.
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    const uintptr_t count = uintptr_t(width) * uintptr_t(height);
    // An array passed in must fit exactly, neither shorter nor longer: 4 by 4 data needs 16
    // elements, and 15 or 17 log the error and answer null. A fitting array is filled in place and
    // returned, so a script that calls this for every frame can reuse one array.
    if (colours != nullptr && ScriptingArrayLength(colours) != count)
    {
        ErrorString(FormatString("Input color array length needs to match width * height, but %d != %d * %d",
                                 int(ScriptingArrayLength(colours)), width, height));
        return nullptr;
    }
    // Only a caller that passed null gets a new array; its length is the count, so the size passed
    // below is right in both cases.
    if (colours == nullptr)
        colours = ScriptingArrayNew(GetCommonScriptingClasses().Color32, count);
    // Data of zero size returns the empty array without asking for its first element. A Color32
    // takes 4 bytes, so 16 elements are announced to the texture as 64 bytes.
    if (colours != nullptr && count != 0)
        texture->GetPixels32(static_cast<uint8_t*>(ScriptingArrayElementPtr(colours, 0, 4)),
                             size_t(ScriptingArrayLength(colours)) * 4);
    return colours;
}

int32_t WebCamTexture_get_videoRotationAngle(ScriptingObjectPtr self)
{
    // Resolved as the base class, because a custom device's texture need not be a WebCamTexture.
    // The mirroring and frame update queries below do the same, as do the play controls.
    BaseVideoTexture* texture = NativeObjectOrRaise<BaseVideoTexture>(self);
    return texture != nullptr ? texture->GetVideoRotationAngle() : 0;
}

bool WebCamTexture_get_videoVerticallyMirrored(ScriptingObjectPtr self)
{
    BaseVideoTexture* texture = NativeObjectOrRaise<BaseVideoTexture>(self);
    return texture != nullptr && texture->IsVideoVerticallyMirrored();
}

bool WebCamTexture_get_didUpdateThisFrame(ScriptingObjectPtr self)
{
    BaseVideoTexture* texture = NativeObjectOrRaise<BaseVideoTexture>(self);
    return texture != nullptr && texture->IsUpdatedThisFrame();
}

// The capture devices afresh, then the custom ones not listed yet, as WebCamDevice values.
ScriptingArrayPtr WebCamTexture_get_devices()
{
    std::vector<WebCamDeviceEntry> devices;
    // Hardware devices must be in the list before the custom ones are appended, since the append
    // leaves out what is already listed. Swapping the two calls would also change the order script
    // sees.
    WebCamTexture::EnumerateDevices(devices, true);
    AppendCustomWebCamDevices(devices);
    ScriptingClassPtr deviceClass = GetScriptingType("SorviEngine.dll", "SorviEngine", "WebCamDevice");
    if (deviceClass == nullptr)
        return nullptr;
    // The fields are found by their names in the script struct, so renaming either there without
    // changing it here leaves the values unfilled.
    ScriptingFieldPtr nameField = ScriptingClassGetFieldFromName(deviceClass, "m_Name");
    ScriptingFieldPtr flagsField = ScriptingClassGetFieldFromName(deviceClass, "m_Flags");
    ScriptingArrayPtr array = ScriptingArrayNew(deviceClass, devices.size());
    // If a field is missing, script still gets an array of the right length, with its elements at
    // their defaults; if the array itself could not be made, this returns null.
    if (array == nullptr || nameField == nullptr || flagsField == nullptr)
        return array;
    // Offsets inside the unboxed value: the field offsets less the object header.
    const int elementSize = ScriptingClassArrayElementSize(deviceClass);
    // Field offsets count from the start of a boxed object, but array elements are bare values
    // without a header. With a header of 16 bytes, a field at offset 24 lies at byte 8 of its
    // element.
    const size_t nameOffset = ScriptingFieldGetOffset(nameField) - ScriptingObjectHeaderSize();
    const size_t flagsOffset = ScriptingFieldGetOffset(flagsField) - ScriptingObjectHeaderSize();
    for (size_t i = 0; i < devices.size(); ++i)
    {
        uint8_t* element = static_cast<uint8_t*>(ScriptingArrayElementPtr(array, i, elementSize));
        const String& name = devices[i].name;
        // The name is a managed reference inside managed memory, so it is stored through the
        // runtime's helper and not by a plain pointer write, which the garbage collector might
        // miss. The flags hold no reference and are copied as bytes.
        ScriptingStoreReference(element + nameOffset, reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewLength(
                                                          name.CStr(), int32_t(name.Length()))));
        const int32_t flags = devices[i].flags;
        std::memcpy(element + flagsOffset, &flags, sizeof(flags));
    }
    return array;
}

// Each binding's name and its native function.
#define SORVI_WEBCAM_TEXTURE_BINDINGS(X)                                                                               \
    X("Internal_CreateWebCamTexture", WebCamTexture_Internal_CreateWebCamTexture)                                      \
    X("INTERNAL_CALL_Play", VideoTexture_Play)                                                                         \
    X("INTERNAL_CALL_Pause", VideoTexture_Pause)                                                                       \
    X("INTERNAL_CALL_Stop", VideoTexture_Stop)                                                                         \
    X("get_isPlaying", VideoTexture_IsPlaying)                                                                         \
    X("get_deviceName", WebCamTexture_get_deviceName)                                                                  \
    X("set_deviceName", WebCamTexture_set_deviceName)                                                                  \
    X("get_requestedFPS", WebCamTexture_get_requestedFPS)                                                              \
    X("set_requestedFPS", WebCamTexture_set_requestedFPS)                                                              \
    X("get_requestedWidth", WebCamTexture_get_requestedWidth)                                                          \
    X("set_requestedWidth", WebCamTexture_set_requestedWidth)                                                          \
    X("get_requestedHeight", WebCamTexture_get_requestedHeight)                                                        \
    X("set_requestedHeight", WebCamTexture_set_requestedHeight)                                                        \
    X("INTERNAL_CALL_GetPixel", WebCamTexture_INTERNAL_CALL_GetPixel)                                                  \
    X("GetPixels", WebCamTexture_GetPixels)                                                                            \
    X("GetPixels32", WebCamTexture_GetPixels32)                                                                        \
    X("get_videoRotationAngle", WebCamTexture_get_videoRotationAngle)                                                  \
    X("get_videoVerticallyMirrored", WebCamTexture_get_videoVerticallyMirrored)                                        \
    X("get_didUpdateThisFrame", WebCamTexture_get_didUpdateThisFrame)                                                  \
    X("get_devices", WebCamTexture_get_devices)

// Adjacent string literals join, so the entry "GetPixels" becomes
// "SorviEngine.WebCamTexture::GetPixels". The comma belongs to the macro because the list has none
// between its entries.
#define SORVI_WEBCAM_NAME(member, function) "SorviEngine.WebCamTexture::" member,
#define SORVI_WEBCAM_FUNCTION(member, function) reinterpret_cast<const void*>(&function),
// Both arrays expand from the same list, so index i names the function at index i, and entries
// cannot get out of step. The closing null is the end mark for readers such as the test that
// counts the names.
const char* const kWebCamNames[] = {SORVI_WEBCAM_TEXTURE_BINDINGS(SORVI_WEBCAM_NAME) nullptr};
const void* const kWebCamFunctions[] = {SORVI_WEBCAM_TEXTURE_BINDINGS(SORVI_WEBCAM_FUNCTION) nullptr};
#undef SORVI_WEBCAM_NAME
#undef SORVI_WEBCAM_FUNCTION
static_assert(std::size(kWebCamNames) == std::size(kWebCamFunctions));
// Twenty bindings and the closing null. A binding added to or removed from the list must change
// this number too, along with the count and the last index that the webcam table test expects.
static_assert(std::size(kWebCamNames) == 21);

// Each binding's name and its native function.
#define SORVI_VIDEO_TEXTURE_BINDINGS(X)                                                                                \
    X("INTERNAL_CALL_Play", VideoTexture_Play)                                                                         \
    X("INTERNAL_CALL_Pause", VideoTexture_Pause)                                                                       \
    X("INTERNAL_CALL_Stop", VideoTexture_Stop)                                                                         \
    X("get_isPlaying", VideoTexture_IsPlaying)                                                                         \
    X("get_loop", MovieTexture_get_loop)                                                                               \
    X("set_loop", MovieTexture_set_loop)                                                                               \
    X("get_isReadyToPlay", MovieTexture_get_isReadyToPlay)                                                             \
    X("get_duration", MovieTexture_get_duration)                                                                       \
    X("get_audioClip", MovieTexture_get_audioClip)

// The play, pause, stop and playing entries use the same functions as the webcam list; only the
// class prefix differs, so a change to one of those functions affects both script classes.
#define SORVI_VIDEO_NAME(member, function) "SorviEngine.MovieTexture::" member,
#define SORVI_VIDEO_FUNCTION(member, function) reinterpret_cast<const void*>(&function),
// Built like the webcam arrays: nine names and a closing null, paired by index with the functions
// below.
const char* const kNames[] = {SORVI_VIDEO_TEXTURE_BINDINGS(SORVI_VIDEO_NAME) nullptr};
const void* const kFunctions[] = {SORVI_VIDEO_TEXTURE_BINDINGS(SORVI_VIDEO_FUNCTION) nullptr};
#undef SORVI_VIDEO_NAME
#undef SORVI_VIDEO_FUNCTION
// Only equal length is checked for this table, so a movie binding can be added to the list without
// adjusting a number here.
static_assert(std::size(kNames) == std::size(kFunctions));
} // namespace

void RegisterVideoTextureBindings()
{
    // The arrays have static storage, so the pointers handed over stay valid for the whole run of
    // the program.
    RegisterBindingTable(kNames, kFunctions);
    RegisterBindingTable(kWebCamNames, kWebCamFunctions);
}

// Gives the movie texture names only; the webcam names have their own accessor below. Callers walk
// the array up to its null entry, as no length comes with it.
const char* const* GetVideoTextureBindingNames()
{
    return kNames;
}

const char* const* GetWebCamTextureBindingNames()
{
    return kWebCamNames;
}
