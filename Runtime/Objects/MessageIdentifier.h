#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Objects/TypeRegistry.h"

class Object;

// What travels with a message: the payload's type (or null) and its value.
struct MessagePayload
{
    const TypeDescriptor* type = nullptr;
    intptr_t value = 0;
    int32_t extra = 0;

    static MessagePayload None() { return MessagePayload(); }
    static MessagePayload WithPointer(const TypeDescriptor* type, const void* pointer)
    {
        MessagePayload p;
        p.type = type;
        p.value = reinterpret_cast<intptr_t>(pointer);
        return p;
    }
    template <class T> static MessagePayload WithObject(T* object) { return WithPointer(TypeOf<T>(), object); }
    static MessagePayload WithInt(int32_t v)
    {
        MessagePayload p;
        p.type = TypeOf<int>();
        p.value = v;
        return p;
    }
    static MessagePayload WithBool(bool v)
    {
        MessagePayload p;
        p.type = TypeOf<bool>();
        p.value = v ? 1 : 0;
        return p;
    }
    static MessagePayload WithFloat(float v)
    {
        MessagePayload p;
        p.type = TypeOf<float>();
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        p.value = static_cast<intptr_t>(bits);
        return p;
    }

    int32_t GetInt() const { return static_cast<int32_t>(value); }
    bool GetBool() const { return value != 0; }
    float GetFloat() const
    {
        const uint32_t bits = static_cast<uint32_t>(value);
        float v;
        std::memcpy(&v, &bits, sizeof(v));
        return v;
    }
    template <class T> T* GetPointer() const { return reinterpret_cast<T*>(value); }
};

// One named message that engine code and scripts send to the components of a
// game object. Every message is a global built during static initialisation;
// its id is -1 until MessageDispatchTable::Init assigns the ids.
class ScriptMessageID
{
public:
    enum Options : uint32_t
    {
        kNoOptions = 0,
        // Delivered to a class's general handler (script components) when the
        // class has no handler of its own.
        kSendToScripts = 1,
        // Not delivered to a script component that is not enabled.
        kDontSendToDisabled = 4,
        // Has a bit in the handled-messages masks; such messages get the lowest ids.
        kUseMessageMask = 8,
    };

    ScriptMessageID(const char* name, uint32_t options, const TypeDescriptor* parameterType = nullptr,
                    const char* scriptParameterTypeName = nullptr);
    // Leaves the registration list (the built-in messages live until exit).
    ~ScriptMessageID();
    ScriptMessageID(const ScriptMessageID&) = delete;
    ScriptMessageID& operator=(const ScriptMessageID&) = delete;

    const char* GetName() const { return m_Name; }
    const char* GetScriptParameterTypeName() const { return m_ScriptParameterTypeName; }
    int32_t GetMessageID() const { return m_MessageID; }
    const TypeDescriptor* GetParameterType() const { return m_ParameterType; }
    uint32_t GetOptions() const { return m_Options; }
    bool HasOption(uint32_t option) const { return (m_Options & option) != 0; }
    // The bit of the message in a handled-messages mask (0 for unmasked ones).
    uint32_t GetMaskBit() const
    {
        return HasOption(kUseMessageMask) && m_MessageID >= 0 && m_MessageID < 32 ? (1u << m_MessageID) : 0u;
    }

private:
    friend class MessageDispatchTable;

    const char* m_Name;
    const char* m_ScriptParameterTypeName;
    int32_t m_MessageID;
    const TypeDescriptor* m_ParameterType;
    uint32_t m_Options;
};

// Handler of one (class, message): (receiving object, message id, payload).
using MessageHandler = void (*)(Object* receiver, int messageId, MessagePayload& data);
using MessageCanHandleCheck = bool (*)(Object* receiver, int messageId, MessagePayload& data);

// The per-(message, class) dispatch bits and handler tables. One global
// instance; built at start-up, read-only while messages are sent.
class MessageDispatchTable
{
public:
    MessageDispatchTable() = default;
    ~MessageDispatchTable();
    MessageDispatchTable(const MessageDispatchTable&) = delete;
    MessageDispatchTable& operator=(const MessageDispatchTable&) = delete;

    // Stores the registry and root type, then finalises the message list:
    // conflicting definitions are reported, the list sorted, ids assigned.
    void Init(TypeRegistry* registry, const TypeDescriptor* rootType);
    // The same over a list of the caller's own (the table then serves it).
    void Init(TypeRegistry* registry, const TypeDescriptor* rootType, DynamicArray<ScriptMessageID*>& messages);
    // Reports conflicting definitions, sorts (masked messages first, then by
    // name) and assigns ids; returns the masked-message count.
    static int FinalizeMessageList(DynamicArray<ScriptMessageID*>& messages);
    void SetMessageHandler(const TypeDescriptor* type, const ScriptMessageID& message, MessageHandler handler,
                           const TypeDescriptor* parameterType);
    void SetGeneralHandler(const TypeDescriptor* type, MessageHandler handler, MessageCanHandleCheck canHandle);
    // Inherits handlers down the class tree and fills the dispatch bits.
    void Build();
    void Clear();

    bool HasHandler(uint32_t runtimeTypeIndex, int messageId) const;
    // Sets or clears a built class's dispatch bit of a message, so that the
    // class stops (or starts again) receiving it without touching its
    // handler (set only for a class with a native handler); nothing for a
    // class or message the table does not hold.
    void SetClassHandlesMessage(uint32_t runtimeTypeIndex, int messageId, bool handles);
    // Delivers according to the object's own runtime type index.
    void DeliverToObject(Object* object, const ScriptMessageID& message, MessagePayload& data) const;
    // Delivers as if the object had the given runtime type index (component
    // lists keep each component's index next to its pointer).
    void DeliverToObjectOfType(Object* object, uint32_t runtimeTypeIndex, int messageId, MessagePayload& data) const;
    // The class has the bit and either a native handler or (script messages) a
    // general handler whose check answers yes for the object.
    bool CanHandleMessage(Object* object, uint32_t runtimeTypeIndex, const ScriptMessageID& message) const;

