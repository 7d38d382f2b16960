#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Animation/Clips/AnimationBindingKeys.h"
#include "Runtime/AnimationData/GenericBinding.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class GameObject;
class Object;
class Transform;
struct TypeDescriptor;
class AnimationCustomBindingHandler;

enum BoundValueKind : int32_t
{
    kBoundValueNone = 0,
    kBoundValueFloatField = 5,
    kBoundValueBoolField = 6,
    kBoundValueGameObjectActive = 7,
    kBoundValueObjectReferenceField = 9,
};

// A curve's bound target: the field (found again on each access, as script
// objects may move), its kind, the handler of a custom binding with the
// index of the property it bound, and the object that owns the field.
struct BoundValue
{
    BoundFieldNode field;
    int32_t kind = kBoundValueNone;
    AnimationCustomBindingHandler* handler = nullptr;
    int32_t propertyIndex = 0;
    Object* target = nullptr;
};

// A module's own animatable properties of a class.
class AnimationCustomBindingHandler
{
public:
    virtual ~AnimationCustomBindingHandler() = default;
    virtual float GetFloatValue(const BoundValue& bound) = 0;
    virtual void SetFloatValue(const BoundValue& bound, float value) = 0;
    virtual void SetObjectReferenceValue(const BoundValue& bound, int32_t instanceID) = 0;
    virtual int32_t GetObjectReferenceValue(const BoundValue& bound) = 0;
    // Whether the handler animates the attribute of the class; fills the
    // binding's attribute when it does.
    virtual bool RecognizeAttribute(const TypeDescriptor* type, const char* attribute, bool isObjectReference,
                                    GenericBinding& binding) = 0;
    // A non-null result when the target's property binds.
    virtual const void* Bind(Object& target, const GenericBinding& binding, BoundValue& bound) = 0;
};

// One class's animatable fields, sorted by the hash of their field path.
struct PropertyBindingTable
{
    struct Entry
    {
        uint32_t hash = 0;
        int32_t offset = 0;
        int32_t kind = kBoundValueNone;
    };
    const TypeDescriptor* type = nullptr;
    ScriptingClassPtr scriptClass = nullptr;
    std::vector<Entry> entries;
};

// Turns generic bindings into bound values, caching each class's field
// layout; custom handlers of other modules take the properties they know.
class GenericAnimationBindingCache
{
public:
    static constexpr int32_t kCustomHandlerSlots = 31;

    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();

    // index 1 to 30; the handler stays the caller's. Registering a class's
    // index again replaces the handler.
    void RegisterCustomHandler(const TypeDescriptor* type, int32_t index, AnimationCustomBindingHandler* handler);
    GenericBinding CreateBinding(const char* path, const TypeDescriptor* type, int32_t script, const char* attribute,
                                 bool isObjectReference) const;
    // Null when unbound.
    const void* Bind(const GenericBinding& binding, Transform& transform, BoundValue& bound);
    void ClearScriptTables();

private:
    const PropertyBindingTable* NativeTable(Object& instance);
    const PropertyBindingTable* ScriptTable(Object& behaviour);
    const void* Lookup(const PropertyBindingTable& table, const GenericBinding& binding, Object& target,
                       bool inScriptObject, BoundValue& bound) const;

    struct Registration
    {
        const TypeDescriptor* type;
        int32_t index;
    };
    std::vector<Registration> m_Registrations;
    AnimationCustomBindingHandler* m_Handlers[kCustomHandlerSlots] = {};
    std::vector<std::unique_ptr<PropertyBindingTable>> m_NativeTables;
    std::vector<std::unique_ptr<PropertyBindingTable>> m_ScriptTables;
    uint32_t m_IsActiveHash = 0;
};

// The process's cache, made on first use.
GenericAnimationBindingCache& GetGenericAnimationBindingCache();

// Bound value access. Setting reports whether a stored field changed.
bool SetBoundFloat(const BoundValue& bound, float value);
float GetBoundFloat(const BoundValue& bound);
int32_t GetBoundObjectReference(const BoundValue& bound);
bool SetBoundObjectReference(const BoundValue& bound, int32_t instanceID);
