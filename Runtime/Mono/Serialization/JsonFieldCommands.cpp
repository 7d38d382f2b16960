/*
 * Turns managed objects into JSON text and back by running the field command lists of their
 * classes with a JSON writer or reader as the transfer. The script bindings check their arguments,
 * raise managed exceptions and call the entry operations, which create the writer or reader and
 * hand it to the shared field transfer. Both command kinds join a class's command set through
 * extensions that the module registers at initialisation and removes at cleanup. The JSON forms of
 * curves and of old gradients, which differ from the stream forms, are handled here too.
 */
#include "Runtime/Mono/Serialization/JsonFieldCommands.h"

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Serialization/ManagedFieldHandlers.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// A field the write leaves out: noted on the writer when it holds anything
// (an object, or an array or list with elements), so that the text is not
// cut short in silence.
void NoteCutField(const FieldArguments& arguments, CommandFrame& frame)
{
    void* slot = FieldAddress(arguments, frame);
    ScriptingObjectPtr value = slot != nullptr ? *static_cast<ScriptingObjectPtr*>(slot) : nullptr;
    if (value == nullptr)
        return;
    // Anything that is neither an array nor a list counts as one. A list is judged by its size
    // field and not by its item array: room for 4 items with a size of 0 gives 0, so nothing is
    // noted.
    int32_t count = 1;
    if (arguments.elementType == kElementSingleArray)
        count = static_cast<int32_t>(ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(value)));
    else if (const ListLayout layout = GetListLayout(arguments.klass);
             arguments.elementType != kElementClass && layout.IsValid())
        std::memcpy(&count, reinterpret_cast<const uint8_t*>(value) + layout.sizeOffset, sizeof(count));
    if (count > 0)
        static_cast<JsonWriteTransfer*>(frame.transfer)->NoteCutField(arguments.name);
}

FieldCommandKind JsonWriteKind()
{
    // The table that MakeFieldCommandKind returns is const and shared, so the cut handler is set
    // on a copy.
    FieldCommandKind kind = MakeFieldCommandKind<JsonWriteTransfer>(kManagedJSONWrite);
    kind.cut = &NoteCutField;
    return kind;
}
} // namespace

const FieldCommandKind& GetJsonFieldCommandKind(uint16_t kind)
{
    // Built on first use and kept, so the returned reference stays valid. A kind other than the
    // write one gets the read table.
    static const FieldCommandKind write = JsonWriteKind();
    if (kind == kManagedJSONWrite)
        return write;
    return MakeFieldCommandKind<JsonReadTransfer>(kManagedJSONRead);
}

void TransferManagedFieldsJSONWrite(JsonWriteTransfer& writer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                    MonoScriptCache* cache)
{
    TransferManagedFields(GetJsonFieldCommandKind(kManagedJSONWrite), &writer, object, klass, cache);
}

void TransferManagedFieldsJSONRead(JsonReadTransfer& reader, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                   MonoScriptCache* cache)
{
    TransferManagedFields(GetJsonFieldCommandKind(kManagedJSONRead), &reader, object, klass, cache);
}

void AddJsonWriteCommandSet(ScriptingClassPtr klass, ScriptCommandSet& set, bool& depthWarningGiven)
{
    AddCommandSetEntry(GetJsonFieldCommandKind(kManagedJSONWrite), klass, set, depthWarningGiven);
}

void AddJsonReadCommandSet(ScriptingClassPtr klass, ScriptCommandSet& set, bool& depthWarningGiven)
{
    AddCommandSetEntry(GetJsonFieldCommandKind(kManagedJSONRead), klass, set, depthWarningGiven);
}

// The member names must match those that AnimationCurve's own Transfer looks up, because reading
// JSON goes through that function and not through a counterpart of this one.
void ManagedAnimationCurve::WriteJson(JsonWriteTransfer& transfer)
{
    // Each key declares its own version 2.
    TransferVector<AnimationCurve::KeyframeType> keys;
    for (const AnimationCurve::KeyframeType& key : value.GetKeys())
        keys.push_back(key);
    int32_t preInfinity = value.GetStoredPreInfinity();
    int32_t postInfinity = value.GetStoredPostInfinity();
    int32_t rotationOrder = value.GetRotationOrder();
    transfer.WriteSerializedVersion(2);
    transfer.Transfer(keys, "m_Curve");
    transfer.Transfer(preInfinity, "m_PreInfinity", 1);
    transfer.Transfer(postInfinity, "m_PostInfinity", 1);
    transfer.Transfer(rotationOrder, "m_RotationOrder", 1);
}