    uint32_t GetClassCount() const { return m_ClassCount; }
    uint32_t GetMessageCount() const { return m_MessageCount; }
    bool IsBuilt() const { return m_Built; }

private:
    struct ClassEntry
    {
        DynamicArray<MessageHandler> handlers;
        DynamicArray<const TypeDescriptor*> parameterTypes;
        MessageHandler generalHandler = nullptr;
        MessageCanHandleCheck canHandle = nullptr;
    };
    bool EnsureClassEntries(uint32_t count);
    static bool GrowMessageTables(ClassEntry& entry, size_t count);

    TypeRegistry* m_Registry = nullptr;
    const TypeDescriptor* m_RootType = nullptr;
    DynamicArray<ScriptMessageID*>* m_Messages = nullptr;
    DynamicArray<uint32_t> m_DispatchBits{kMemBaseObject};
    ClassEntry* m_Classes = nullptr;
    uint32_t m_ClassEntryCount = 0;
    uint32_t m_ClassCount = 0;
    uint32_t m_MessageCount = 0;
    bool m_Built = false;
};

MessageDispatchTable& GetMessageDispatchTable();

// The registration list: construction order until Init sorts it; afterwards
// entry i is the message whose id is i.
const DynamicArray<ScriptMessageID*>& GetMessageList();
const ScriptMessageID* GetMessageByID(int messageId);
int GetMaskedMessageCount();
// Frees the list's holder at shut-down (the message records are globals).
void FreeMessageList();

// Types named as message parameters that are registered by other modules.
class Component;
class GameObject;
class Mesh;
class Collider;
class Collider2D;
class Joint2D;
struct SpriteTilingProperty; // never registered

// The built-in messages.
extern ScriptMessageID kOnDidModifyMotion;
extern ScriptMessageID kOnDidDeleteMotion;
extern ScriptMessageID kOnDidModifyAvatar;
extern ScriptMessageID kOnDidModifyAnimatorController;
extern ScriptMessageID kOnDidModifyOverrideClip;
extern ScriptMessageID kOnLayersChanged;
extern ScriptMessageID kOnDidAddComponent;
extern ScriptMessageID kOnDidRemoveComponent;
extern ScriptMessageID kOnPreCull;
extern ScriptMessageID kOnPostRender;
extern ScriptMessageID kOnPreRender;
extern ScriptMessageID kOnWillRenderObject;
extern ScriptMessageID kOnControllerColliderHit;
extern ScriptMessageID kForceRecreateCollider;
extern ScriptMessageID kOnBecameVisible;
extern ScriptMessageID kOnBecameInvisible;
extern ScriptMessageID kOnDidModifyMeshDelete;
extern ScriptMessageID kOnDidModifyMeshBounds;
extern ScriptMessageID kOnDidModifyMesh;
extern ScriptMessageID kOnMeshFilterChanged;
extern ScriptMessageID kOnSetPolygon2D;
extern ScriptMessageID kOnSpriteTilingPropertyChange;
extern ScriptMessageID kOnAnimatorMove;
extern ScriptMessageID kOnAnimatorMoveBuiltin;
extern ScriptMessageID kOnAnimatorIK;
extern ScriptMessageID kOnParticleCollision;
extern ScriptMessageID kOnParticleTrigger;
extern ScriptMessageID kOnTriggerEnter;
extern ScriptMessageID kOnTriggerExit;
extern ScriptMessageID kOnTriggerStay;
extern ScriptMessageID kOnCollisionEnter;
extern ScriptMessageID kOnCollisionExit;
extern ScriptMessageID kOnCollisionStay;
extern ScriptMessageID kOnJointBreak;
extern ScriptMessageID kOnDidVelocityChange;
extern ScriptMessageID kOnServerInitialized;
extern ScriptMessageID kOnPlayerConnected;
extern ScriptMessageID kOnPlayerDisconnected;
extern ScriptMessageID kOnConnectedToServer;
extern ScriptMessageID kOnFailedToConnect;
extern ScriptMessageID kOnDisconnectedFromServer;
extern ScriptMessageID kOnFailedToConnectToMasterServer;
extern ScriptMessageID kOnDisconnectedFromMasterServer;
extern ScriptMessageID kOnMasterServerEvent;
extern ScriptMessageID kOnCollisionEnter2D;
extern ScriptMessageID kOnCollisionExit2D;
extern ScriptMessageID kOnCollisionStay2D;
extern ScriptMessageID kOnTriggerEnter2D;
extern ScriptMessageID kOnTriggerExit2D;
extern ScriptMessageID kOnTriggerStay2D;
extern ScriptMessageID kOnJointBreak2D;
extern ScriptMessageID kOnLevelWasLoaded;
extern ScriptMessageID kOnTerrainChanged;
extern ScriptMessageID kOnRectTransformRemoved;
extern ScriptMessageID kOnRectTransformDimensionsChange;
extern ScriptMessageID kOnTransformChanged;
extern ScriptMessageID kOnBeforeTransformParentChanged;
extern ScriptMessageID kOnTransformParentChanged;
extern ScriptMessageID kOnTransformChildrenChanged;
extern ScriptMessageID kOnCanvasGroupChanged;
extern ScriptMessageID kOnApplicationPause;
extern ScriptMessageID kOnApplicationFocus;
extern ScriptMessageID kOnApplicationQuit;
extern ScriptMessageID kOnCanvasHierarchyChanged;
