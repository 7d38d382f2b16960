// The scripting runtime's side of remote procedure calls: the RPC method of
// each script, its arguments checked and packed on the sending side and
// unpacked into managed values on arrival, OnNetworkInstantiate and
// OnSerializeNetworkView. Managed layouts are read through the runtime's
// field accessors, never at fixed offsets.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Scripts/MonoLoader.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Net/Legacy/DeltaBitPacker.h"
#include "Runtime/Net/Legacy/NetworkBitStreamBindings.h"
#include "Runtime/Net/Legacy/NetworkLog.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/RakNet/StringCompressor.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// The runtime's type kinds the calls use.
enum : int
{
    // These values are compared with what ScriptingTypeGetKind returns, so they must stay equal to
    // the runtime's own.
    kKindBoolean = 0x02,
    kKindU1 = 0x05,
    kKindI4 = 0x08,
    kKindR4 = 0x0c,
    kKindString = 0x0e,
    kKindValueType = 0x11,
    kKindArray = 0x1d,
};

// How a parameter travels. A single byte has no entry here, because bytes are accepted only as
// array elements.
enum class Param
{
    kUnsupported,
    kBool,
    kInt,
    kFloat,
    kString,
    kPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    kMessageInfo,
    kArray,
};

Param KindOf(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return Param::kUnsupported;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // The kind settles primitives, strings and arrays. All structs share one kind, so they are
    // told apart by class identity, and a struct not listed here is unsupported.
    switch (ScriptingTypeGetKind(ScriptingClassGetType(klass)))
    {
    case kKindBoolean:
        return Param::kBool;
    case kKindI4:
        return Param::kInt;
    case kKindR4:
        return Param::kFloat;
    case kKindString:
        return Param::kString;
    case kKindArray:
        return Param::kArray;
    case kKindValueType:
        if (klass == common.NetworkPlayer)
            return Param::kPlayer;
        if (klass == common.NetworkViewID)
            return Param::kViewID;
        if (klass == common.Vector3)
            return Param::kVector3;
        if (klass == common.Quaternion)
            return Param::kQuaternion;
        if (klass == common.NetworkMessageInfo)
            return Param::kMessageInfo;
        return Param::kUnsupported;
    default:
        return Param::kUnsupported;
    }
}

// Array elements that may travel, by the element class.
bool IsArrayElement(ScriptingClassPtr element)
{
    if (element == nullptr)
        return false;
    const int kind = ScriptingTypeGetKind(ScriptingClassGetType(element));
    // Bytes are tested by kind because KindOf reports them as unsupported. Strings and nested
    // arrays stay out: Marshal copies the elements as raw memory, which for them would be
    // references that mean nothing to another process.
    if (kind == kKindBoolean || kind == kKindU1 || kind == kKindI4 || kind == kKindR4)
        return true;
    const Param param = KindOf(element);
    return param == Param::kPlayer || param == Param::kViewID || param == Param::kVector3 ||
           param == Param::kQuaternion;
}

// A text of its own per call: one message may name two classes.
std::string ClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingTypeGetName(ScriptingClassGetType(klass)).CStr() : "null";
}

ScriptingObjectPtr ArgumentAt(ScriptingArrayPtr arguments, size_t index)
{
    // The argument list is an array of object references, so the step between elements is the size
    // of a pointer.
    return *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(arguments, index, sizeof(ScriptingObjectPtr)));
}

template <class T> T Field(ScriptingObjectPtr boxed, const char* name)
{
    return ScriptingObjectReadField<T>(boxed, name);
}

// A boxed value of the class with its fields written by name; the call
// passes its unboxed data.
template <class... Fields> ScriptingObjectPtr Box(ScriptingClassPtr klass, Fields... fields)
{
    // The type of each value passed in decides the type that is written, so it must match the
    // managed field's type.
    ScriptingObjectPtr boxed = ScriptingObjectNew(klass);
    (ScriptingObjectWriteField(boxed, fields.first, fields.second), ...);
    return boxed;
}

