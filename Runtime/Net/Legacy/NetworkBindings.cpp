// The script bindings of the object side of the legacy networking: the
// script BitStream over the packer, view ids, views and their calls, and the
// manager's view operations.
#include <string>

#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Net/Legacy/DeltaBitPacker.h"
#include "Runtime/Net/Legacy/NetworkBitStreamBindings.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

// Wraps a packer for script code without taking ownership: the managed object holds only the raw
// pointer. The caller has to call ReleaseScriptBitStream before the packer goes away. The result
// is null if the managed object could not be created.
ScriptingObjectPtr CreateScriptBitStream(DeltaBitPacker& packer)
{
    ScriptingObjectPtr stream = ScriptingObjectNew(GetCommonScriptingClasses().BitStream);
    if (stream != nullptr)
        ScriptingObjectWriteField<void*>(stream, "m_Ptr", &packer);
    return stream;
}

// Cuts the link to the packer. A script may keep the stream object longer than the call it was
// made for; with the field null, later use ends in an exception from Packer instead of a stale
// pointer.
void ReleaseScriptBitStream(ScriptingObjectPtr stream)
{
    if (stream != nullptr)
        ScriptingObjectWriteField<void*>(stream, "m_Ptr", nullptr);
}

namespace
{
// Every stream binding gets its packer through this check. A null stream and a released one both
// raise a null reference exception; callers test the result as well and then leave the script's
// value untouched.
DeltaBitPacker* Packer(ScriptingObjectPtr self)
{
    DeltaBitPacker* packer = self != nullptr ? ScriptingObjectReadField<DeltaBitPacker*>(self, "m_Ptr") : nullptr;
    if (packer == nullptr)
        RaiseNullReferenceExceptionFormat("CHECK_PTR");
    return packer;
}

// On a released stream this and GetIsWriting both return false, so neither is simply the opposite
// of the other.
bool GetIsReading(ScriptingObjectPtr self)
{
    DeltaBitPacker* packer = Packer(self);
    return packer != nullptr && packer->IsReading();
}
bool GetIsWriting(ScriptingObjectPtr self)
{
    DeltaBitPacker* packer = Packer(self);
    return packer != nullptr && packer->IsWriting();
}
// The script's integer goes in as 0 or 1 and comes back as the bool read or
// written.
void SerializeBool(ScriptingObjectPtr self, int32_t* value)
{
    if (DeltaBitPacker* packer = Packer(self))
    {
        // Any nonzero integer counts as true: a 7 is written as true and handed back as 1.
        bool flag = *value != 0;
        packer->Serialize(flag);
        *value = flag ? 1 : 0;
    }
}
// Script characters have 16 bits, but only the low 8 travel: 0x0141 is sent as 0x41. The narrowed
// value is stored back when writing too, so the script's variable changes as well.
void SerializeChar(ScriptingObjectPtr self, uint16_t* value)
{
    if (DeltaBitPacker* packer = Packer(self))
    {
        // The way back goes through uint8_t because char may be signed; without it, 0xE9 would
        // widen to 0xFFE9.
        char letter = static_cast<char>(*value);
        packer->Serialize(letter);
        *value = static_cast<uint8_t>(letter);
    }
}
// The packer works directly on the script's variable, so a failed read leaves the value that was
// there, or the previous one in delta mode.
void SerializeShort(ScriptingObjectPtr self, int16_t* value)
{
    if (DeltaBitPacker* packer = Packer(self))
        packer->Serialize(*value);
}
void SerializeInt(ScriptingObjectPtr self, int32_t* value)
{
    if (DeltaBitPacker* packer = Packer(self))
        packer->Serialize(*value);
}
// Floats, vectors and quaternions pass on the script's maxDelta; the other types have no such
// argument.
void SerializeFloat(ScriptingObjectPtr self, float* value, float maxDelta)
{
    if (DeltaBitPacker* packer = Packer(self))
        packer->Serialize(*value, maxDelta);
}
// The script's structure is used in place through the pointer, so its memory layout has to match
// Quaternionf. The same holds for Vector3f below.
void SerializeQuaternion(ScriptingObjectPtr self, Quaternionf* value, float maxDelta)
{
    if (DeltaBitPacker* packer = Packer(self))
        packer->Serialize(*value, maxDelta);
}
void SerializeVector(ScriptingObjectPtr self, Vector3f* value, float maxDelta)
{
    if (DeltaBitPacker* packer = Packer(self))
        packer->Serialize(*value, maxDelta);
}
// The managed NetworkViewID shares the engine's three-word layout.
void SerializeViewID(ScriptingObjectPtr self, NetworkViewID* value)
{
    if (DeltaBitPacker* packer = Packer(self))
        packer->Serialize(*value);
}
// A null string is written as an empty one, so the receiver cannot tell the two apart.
void SerializeString(ScriptingObjectPtr self, ScriptingStringPtr* value)
{
    DeltaBitPacker* packer = Packer(self);
    if (packer == nullptr)
        return;
    // The text is copied into a std::string within this statement, because the converted temporary
    // that CStr() points into is gone after it.
    std::string text = *value != nullptr ? ScriptingStringToUTF8(*value).CStr() : "";
    packer->Serialize(text);
    // Only reading replaces the script's string. When writing, the variable keeps its original
    // object, and a null stays null. Conversion through c_str() ends at the first zero byte.
    if (packer->IsReading())
        *value = ScriptingStringNewUTF8(text.c_str());
}

// ---- view ids

void GetUnassigned(NetworkViewID* out)
{
    *out = NetworkViewID::GetUnassigned();
}
// Ownership is known to the manager, so without one no id counts as mine.
bool IsMine(const NetworkViewID* id)
{
    NetworkManager* manager = GetNetworkManagerPointer();
    return manager != nullptr && manager->IsMine(*id);
}
// Returns -1 when there is no manager to ask.
int GetOwner(const NetworkViewID* id)
{
    NetworkManager* manager = GetNetworkManagerPointer();
    return manager != nullptr ? manager->GetViewIDAllocator().FindOwner(*id) : -1;
}
// Uses the engine's own equality, so script and native code agree on when two ids are the same.
// Needs no manager.
bool Compare(const NetworkViewID* a, const NetworkViewID* b)
{
    return *a == *b;
}
ScriptingStringPtr GetString(const NetworkViewID* id)
{
    return ScriptingStringNewUTF8(id->ToString().c_str());
}

// ---- views

ScriptingObjectPtr Find(const NetworkViewID* id)
{
    // A missing manager and an unknown id both give the script null, without an exception.
    NetworkManager* manager = GetNetworkManagerPointer();
    NetworkView* view = manager != nullptr ? manager->FindNetworkView(*id) : nullptr;
    return view != nullptr ? GetScriptingWrapper(view) : nullptr;
}
// The converted name is a temporary that lives until the call returns, so view->RPC may use the
// pointer only during the call unless it copies the text. Mode and arguments are passed on without
// a check here.
void RPC(ScriptingObjectPtr self, ScriptingStringPtr name, int mode, ScriptingArrayPtr arguments)
{
    if (NetworkView* view = NativeObjectOrRaise<NetworkView>(self))
        view->RPC(ScriptingStringToUTF8(name).CStr(), mode, arguments);
}
// The target is a player number, read through a pointer because the script passes it by reference.
void RPCTarget(ScriptingObjectPtr self, ScriptingStringPtr name, const int32_t* target, ScriptingArrayPtr arguments)
{
    if (NetworkView* view = NativeObjectOrRaise<NetworkView>(self))
        view->RPCToPlayer(ScriptingStringToUTF8(name).CStr(), *target, arguments);
}
// A view that observes nothing returns null; only a missing view raises.
ScriptingObjectPtr GetObserved(ScriptingObjectPtr self)
{
    NetworkView* view = NativeObjectOrRaise<NetworkView>(self);
    Component* observed = view != nullptr ? view->GetObserved() : nullptr;
    return observed != nullptr ? GetScriptingWrapper(observed) : nullptr;
}
// The two objects are treated differently: a missing view raises, while a null component is a
// valid value and reaches SetObserved as null.
void SetObserved(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    if (NetworkView* view = NativeObjectOrRaise<NetworkView>(self))
        view->SetObserved(NativeObjectOrNull<Component>(value));
}
// The 0 covers only the case where the view is missing and an exception has been raised.
int GetStateSynchronization(ScriptingObjectPtr self)
{
    NetworkView* view = NativeObjectOrRaise<NetworkView>(self);
    return view != nullptr ? view->GetStateSynchronization() : 0;
}
void SetStateSynchronization(ScriptingObjectPtr self, int mode)
{
    if (NetworkView* view = NativeObjectOrRaise<NetworkView>(self))
        view->SetStateSynchronization(mode);
}
int GetGroup(ScriptingObjectPtr self)
{
    NetworkView* view = NativeObjectOrRaise<NetworkView>(self);
    return view != nullptr ? static_cast<int>(view->GetGroup()) : 0;
}
// The script's signed number becomes unsigned here, so -1 would arrive as 4294967295.
void SetGroup(ScriptingObjectPtr self, int group)
{
    if (NetworkView* view = NativeObjectOrRaise<NetworkView>(self))
        view->SetGroup(static_cast<unsigned>(group));
}
// The output is written on every path, with the unassigned id if the view is missing, so the
// script never sees an uninitialised value.
void GetViewID(ScriptingObjectPtr self, NetworkViewID* out)
{
    NetworkView* view = NativeObjectOrRaise<NetworkView>(self);
    *out = view != nullptr ? view->GetViewID() : NetworkViewID::GetUnassigned();
}
void SetViewID(ScriptingObjectPtr self, const NetworkViewID* id)
{
    if (NetworkView* view = NativeObjectOrRaise<NetworkView>(self))
        view->SetViewID(*id);
}
// False can mean a missing view, for which an exception is raised too, or the result of the view's
// own SetScope.
bool SetScope(ScriptingObjectPtr self, const int32_t* player, bool relevant)
{
    NetworkView* view = NativeObjectOrRaise<NetworkView>(self);
    return view != nullptr && view->SetScope(*player, relevant);
}

// ---- the manager's view operations

void AllocateViewID(NetworkViewID* out)
{
    // Without a manager the script gets the unassigned id and no exception, so it has to compare
    // the result if it matters.
    NetworkManager* manager = GetNetworkManagerPointer();
    *out = manager != nullptr ? manager->AllocateViewID() : NetworkViewID::GetUnassigned();
}
// This and the other void manager operations below do nothing when there is no manager; no
// exception is raised.
void Destroy(const NetworkViewID* id)
{
    if (NetworkManager* manager = GetNetworkManagerPointer())
        manager->Destroy(*id);
}
void DestroyPlayerObjects(const int32_t* player)
{
    if (NetworkManager* manager = GetNetworkManagerPointer())
        manager->DestroyPlayerObjects(*player);
}
// Player, view id and group mask are handed on together, and the manager decides which calls match
// them.
void RemoveRPCs(const int32_t* player, const NetworkViewID* id, uint32_t groupMask)
{
    if (NetworkManager* manager = GetNetworkManagerPointer())
        manager->RemoveRPCs(*player, *id, groupMask);
}
// Creates a copy of the prefab through the manager, not through a plain local clone, and returns
// the script object of the copy.
ScriptingObjectPtr Instantiate(ScriptingObjectPtr prefab, const Vector3f* position, const Quaternionf* rotation,
                               int group)
{
    NetworkManager* manager = GetNetworkManagerPointer();
    Object* object = NativeObjectOrNull<Object>(prefab);
    // A missing manager and a missing prefab take the same path: an exception is raised for the
    // prefab argument and null is returned.
    if (manager == nullptr || object == nullptr)
    {
        RaiseNullReferenceExceptionForObject(prefab);
        return nullptr;
    }
    Object* clone = manager->Instantiate(*object, *position, *rotation, static_cast<unsigned>(group));
    // The manager may return no object, in which case the script receives null without an
    // exception.
    return clone != nullptr ? GetScriptingWrapper(clone) : nullptr;
}
void SetLevelPrefix(int prefix)
{
    if (NetworkManager* manager = GetNetworkManagerPointer())
        manager->SetLevelPrefix(prefix);
}

// The single list of script method names and their native functions. It is expanded twice below,
// once for each array, so that a new binding needs one line here and the arrays cannot get out of
// step.
#define SORVI_NETWORK_BINDINGS(X)                                                                                      \
    X("SorviEngine.BitStream::Serializeb", SerializeBool)                                                              \
    X("SorviEngine.BitStream::Serializec", SerializeChar)                                                              \
    X("SorviEngine.BitStream::Serializes", SerializeShort)                                                             \
    X("SorviEngine.BitStream::Serializei", SerializeInt)                                                               \
    X("SorviEngine.BitStream::Serializef", SerializeFloat)                                                             \
    X("SorviEngine.BitStream::INTERNAL_CALL_Serializeq", SerializeQuaternion)                                          \
    X("SorviEngine.BitStream::INTERNAL_CALL_Serializev", SerializeVector)                                              \
    X("SorviEngine.BitStream::INTERNAL_CALL_Serializen", SerializeViewID)                                              \
    X("SorviEngine.BitStream::Serialize", SerializeString)                                                             \
    X("SorviEngine.BitStream::get_isReading", GetIsReading)                                                            \
    X("SorviEngine.BitStream::get_isWriting", GetIsWriting)                                                            \
    X("SorviEngine.NetworkViewID::INTERNAL_get_unassigned", GetUnassigned)                                             \
    X("SorviEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine", IsMine)                                              \
    X("SorviEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner", GetOwner)                                          \
    X("SorviEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare", Compare)                                            \
    X("SorviEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString", GetString)                                        \
    X("SorviEngine.NetworkView::INTERNAL_CALL_Find", Find)                                                             \
    X("SorviEngine.NetworkView::Internal_RPC", RPC)                                                                    \
    X("SorviEngine.NetworkView::INTERNAL_CALL_Internal_RPC_Target", RPCTarget)                                         \
    X("SorviEngine.NetworkView::get_observed", GetObserved)                                                            \
    X("SorviEngine.NetworkView::set_observed", SetObserved)                                                            \
    X("SorviEngine.NetworkView::get_stateSynchronization", GetStateSynchronization)                                    \
    X("SorviEngine.NetworkView::set_stateSynchronization", SetStateSynchronization)                                    \
    X("SorviEngine.NetworkView::get_group", GetGroup)                                                                  \
    X("SorviEngine.NetworkView::set_group", SetGroup)                                                                  \
    X("SorviEngine.NetworkView::Internal_GetViewID", GetViewID)                                                        \
    X("SorviEngine.NetworkView::INTERNAL_CALL_Internal_SetViewID", SetViewID)                                          \
    X("SorviEngine.NetworkView::INTERNAL_CALL_SetScope", SetScope)                                                     \
    X("SorviEngine.Network::Internal_AllocateViewID", AllocateViewID)                                                  \
    X("SorviEngine.Network::INTERNAL_CALL_Destroy", Destroy)                                                           \
    X("SorviEngine.Network::INTERNAL_CALL_DestroyPlayerObjects", DestroyPlayerObjects)                                 \
    X("SorviEngine.Network::INTERNAL_CALL_Internal_RemoveRPCs", RemoveRPCs)                                            \
    X("SorviEngine.Network::INTERNAL_CALL_Instantiate", Instantiate)                                                   \
    X("SorviEngine.Network::SetLevelPrefix", SetLevelPrefix)

// Picks the name from each entry; the function argument is dropped.
#define SORVI_BINDING_NAME(name, function) name,
// Picks the function and erases its type. The compiler can no longer compare signatures, so each
// function's parameters must match the managed declaration by hand.
#define SORVI_BINDING_FUNCTION(name, function) reinterpret_cast<const void*>(&function),
// Entry i here belongs to entry i of kBindingFunctions, as both come from the same list in the
// same order. A null ends each array, since no count is passed along.
const char* const kBindingNames[] = {SORVI_NETWORK_BINDINGS(SORVI_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_NETWORK_BINDINGS(SORVI_BINDING_FUNCTION) nullptr};
#undef SORVI_BINDING_FUNCTION
#undef SORVI_BINDING_NAME
} // namespace

// The only function here that makes the bindings known to the runtime. Both arrays have static
// storage, so their pointers stay valid after this call.
void ProvideNetworkBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
