#pragma once

#include <cstdint>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

class GameObject;
class Transform;
class TypeRegistry;

// How a component is being deactivated; passed on to Component::Deactivate.
using DeactivateMode = int32_t;
constexpr DeactivateMode kNormalDeactivate = 0;

// An engine object attached to one game object. Serialized: m_GameObject
// "PPtr<GameObject>" (left out under kTransferOptionSkipHierarchyReferences).
class Component : public EditorExtension
{
    SORVI_DECLARE_OBJECT_CLASS(Component, EditorExtension)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    Component(MemoryLabel label, ObjectCreationMode mode);
    ~Component() override;

    // Attaches the component again when its game object does not list it.
    void CheckConsistency() override;

    // The game object's name, or the class name when detached.
    const char* GetName() const override;
    // Names the game object; a detached component has no name of its own.
    void SetName(const char* name) override;

    // Operations components add, in slot order.
    // The OR of the mask bits of the messages this component handles.
    virtual uint32_t QueryHandledMessages() const { return 0; }
    virtual void HandledMessagesChanged(uint32_t handledMessages) { (void)handledMessages; }
    virtual void OnGameObjectWillBeDestroyed() {}
    virtual void Deactivate(DeactivateMode mode) { (void)mode; }
    // Yes for behaviours, which can be enabled and disabled.
    virtual bool IsBehaviour() const { return false; }
    virtual bool GetEnabled() const { return true; }
    // Components that cannot be disabled warn.
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObject() const { return m_GameObject; }
    // Sets the back link only; the game object's list is not touched.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    bool IsAttached() const { return m_GameObject != nullptr; }
    Transform* GetTransform() const;

    // Forwards to the game object; nothing when detached.
    void SendMessage(const ScriptMessageID& message, MessagePayload data = MessagePayload::None());

    static void RegisterClass(TypeRegistry& registry);

private:
    GameObject* m_GameObject = nullptr;
};

// The object a persistent pointer read by a transfer stands for: the
// thread-safe lookup-or-load on loading threads, the ordinary resolution
// otherwise; null for id 0.
Object* ResolveTransferredReference(int32_t instanceID, uint32_t transferFlags);