// The script value of a message info: its fields are flat (time, sender
// index, the view id's three words).
ScriptingObjectPtr BoxMessageInfo(const NetworkMessageInfo& info)
{
    return Box(GetCommonScriptingClasses().NetworkMessageInfo, std::pair{"m_TimeStamp", info.timestamp},
               std::pair{"m_Sender", info.sender}, std::pair{"m_ViewA", info.networkView.levelPrefix},
               std::pair{"m_ViewB", info.networkView.id}, std::pair{"m_ViewC", info.networkView.type});
}

// Both directions of a call. Sending goes through FindAndMarshal, which checks the arguments
// against each script that declares the method and packs them once. Arrival goes through
// InvokeRPCOnScripts, which rewinds the stream and lets InvokeRPC decode it for each such script.
// The stream carries no type information, so the layout Marshal writes and the one InvokeRPC reads
// have to be changed together. The class holds no state of its own.
class ScriptingRPCDispatch final : public RPCScriptDispatch
{
public:
    bool FindAndMarshal(GameObject& gameObject, const char* name, void* arguments, BitStream& stream) override;
    bool InvokeRPCOnScripts(GameObject& gameObject, const char* name, BitStream& stream,
                            const NetworkMessageInfo& info) override;
    void CallOnNetworkInstantiate(Transform& transform, const NetworkMessageInfo& info) override;
    bool IsScript(const Component& component) const override { return ObjectCast<MonoBehaviour>(&component); }
    void SerializeScript(Component& script, DeltaBitPacker& packer, const NetworkMessageInfo& info) override;

private:
    static int FindRPCMethod(Component& component, const char* name, ScriptingMethod& method);
    static bool Marshal(const ScriptingMethod& method, ScriptingArrayPtr arguments, BitStream& stream, bool write);
    static bool InvokeRPC(MonoBehaviour& script, const ScriptingMethod& method, BitStream& stream,
                          const NetworkMessageInfo& info);
};

// Returns 1 when the method was found and may be called, 0 when a loaded script doesn't declare
// it, so the caller can try the next one, and -1 after a logged error, which ends the whole call.
int ScriptingRPCDispatch::FindRPCMethod(Component& component, const char* name, ScriptingMethod& method)
{
    MonoBehaviour* script = ObjectCast<MonoBehaviour>(&component);
    if (script == nullptr)
    {
        NetworkError(&component, "RPC call failed because the observed object is not a script.");
        return -1;
    }
    method = script->FindMethodByName(name);
    if (!method.IsNull())
    {
        // Both sending and arrival come through here, so a peer cannot start a script method that
        // lacks the attribute by naming it.
        if (ScriptingMethodHasAttribute(method.method, GetCommonScriptingClasses().RPC))
            return 1;
        NetworkError(&component,
                     "RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to "
                     "add the RPC attribute in front of the function declaration",
                     name, script->GetScriptClassName().CStr());
        return -1;
    }
    // The lookup found nothing. With a live instance the script simply has no such method; without
    // one it never loaded, and that is an error.
    if (script->GetInstance() != nullptr)
        return 0;
    NetworkError(&component, "RPC call failed because the script couldn't be loaded. The function was '%s'.", name);
    return -1;
}