// Colour keys of the first layout are four bytes each, 0 to 255.
void ManagedGradient::ReadVersion1(JsonReadTransfer& transfer)
{
    struct ByteColor
    {
        uint8_t r = 0, g = 0, b = 0, a = 0;
        static const char* GetTypeString() { return "ColorRGBA"; }
        void Transfer(JsonReadTransfer& reader)
        {
            reader.Transfer(r, "r");
            reader.Transfer(g, "g");
            reader.Transfer(b, "b");
            reader.Transfer(a, "a");
        }
    };
    static const char* const kKeyNames[Gradient::kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                              "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[Gradient::kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                    "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[Gradient::kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                    "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        ColorRGBA& key = value.m_Keys[i];
        // The bytes start from the key's present colour, so a channel that the text lacks keeps
        // its value to within one byte step: 0.5 becomes 127 and comes back as about 0.498.
        ByteColor bytes{uint8_t(key.r * 255.0f), uint8_t(key.g * 255.0f), uint8_t(key.b * 255.0f),
                        uint8_t(key.a * 255.0f)};
        transfer.Transfer(bytes, kKeyNames[i], 1);
        // A key that is missing altogether is not written back, so its colour does not lose
        // precision by the trip through bytes.
        if (transfer.DidReadLastProperty())
            key = ColorRGBA(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
    }
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        transfer.Transfer(value.m_ColorTimes[i], kColorTimeNames[i], 1);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        transfer.Transfer(value.m_AlphaTimes[i], kAlphaTimeNames[i], 1);
    transfer.Transfer(value.m_Mode, "m_Mode", 1);
    transfer.Transfer(value.m_NumColorKeys, "m_NumColorKeys", 1);
    transfer.Transfer(value.m_NumAlphaKeys, "m_NumAlphaKeys", 1);
    // The counts come from the text, while the gradient has room for kMaxKeys entries of each
    // sort, so a larger count is cut down.
    if (value.m_NumColorKeys > Gradient::kMaxKeys)
        value.m_NumColorKeys = Gradient::kMaxKeys;
    if (value.m_NumAlphaKeys > Gradient::kMaxKeys)
        value.m_NumAlphaKeys = Gradient::kMaxKeys;
    // These come last so that they see the times and the final, limited counts.
    value.EnsureTwoColorKeys();
    value.EnsureTwoAlphaKeys();
}

// ---- Entry operations ---------------------------------------------------------------------------

namespace
{
constexpr uint32_t kEntryFlags = kJsonTransferEntryOperation;

// The reader parses a private copy in place.
JsonReadTransfer* ReadText(const char* text, std::vector<char>& copy, uint32_t flags, String& errorText)
{
    // A null text counts as empty. The reader returned below works inside copy's memory, so the
    // caller must keep that vector alive and unchanged until DestroyJsonReader.
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    copy.assign(text, text + length);
    copy.push_back(0);
    return CreateJsonReader(copy.data(), flags, true, errorText);
}
} // namespace

void ObjectToJson(ScriptingObjectPtr object, String& output, bool prettyPrint, uint32_t transferFlags)
{
    if (object == nullptr)
        return;
    JsonWriteTransfer writer(transferFlags | kEntryFlags);
    TransferManagedFieldsJSONWrite(writer, object, ScriptingObjectGetClass(object), nullptr);
    JsonDocumentToText(writer, output, prettyPrint);
    // The text is already in output by now, so a cut is logged as an error and the caller still
    // gets the shortened text.
    if (const char* cut = writer.GetCutField())
        ErrorString(FormatString("JsonUtility.ToJson: the object nests deeper than serialization goes (depth limit "
                                 "%i, or a field of its own class, first at '%s'); the text leaves that part out.",
                                 kSerializationDepthLimit, cut));
}

ScriptingObjectPtr JsonToNewObject(const char* text, ScriptingClassPtr klass, String& errorText, uint32_t transferFlags)
{
    std::vector<char> copy;
    JsonReadTransfer* reader = ReadText(text, copy, transferFlags | kEntryFlags, errorText);
    if (reader == nullptr)
        return nullptr;
    // The constructor runs before the read, so fields that the text lacks keep the values it gave
    // them. The text has been parsed by this point, so a parse error never costs a constructed
    // object.
    ScriptingObjectPtr object = ScriptingObjectNewAndConstruct(klass);
    // A failed construction skips the read only; the reader is still destroyed below.
    if (object != nullptr)
        TransferManagedFieldsJSONRead(*reader, object, klass, nullptr);
    DestroyJsonReader(reader);
    return object;
}

bool JsonOverwriteObject(const char* text, ScriptingObjectPtr object, String& errorText, uint32_t transferFlags)
{
    if (object == nullptr)
        return false;
    std::vector<char> copy;
    JsonReadTransfer* reader = ReadText(text, copy, transferFlags | kEntryFlags, errorText);
    if (reader == nullptr)
        return false;
    // Parsing has succeeded before the first field is written, which is why a malformed text
    // leaves the object as it was.
    TransferManagedFieldsJSONRead(*reader, object, ScriptingObjectGetClass(object), nullptr);
    DestroyJsonReader(reader);
    return true;
}

// ---- The module -------------------------------------------------------------------------------

namespace
{
// Whether the class derives from SorviEngine.Object, and whether it is a
// script class (a behaviour or scriptable object of the game's own).
bool IsEngineClass(ScriptingClassPtr klass)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // This holds for behaviours and scriptable objects as well, so callers that accept those also
    // ask IsScriptClass.
    return klass != nullptr && common.Object != nullptr && ScriptingClassIsSubclassOfClass(klass, common.Object);
}

bool IsScriptClass(ScriptingClassPtr klass)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    return klass != nullptr &&
           ((common.MonoBehaviour != nullptr && ScriptingClassIsSubclassOfClass(klass, common.MonoBehaviour)) ||
            (common.ScriptableObject != nullptr && ScriptingClassIsSubclassOfClass(klass, common.ScriptableObject)));
}

// JSON has no raw NUL (in a string it is written \u0000): one is refused by
// its own message, not read as the end of the text.
bool RaiseIfRawNul(const String& text)
{
    // ReadText measures the text with strlen and would stop at the first NUL, so the String's full
    // length is searched here. Two characters followed by a NUL give offset 2.
    const void* nul = std::memchr(text.CStr(), 0, text.Length());
    if (nul == nullptr)
        return false;
    RaiseArgumentException("JSON parse error: A raw NUL character at offset %u; write it as \\u0000.",
                           static_cast<unsigned>(static_cast<const char*>(nul) - text.CStr()));
    return true;
}

ScriptingStringPtr JsonUtility_ToJson(ScriptingObjectPtr object, bool prettyPrint)
{
    if (object == nullptr)
        return ScriptingStringNewUTF8("");
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    // A behaviour or scriptable object passes the first test too; the second one lets it through.
    if (IsEngineClass(klass) && !IsScriptClass(klass))
    {
        RaiseArgumentException("JsonUtility.ToJson does not support engine types.");
        return nullptr;
    }
    String text;
    ObjectToJson(object, text, prettyPrint, 0);
    return ScriptingStringNewLength(text.CStr(), static_cast<int32_t>(text.Length()));
}

// A null or empty text gives null before anything else is looked at.
ScriptingObjectPtr JsonUtility_FromJson(ScriptingStringPtr json, ScriptingObjectPtr type)
{
    const String text = ScriptingStringToUTF8(json);
    if (text.Empty())
        return nullptr;
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
    {
        RaiseArgumentNullException("type");
        return nullptr;
    }
    // Script classes are refused here as well, unlike in ToJson and FromJsonOverwrite: JSON can
    // fill an existing behaviour or scriptable object but does not create one.
    if (ScriptingClassIsAbstract(klass) || IsEngineClass(klass))
    {
        RaiseArgumentException("Cannot deserialize JSON to new instances of type '%s.'", ScriptingClassGetName(klass));
        return nullptr;
    }
    if (RaiseIfRawNul(text))
        return nullptr;
    String error;
    ScriptingObjectPtr object = JsonToNewObject(text.CStr(), klass, error, 0);
    // Null with an empty error means that the object could not be made, not that the text was bad,
    // so no parse error is raised for it.
    if (object == nullptr && !error.Empty())
        RaiseArgumentException("%s", error.CStr());
    return object;
}

void JsonUtility_FromJsonOverwrite(ScriptingStringPtr json, ScriptingObjectPtr object)
{
    const String text = ScriptingStringToUTF8(json);
    // This test comes before the argument check, so an empty text does nothing even when the
    // object is null.
    if (text.Empty())
        return;
    if (object == nullptr)
    {
        RaiseArgumentNullException("objectToOverwrite");
        return;
    }
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    if (IsEngineClass(klass) && !IsScriptClass(klass))
    {
        RaiseArgumentException("Engine types cannot be overwritten from JSON outside of the Editor.");
        return;
    }
    if (RaiseIfRawNul(text))
        return;
    String error;
    if (!JsonOverwriteObject(text.CStr(), object, error, 0) && !error.Empty())
        RaiseArgumentException("%s", error.CStr());
}

void InitializeJsonModule()
{
    RegisterFieldCommandExtension(&AddJsonReadCommandSet);
    RegisterFieldCommandExtension(&AddJsonWriteCommandSet);
}

void CleanupJsonModule()
{
    // Removal goes by the function address, so this list must name the same functions as
    // InitializeJsonModule.
    UnregisterFieldCommandExtension(&AddJsonReadCommandSet);
    UnregisterFieldCommandExtension(&AddJsonWriteCommandSet);
}
} // namespace

void RegisterJsonUtilityBindings()
{
    // Names and functions are paired by position, so both arrays must keep the same order. The
    // null entry ends the list of names.
    static const char* const kNames[] = {
        "SorviEngine.JsonUtility::ToJson",
        "SorviEngine.JsonUtility::FromJson",
        "SorviEngine.JsonUtility::FromJsonOverwrite",
        nullptr,
    };
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&JsonUtility_ToJson),
        reinterpret_cast<const void*>(&JsonUtility_FromJson),
        reinterpret_cast<const void*>(&JsonUtility_FromJsonOverwrite),
    };
    RegisterBindingTable(kNames, kFunctions);
}

void RegisterJsonSerializationModule()
{
    // Nothing runs yet: the bindings and the extensions take effect when the module callbacks are
    // called.
    ModuleCallbacks& callbacks = GetModuleCallbacks();
    AddModuleScriptBindingsStep(&RegisterJsonUtilityBindings);
    AddModuleInitializeStep(&InitializeJsonModule);
    callbacks.cleanup.Register(&CleanupJsonModule);
}