// Checks the arguments against one method and, if write is set, packs them in order. Earlier
// arguments may already be in the stream when a later one fails, so the stream must not be sent
// after a false result.
bool ScriptingRPCDispatch::Marshal(const ScriptingMethod& method, ScriptingArrayPtr arguments, BitStream& stream,
                                   bool write)
{
    const char* name = ScriptingMethodGetName(method.method);
    const int declared = ScriptingMethodGetParamCount(method.method);
    const size_t supplied = arguments != nullptr ? ScriptingArrayLength(arguments) : 0;
    // One argument fewer is allowed for a trailing NetworkMessageInfo, which the receiver fills
    // in. With 3 declared, 2 or 3 supplied pass here, and the loop then checks the class of the
    // third. Adding 1 to supplied avoids subtracting from an unsigned 0.
    if (supplied != size_t(declared) && supplied + 1 != size_t(declared))
    {
        NetworkError(nullptr,
                     "Sending RPC '%s' failed because the number of supplied parameters doesn't match the rpc "
                     "declaration. Expected %d but got %zd parameters.",
                     name, declared, supplied);
        return false;
    }
    for (int i = 0; i < declared; ++i)
    {
        ScriptingTypePtr type = ScriptingMethodGetParamType(method.method, i);
        ScriptingClassPtr declaredClass = ScriptingClassFromType(type);
        // Reached only when the last argument was left out, so returning true here skips no
        // further parameter.
        if (size_t(i) == supplied)
        {
            if (KindOf(declaredClass) == Param::kMessageInfo)
                return true;
            NetworkError(nullptr,
                         "Sending RPC '%s' failed because the number of supplied parameters doesn't match the RPC "
                         "declaration. Expected %d but got %zd parameters.",
                         name, declared, supplied);
            return false;
        }
        ScriptingObjectPtr argument = ArgumentAt(arguments, size_t(i));
        // A null carries no class to compare and no value to pack, so even strings and arrays must
        // not be null.
        if (argument == nullptr)
        {
            NetworkError(nullptr, "Sending RPC failed because '%s' parameter %d was null", name, i);
            return false;
        }
        ScriptingClassPtr suppliedClass = ScriptingObjectGetClass(argument);
        const int declaredKind = ScriptingTypeGetKind(ScriptingClassGetType(declaredClass));
        const int suppliedKind = ScriptingTypeGetKind(ScriptingClassGetType(suppliedClass));
        // For primitives and strings the kind is enough. Structs and arrays need the same class as
        // well, otherwise a Quaternion would be accepted for a Vector3, since both have the value
        // type kind.
        if (declaredKind != suppliedKind || (declaredKind == kKindValueType && declaredClass != suppliedClass) ||
            (declaredKind == kKindArray && declaredClass != suppliedClass))
        {
            NetworkError(nullptr,
                         "Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. Expected '%s' "
                         "but got '%s'",
                         name, i, ClassName(declaredClass).c_str(), ClassName(suppliedClass).c_str());
            return false;
        }
        const Param kind = KindOf(suppliedClass);
        const bool array = kind == Param::kArray && IsArrayElement(ScriptingTypeGetClass(type));
        // A message info supplied by the caller is refused too, as nothing in the stream stands
        // for one.
        if (kind == Param::kUnsupported || kind == Param::kMessageInfo || (kind == Param::kArray && !array))
        {
            NetworkError(nullptr, "Sending RPC failed because '%s' parameter %d (%s) is not supported.", name, i,
                         ClassName(suppliedClass).c_str());
            return false;
        }
        // The checks above run for every script that declares the method, while the writing
        // happens for one of them only.
        if (!write)
            continue;
        // Strings and arrays are references themselves; the other kinds arrive boxed and are read
        // through a pointer to the value inside.
        void* value = kind == Param::kString || kind == Param::kArray ? nullptr : ScriptingObjectUnbox(argument);
        switch (kind)
        {
        case Param::kBool:
            stream.Write(*static_cast<uint8_t*>(value) != 0);
            break;
        case Param::kInt:
            stream.Write(*static_cast<int32_t*>(value));
            break;
        case Param::kFloat:
        {
            // The bits are copied unchanged, so the float reaches the stream exactly as it was.
            uint32_t bits;
            memcpy(&bits, value, 4);
            stream.Write(bits);
            break;
        }
        case Param::kString:
        {
            const String text = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(argument));
            // The limit counts the encoded UTF-8 length, so text outside ASCII reaches it with
            // fewer characters.
            if (text.Length() > 4095)
                NetworkError(nullptr, "Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
            StringCompressor::Instance()->EncodeString(text.CStr(), 4096, &stream);
            break;
        }
        case Param::kPlayer:
            stream.Write(Field<int32_t>(argument, "index"));
            break;
        case Param::kViewID:
            // The fields a, b and c are the level prefix, id and type, in the order InvokeRPC puts
            // them back.
            NetworkViewID{Field<uint32_t>(argument, "a"), Field<uint32_t>(argument, "b"),
                          Field<uint32_t>(argument, "c")}
                .Write(stream);
            break;
        case Param::kVector3:
        case Param::kQuaternion:
            // One loop serves both types: a Vector3 stops before w and writes 12 bytes, a
            // Quaternion writes 16.
            for (const char* axis : {"x", "y", "z", "w"})
            {
                if (kind == Param::kVector3 && axis[0] == 'w')
                    break;
                const float component = Field<float>(argument, axis);
                uint32_t bits;
                memcpy(&bits, &component, 4);
                stream.Write(bits);
            }
            break;
        case Param::kArray:
        {
            ScriptingArrayPtr elements = reinterpret_cast<ScriptingArrayPtr>(argument);
            const size_t length = ScriptingArrayLength(elements);
            const int size = ScriptingArrayElementSize(suppliedClass);
            // The element count goes first, then the elements as one block: three Vector3 take 4 +
            // 36 bytes. An empty array sends just the count, as it has no first element to point
            // at.
            stream.Write(static_cast<int32_t>(length));
            if (length > 0)
                stream.Write(ScriptingArrayElementPtr(elements, 0, size), length * size_t(size));
            break;
        }
        // The kinds without a case were already refused above.
        default:
            break;
        }
    }
    return true;
}

bool ScriptingRPCDispatch::FindAndMarshal(GameObject& gameObject, const char* name, void* arguments, BitStream& stream)
{
    bool found = false;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        // Other components are skipped here because FindRPCMethod reports an error for anything
        // that is not a script.
        if (ObjectCast<MonoBehaviour>(component) == nullptr)
            continue;
        ScriptingMethod method;
        const int result = FindRPCMethod(*component, name, method);
        if (result < 0)
            return false;
        if (result == 0)
            continue;
        // Only the first matching script writes the arguments, since the receiver reads the same
        // bytes again for each script. Later ones are still checked, and a single mismatch fails
        // the call.
        if (!Marshal(method, static_cast<ScriptingArrayPtr>(arguments), stream, !found))
            return false;
        found = true;
    }
    if (!found)
        NetworkError(&gameObject,
                     "RPC call failed because the function '%s' does not exist in the any script attached to'%s'", name,
                     gameObject.GetName());
    return found;
}

// Decodes all parameters first and calls the method only if every one of them fitted, so a script
// never runs with half of its arguments.
bool ScriptingRPCDispatch::InvokeRPC(MonoBehaviour& script, const ScriptingMethod& method, BitStream& stream,
                                     const NetworkMessageInfo& info)
{
    const int declared = ScriptingMethodGetParamCount(method.method);
    // One slot per parameter, holding what the invocation expects: a pointer to the data for
    // primitives and structs, the reference itself for strings and arrays.
    std::vector<void*> arguments(size_t(declared > 0 ? declared : 0), nullptr);
    // Primitive arguments are passed as pointers to their bytes.
    std::vector<std::array<uint8_t, 8>> bytes(arguments.size());
    // Eight bytes hold any of the primitives used here. Neither vector is resized after this, so
    // the pointers stay valid until the method is invoked.
    std::vector<uint8_t*> storage(arguments.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        storage[i] = bytes[i].data();
    DeltaBitPacker packer(stream, true);
    bool match = true;
    for (int i = 0; i < declared && match; ++i)
    {
        ScriptingTypePtr type = ScriptingMethodGetParamType(method.method, i);
        ScriptingClassPtr klass = ScriptingClassFromType(type);
        ScriptingObjectPtr boxed = nullptr;
        // Cases that fill their slot themselves end in continue, which goes on to the next
        // parameter. Those that end in break leave a boxed struct behind, which is unboxed after
        // the switch.
        switch (KindOf(klass))
        {
        case Param::kBool:
        {
            bool value = false;
            packer.Serialize(value);
            memcpy(storage[size_t(i)], &value, sizeof(value));
            arguments[size_t(i)] = storage[size_t(i)];
            continue;
        }
        case Param::kInt:
        {
            int32_t value = 0;
            packer.Serialize(value);
            memcpy(storage[size_t(i)], &value, sizeof(value));
            arguments[size_t(i)] = storage[size_t(i)];
            continue;
        }
        case Param::kFloat:
        {
            float value = 0;
            packer.Serialize(value, 0);
            memcpy(storage[size_t(i)], &value, sizeof(value));
            arguments[size_t(i)] = storage[size_t(i)];
            continue;
        }
        case Param::kString:
        {
            std::string text;
            packer.Serialize(text);
            arguments[size_t(i)] = ScriptingStringNewUTF8(text.c_str());
            continue;
        }
        case Param::kPlayer:
        {
            int32_t value = 0;
            packer.Serialize(value);
            // Structs are built by field name, so nothing here depends on how the runtime lays
            // them out.
            boxed = Box(klass, std::pair{"index", value});
            break;
        }
        case Param::kViewID:
        {
            NetworkViewID id;
            packer.Serialize(id);
            boxed = Box(klass, std::pair{"a", id.levelPrefix}, std::pair{"b", id.id}, std::pair{"c", id.type});
            break;
        }
        case Param::kVector3:
        {
            Vector3f v;
            packer.Serialize(v, 0);
            boxed = Box(klass, std::pair{"x", v.x}, std::pair{"y", v.y}, std::pair{"z", v.z});
            break;
        }
        case Param::kQuaternion:
        {
            Quaternionf q;
            packer.Serialize(q, 0);
            boxed = Box(klass, std::pair{"x", q.x}, std::pair{"y", q.y}, std::pair{"z", q.z}, std::pair{"w", q.w});
            break;
        }
        case Param::kMessageInfo:
            // Reads nothing from the stream: the value comes from what the receiver knows about
            // the message, which is why the sender may leave it out.
            boxed = BoxMessageInfo(info);
            break;
        case Param::kArray:
        {
            ScriptingClassPtr element = ScriptingTypeGetClass(type);
            // Starts at -1, so a read that leaves it untouched is refused by the test below.
            int32_t length = -1;
            packer.Serialize(length);
            // A missing element class gives 0 and is refused. The test below multiplies in 64
            // bits: 536,870,912 one-byte elements need 4,294,967,296 bits, which 32 bits would
            // wrap to 0 and let through.
            const int size = element != nullptr ? ScriptingClassArrayElementSize(element) : 0;
            // A length the rest of the stream cannot hold is a mismatch
            // before any array is made.
            if (!IsArrayElement(element) || length < 0 || size <= 0 ||
                uint64_t(length) * uint64_t(size) * 8 > stream.GetNumberOfUnreadBits())
            {
                match = false;
                continue;
            }
            ScriptingArrayPtr array = ScriptingArrayNew(element, uintptr_t(length));
            if (length > 0)
                packer.SerializeBytes(static_cast<uint8_t*>(ScriptingArrayElementPtr(array, 0, size)),
                                      size_t(length) * size_t(size));
            arguments[size_t(i)] = array;
            continue;
        }
        default:
            match = false;
            continue;
        }
        arguments[size_t(i)] = boxed != nullptr ? ScriptingObjectUnbox(boxed) : nullptr;
    }
    // A stream that ran short shows up in the packer's state, so the single reads need no check of
    // their own.
    if (!match || !packer.IsOk())
    {
        NetworkError(&script,
                     "Failed to invoke arriving RPC method because the parameters didn't match the function "
                     "declaration. '%s' of '%s'.",
                     ScriptingMethodGetName(method.method), script.GetScriptClassName().CStr());
        return false;
    }
    if (ScriptingThreadCurrent() == nullptr)
    {
        NetworkError(&script, "Thread is not attached to scripting runtime");
        return false;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result =
        ScriptingMethodInvoke(method.method, script.GetInstance(), arguments.data(), &exception);
    // A script's exception comes back through the pointer instead of unwinding through this code.
    // It is logged against the script and counts as a failed call.
    if (exception != nullptr)
    {
        LogScriptingException(exception, script.GetInstanceID(), nullptr);
        return false;
    }
    // A returned object is offered as a coroutine, so an RPC method can be written as one.
    if (result != nullptr)
        script.TryCreateAndRunCoroutine(method, result);
    return true;
}

bool ScriptingRPCDispatch::InvokeRPCOnScripts(GameObject& gameObject, const char* name, BitStream& stream,
                                              const NetworkMessageInfo& info)
{
    // Remembers where the parameters begin. Each InvokeRPC moves the read position, so without the
    // reset below a second script would start reading after the first one's arguments.
    const size_t start = stream.GetReadOffset();
    bool found = false;
    // The count is read again on each pass, because the scripts run inside the loop and may change
    // the components.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MonoBehaviour* script = ObjectCast<MonoBehaviour>(gameObject.GetComponentAtIndex(i));
        if (script == nullptr)
            continue;
        ScriptingMethod method;
        const int result = FindRPCMethod(*script, name, method);
        if (result < 0)
            return false;
        if (result == 0)
            continue;
        // Set before the call, so that a method which exists but fails is not also reported as
        // missing. A failure ends the loop, and scripts further on are not called.
        found = true;
        stream.SetReadOffset(start);
        if (!InvokeRPC(*script, method, stream, info))
            return false;
    }
    if (!found)
        NetworkError(&gameObject,
                     "RPC call failed because the function '%s' does not exist in any script attached to'%s'", name,
                     gameObject.GetName());
    return found;
}

void ScriptingRPCDispatch::CallOnNetworkInstantiate(Transform& transform, const NetworkMessageInfo& info)
{
    GameObject* gameObject = transform.GetGameObject();
    for (size_t i = 0; gameObject != nullptr && i < gameObject->GetComponentCount(); ++i)
    {
        MonoBehaviour* script = ObjectCast<MonoBehaviour>(gameObject->GetComponentAtIndex(i));
        if (script == nullptr)
            continue;
        // The method is looked up directly here, not through FindRPCMethod, so it needs no RPC
        // attribute. The check for an unloaded script therefore has to be made here, and it skips
        // just that script.
        if (script->GetInstance() == nullptr)
        {
            NetworkError(gameObject, "Network instantiated object, %s, has a missing script component attached",
                         gameObject->GetName());
            continue;
        }
        const ScriptingMethod method = script->FindMethodByName("OnNetworkInstantiate");
        if (method.IsNull())
            continue;
        // With nothing to read, the method may declare no parameter or a NetworkMessageInfo. An
        // int, for example, would find no bits and be reported as a mismatch.
        BitStream empty;
        // Works on a copy, because the children below are given the caller's info. The scripts see
        // an unassigned view id.
        NetworkMessageInfo unassigned = info;
        unassigned.networkView = NetworkViewID::GetUnassigned();
        InvokeRPC(*script, method, empty, unassigned);
    }
    // Parents are called before their children, each branch being finished before the next one
    // starts.
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CallOnNetworkInstantiate(*transform.GetChild(i), info);
}

void ScriptingRPCDispatch::SerializeScript(Component& component, DeltaBitPacker& packer, const NetworkMessageInfo& info)
{
    MonoBehaviour* script = ObjectCast<MonoBehaviour>(&component);
    if (script == nullptr || script->GetInstance() == nullptr)
        return;
    const ScriptingMethod method = script->FindMethodByName("OnSerializeNetworkView");
    // The method is invoked with exactly two arguments, so a declaration with another count is
    // passed over without an error.
    if (method.IsNull() || ScriptingMethodGetParamCount(method.method) != 2)
        return;
    ScriptingObjectPtr stream = CreateScriptBitStream(packer);
    ScriptingObjectPtr boxed = BoxMessageInfo(info);
    // The stream is a reference and is passed as it is, while the message info is a struct and is
    // passed as a pointer to its unboxed data.
    void* arguments[2] = {stream, ScriptingObjectUnbox(boxed)};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodInvoke(method.method, script->GetInstance(), arguments, &exception);
    // Comes before the exception check, so the stream object is released whether or not the script
    // threw.
    ReleaseScriptBitStream(stream);
    if (exception != nullptr)
        LogScriptingException(exception, script->GetInstanceID(), nullptr);
}
} // namespace

RPCScriptDispatch& GetScriptingRPCDispatch()
{
    // Created on the first call and then shared by all callers, which works because the dispatch
    // keeps nothing between calls.
    static ScriptingRPCDispatch dispatch;
    return dispatch;
}
