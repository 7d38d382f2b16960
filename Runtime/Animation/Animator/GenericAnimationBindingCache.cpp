/*
 * Resolves hashed animation bindings to values that can be read and written on scene objects.
 * CreateBinding turns names into a GenericBinding, Bind resolves that against one transform's game
 * object into a BoundValue, and the free functions at namespace scope then read or write through
 * it without another search. Plain float and bool fields are found in hash-sorted tables, built
 * from type trees on first use and cached per native type or script class. Other properties go
 * through handlers in numbered slots, where a binding's customType is the slot; module tables are
 * wrapped as such handlers.
 */
#include "Runtime/Animation/Animator/GenericAnimationBindingCache.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/AnimationData/GenericBinding.h"
#include "Runtime/AnimationEvaluation/GenericCurveNames.h"
#include "Runtime/Animation/Animator/ModuleBindingTables.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
constexpr uint32_t kNotAnimatableFlag = 0x800000u;
constexpr uint32_t kBoolByteFlag = 0x100u;
// Set in a type tree byte offset when the field lives in the script's data: 0x80000010 means byte
// 16 there, while plain 0x10 means byte 16 of the object itself.
constexpr uint32_t kScriptOffsetBit = 0x80000000u;
// The marker answered for bound fields and game-object states.
const int kBoundMarker = 0;

// Decides whether a field can be bound, and how its bytes are treated. Only floats, bools and
// flagged UInt8 fields qualify; the not-animatable flag overrules the type.
int32_t FieldKind(const TypeTreeNode& node, const char* typeName)
{
    if ((node.metaFlags & kNotAnimatableFlag) != 0)
        return kBoundValueNone;
    if (std::strcmp(typeName, "float") == 0)
        return kBoundValueFloatField;
    if (std::strcmp(typeName, "bool") == 0)
        return kBoundValueBoolField;
    if (std::strcmp(typeName, "UInt8") == 0 && (node.metaFlags & kBoolByteFlag) != 0)
        return kBoundValueBoolField;
    return kBoundValueNone;
}

// The animatable fields of the object's type tree whose offsets are of the
// wanted form (script data or the object itself), sorted by path hash.
void FillTable(Object& object, bool scriptFields, PropertyBindingTable& table)
{
    TypeTree tree(kMemAnimation);
    GenerateTypeTree(object, tree, 0);
    std::vector<uint32_t> states;
    // Node 0 is the object itself and contributes no name, so paths start with its fields.
    for (size_t i = 1; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.GetNode(int32_t(i));
        if (node.depth == 0)
            continue;
        const size_t depth = node.depth;
        // states holds the unfinished hash of each ancestor on the current branch. Resizing to the
        // node's depth drops what an earlier, deeper branch left, and relies on a parent being
        // listed before its children.
        states.resize(depth);
        const char* name = tree.GetName(node.fieldNameRef);
        // A field "r" at depth 2 inside "m_Color" continues the parent's state in states[0] with
        // "." and "r", giving the hash of "m_Color.r".
        uint32_t state = depth == 1 ? Crc32Begin() : Crc32Update(states[depth - 2], ".", 1);
        state = Crc32Update(state, name, std::strlen(name));
        // Stored before the filter below, since a struct that cannot be bound itself may still
        // contain fields that can.
        states[depth - 1] = state;
        const int32_t kind = FieldKind(node, tree.GetName(node.typeNameRef));
        const int32_t offset = tree.GetByteOffset(int32_t(i));
        // The -1 test has to come before the script bit is examined: as an unsigned value -1 has
        // that bit set too and would pass for a script field.
        if (kind == kBoundValueNone || offset == -1)
            continue;
        const bool inScript = (uint32_t(offset) & kScriptOffsetBit) != 0;
        if (inScript != scriptFields)
            continue;
        table.entries.push_back({Crc32End(state), int32_t(uint32_t(offset) & ~kScriptOffsetBit), kind});
    }
    // Lookup's binary search depends on this order. Being stable, the sort keeps fields with equal
    // hashes in tree order, so the first one in the tree is found.
    std::stable_sort(table.entries.begin(), table.entries.end(),
                     [](const PropertyBindingTable::Entry& a, const PropertyBindingTable::Entry& b)
                     { return a.hash < b.hash; });
}

const TypeDescriptor* TypeOfPersistentId(int32_t id)
{
    const TypeRegistry* registry = GetTypeRegistry();
    return registry != nullptr ? registry->FindByPersistentTypeID(id) : nullptr;
}

// The first component of the class on the game object; for script
// behaviours, the one running the binding's script.
Object* FindTarget(GameObject& go, const GenericBinding& binding)
{
    const TypeDescriptor* type = TypeOfPersistentId(binding.typeID);
    if (type == nullptr)
        return nullptr;
    const bool script = type->IsDerivedFrom(TypeOf<MonoBehaviour>());
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentAtIndex(i);
        // IsKindOf also accepts derived classes, so a binding made for a base type finds the first
        // derived component.
        if (component == nullptr || !component->IsKindOf(type))
            continue;
        if (!script)
            return component;
        // Several behaviours can share the native type, so the script's instance id decides. A
        // binding whose script id is 0 matches no behaviour.
        const MonoScript* running = static_cast<MonoBehaviour*>(component)->GetScript();
        if (binding.script.GetInstanceID() != 0 && running != nullptr &&
            running->GetInstanceID() == binding.script.GetInstanceID())
            return component;
    }
    return nullptr;
}

// Turns a curve value into on or off: 0.0005 is off, 1 and -0.5 are on. NaN fails both comparisons
// and is off.
bool IsActiveThreshold(float value)
{
    return value > 0.001f || value < -0.001f;
}
} // namespace

GenericAnimationBindingCache::GenericAnimationBindingCache() : m_IsActiveHash(ComputeCRC32OfString("m_IsActive"))
{
    const TypeRegistry* registry = GetTypeRegistry();
    // Sized for the types known now; NativeTable grows the vector if a higher index turns up.
    m_NativeTables.resize(registry != nullptr ? registry->GetRuntimeTypeCount() : 0);
}

GenericAnimationBindingCache::~GenericAnimationBindingCache() = default;

void GenericAnimationBindingCache::RegisterCustomHandler(const TypeDescriptor* type, int32_t index,
                                                         AnimationCustomBindingHandler* handler)
{
    // Slot 0 is refused because a customType of 0 means that a binding has no handler.
    if (index <= 0 || index >= kCustomHandlerSlots)
        return;
    // The slot is shared by all types registered under this index, so a new handler replaces the
    // old one for each of them. Null empties the slot but leaves the registrations, which is why
    // CreateBinding and Bind test for null. The cache does not take ownership.
    m_Handlers[index] = handler;
    for (const Registration& r : m_Registrations)
        if (r.type == type && r.index == index)
            return;
    m_Registrations.push_back({type, index});
}

GenericBinding GenericAnimationBindingCache::CreateBinding(const char* path, const TypeDescriptor* type, int32_t script,
                                                           const char* attribute, bool isObjectReference) const
{
    GenericBinding binding;
    binding.path = ComputeCRC32OfString(path);
    binding.attribute = ComputeCRC32OfString(attribute);
    // Without a type the id is -1, and the binding goes back with just its hashes and script
    // filled in.
    binding.typeID = type != nullptr ? type->persistentId : -1;
    binding.script = PPtr<Object>::FromInstanceID(script);
    binding.customType = 0;
    binding.isPPtrCurve = isObjectReference ? 1 : 0;
    if (type == nullptr)
        return binding;
    // For an Animator float curve with a known name, the attribute becomes the curve's index
    // instead of a hash. Returning here keeps registered handlers from claiming it.
    if (!isObjectReference && type == TypeOf<Animator>())
    {
        const int32_t index = FindGenericCurveIndex(binding.attribute);
        if (index != -1)
        {
            binding.attribute = uint32_t(index);
            binding.customType = kMuscleCustomType;
            return binding;
        }
    }
    // Registrations are asked in the order they were made, and the first handler to recognise the
    // attribute wins. It may rewrite binding.attribute, so one that declines must leave the
    // binding as it was for the next.
    for (const Registration& r : m_Registrations)
        if (type->IsDerivedFrom(r.type) && m_Handlers[r.index] != nullptr &&
            m_Handlers[r.index]->RecognizeAttribute(type, attribute, isObjectReference, binding))
        {
            binding.customType = uint8_t(r.index);
            break;
        }
    return binding;
}

// Builds the table from the first instance seen and reuses it for every later object with the same
// runtime type index, so the offsets must not differ between instances. Tables are held by
// pointer, so growing the vector does not move one already returned.
const PropertyBindingTable* GenericAnimationBindingCache::NativeTable(Object& instance)
{
    const uint32_t index = instance.GetRuntimeTypeIndex();
    if (index >= m_NativeTables.size())
        m_NativeTables.resize(index + 1);
    if (m_NativeTables[index] == nullptr)
    {
        auto table = std::make_unique<PropertyBindingTable>();
        table->type = instance.GetType();
        FillTable(instance, false, *table);
        m_NativeTables[index] = std::move(table);
    }
    return m_NativeTables[index].get();
}

// Keyed by scripting class, because behaviours of one native type have different script fields.
// The argument must be a MonoBehaviour, which Bind checks before calling; a behaviour without a
// class gets null.
const PropertyBindingTable* GenericAnimationBindingCache::ScriptTable(Object& behaviour)
{
    const ScriptingClassPtr klass = static_cast<MonoBehaviour&>(behaviour).GetClass();
    if (klass == nullptr)
        return nullptr;
    for (const auto& table : m_ScriptTables)
        if (table->scriptClass == klass)
            return table.get();
    auto table = std::make_unique<PropertyBindingTable>();
    table->type = behaviour.GetType();
    table->scriptClass = klass;
    FillTable(behaviour, true, *table);
    m_ScriptTables.push_back(std::move(table));
    return m_ScriptTables.back().get();
}

const void* GenericAnimationBindingCache::Lookup(const PropertyBindingTable& table, const GenericBinding& binding,
                                                 Object& target, bool inScriptObject, BoundValue& bound) const
{
    auto it = std::lower_bound(table.entries.begin(), table.entries.end(), binding.attribute,
                               [](const PropertyBindingTable::Entry& e, uint32_t hash) { return e.hash < hash; });
    // The tables list floats and bools, so an object reference binding is turned down even when
    // its hash matches.
    if (it == table.entries.end() || it->hash != binding.attribute || binding.isPPtrCurve != 0)
        return nullptr;
    // The offset is copied, so the bound value does not point into the table and can outlast it.
    bound.field = BoundFieldNode{it->offset, inScriptObject};
    bound.kind = it->kind;
    bound.target = &target;
    return &kBoundMarker;
}

// Returns null when nothing can be bound. Test the result and not bound: on the custom path
// handler and target are already set when the handler refuses. The custom slot is tried first,
// then the game object's active state, the Animator, and last the field tables.
const void* GenericAnimationBindingCache::Bind(const GenericBinding& binding, Transform& transform, BoundValue& bound)
{
    bound = BoundValue();
    GameObject* go = transform.GetGameObject();
    if (go == nullptr)
        return nullptr;
    if (binding.customType != 0)
    {
        AnimationCustomBindingHandler* handler =
            binding.customType < kCustomHandlerSlots ? m_Handlers[binding.customType] : nullptr;
        Object* target = FindTarget(*go, binding);
        if (handler == nullptr || target == nullptr)
            return nullptr;
        bound.handler = handler;
        bound.target = target;
        return handler->Bind(*target, binding, bound);
    }
    // The active state is the one game object property handled here, and a binding with path 0 is
    // refused.
    if (binding.typeID == TypeOf<GameObject>()->persistentId)
    {
        if (binding.attribute != m_IsActiveHash || binding.path == 0)
            return nullptr;
        bound.kind = kBoundValueGameObjectActive;
        bound.target = go;
        return &kBoundMarker;
    }
    // Reported as bound without looking for an Animator on the game object; bound stays as it was
    // reset above.
    if (binding.typeID == TypeOf<Animator>()->persistentId)
        return &kBoundMarker;
    Object* target = FindTarget(*go, binding);
    if (target == nullptr)
        return nullptr;
    if (target->Is<MonoBehaviour>())
    {
        const PropertyBindingTable* table = ScriptTable(*target);
        return table != nullptr ? Lookup(*table, binding, *target, true, bound) : nullptr;
    }
    return Lookup(*NativeTable(*target), binding, *target, false, bound);
}

// Frees the tables, so pointers from ScriptTable must not be kept across this call. The next Bind
// of a script class builds its table anew; native tables stay.
void GenericAnimationBindingCache::ClearScriptTables()
{
    m_ScriptTables.clear();
}

GenericAnimationBindingCache& GetGenericAnimationBindingCache()
{
    static GenericAnimationBindingCache cache;
    return cache;
}

// Returns true only if a float or bool field in memory changed. Game object states and handler
// values report false even though they were written, so false does not mean that nothing happened.
bool SetBoundFloat(const BoundValue& bound, float value)
{
    switch (bound.kind)
    {
    case kBoundValueFloatField:
    case kBoundValueBoolField:
    {
        void* address = bound.target != nullptr ? BoundFieldAddress(*bound.target, bound.field) : nullptr;
        if (address == nullptr)
            return false;
        if (bound.kind == kBoundValueFloatField)
        {
            // Copied bytewise, so the address needs no float alignment. A NaN differs from
            // everything including itself, so writing one reports a change each time.
            float old;
            std::memcpy(&old, address, sizeof(old));
            std::memcpy(address, &value, sizeof(value));
            return old != value;
        }
        const uint8_t flag = IsActiveThreshold(value) ? 1 : 0;
        // The raw byte is compared, so an old value of 2 overwritten by 1 counts as a change
        // although both mean true.
        const uint8_t old = *static_cast<uint8_t*>(address);
        *static_cast<uint8_t*>(address) = flag;
        return old != flag;
    }
    case kBoundValueGameObjectActive:
        if (auto* go = static_cast<GameObject*>(bound.target))
            go->SetActive(IsActiveThreshold(value));
        return false;
    default:
        if (bound.handler != nullptr)
            bound.handler->SetFloatValue(bound, value);
        return false;
    }
}

// Reads what SetBoundFloat writes, with bools and active states as 1 or 0. A missing target,
// address or handler also reads as 0, so the result alone does not show failure.
float GetBoundFloat(const BoundValue& bound)
{
    switch (bound.kind)
    {
    case kBoundValueFloatField:
    case kBoundValueBoolField:
    {
        const void* address = bound.target != nullptr ? BoundFieldAddress(*bound.target, bound.field) : nullptr;
        if (address == nullptr)
            return 0.0f;
        if (bound.kind == kBoundValueBoolField)
            return *static_cast<const uint8_t*>(address) != 0 ? 1.0f : 0.0f;
        float value;
        std::memcpy(&value, address, sizeof(value));
        return value;
    }
    case kBoundValueGameObjectActive:
        return bound.target != nullptr && static_cast<GameObject*>(bound.target)->IsSelfActive() ? 1.0f : 0.0f;
    default:
        return bound.handler != nullptr ? bound.handler->GetFloatValue(bound) : 0.0f;
    }
}

// References exist only behind handlers, so kind is not consulted; 0 stands for no handler as well
// as for what a handler may answer.
int32_t GetBoundObjectReference(const BoundValue& bound)
{
    return bound.handler != nullptr ? bound.handler->GetObjectReferenceValue(bound) : 0;
}

// Returns false whether or not a handler took the value, like the handler branch of SetBoundFloat.
bool SetBoundObjectReference(const BoundValue& bound, int32_t instanceID)
{
    if (bound.handler != nullptr)
        bound.handler->SetObjectReferenceValue(bound, instanceID);
    return false;
}

namespace
{
// A registered property table as a handler: the binding's kind is the
// handler's slot, and the property index the table gave is kept in the value.
class ModuleTableHandler final : public AnimationCustomBindingHandler
{
public:
    explicit ModuleTableHandler(AnimationBindingInterface& table) : m_Table(table) {}

    float GetFloatValue(const BoundValue& bound) override
    {
        return ModuleBindingTable::GetFloat(m_Table, bound.target, bound.propertyIndex);
    }
    void SetFloatValue(const BoundValue& bound, float value) override
    {
        ModuleBindingTable::SetFloat(m_Table, bound.target, bound.propertyIndex, value);
    }
    void SetObjectReferenceValue(const BoundValue& bound, int32_t instanceID) override
    {
        ModuleBindingTable::SetReference(m_Table, bound.target, bound.propertyIndex, instanceID);
    }
    int32_t GetObjectReferenceValue(const BoundValue& bound) override
    {
        return ModuleBindingTable::GetReference(m_Table, bound.target, bound.propertyIndex);
    }
    bool RecognizeAttribute(const TypeDescriptor*, const char* attribute, bool isObjectReference,
                            GenericBinding& binding) override
    {
        // Recognize works on a copy, and only the attribute is taken over on success. On failure
        // the binding is untouched and CreateBinding can ask the next registration.
        ModuleBindingTable::Fields fields = FieldsOf(binding);
        if (!ModuleBindingTable::Recognize(m_Table, attribute, isObjectReference, fields))
            return false;
        binding.attribute = fields.attribute;
        return true;
    }
    const void* Bind(Object& target, const GenericBinding& binding, BoundValue& bound) override
    {
        int32_t index = 0;
        if (!ModuleBindingTable::Bind(m_Table, target, FieldsOf(binding), index))
            return nullptr;
        // The slot number must differ from the field and game object kinds, or SetBoundFloat and
        // GetBoundFloat would take their own branch instead of calling this handler.
        bound.kind = binding.customType;
        bound.propertyIndex = index;
        bound.target = &target;
        return &kBoundMarker;
    }
    const AnimationBindingInterface& GetTable() const { return m_Table; }

private:
    static ModuleBindingTable::Fields FieldsOf(const GenericBinding& binding)
    {
        ModuleBindingTable::Fields fields;
        fields.path = binding.path;
        fields.attribute = binding.attribute;
        fields.script = binding.script.GetInstanceID();
        fields.typeID = binding.typeID;
        fields.customType = binding.customType;
        fields.isPPtrCurve = binding.isPPtrCurve;
        return fields;
    }

    // Held by reference, so the table must live as long as this handler does.
    AnimationBindingInterface& m_Table;
};

// The handlers live for the process: a binding may hold one until its owner goes.
std::vector<std::unique_ptr<ModuleTableHandler>>& ModuleTableHandlers()
{
    static std::vector<std::unique_ptr<ModuleTableHandler>> handlers;
    return handlers;
}
} // namespace

// Puts a module's table into a handler slot for the type. The same table may be registered for
// several types or kinds and shares one wrapper among them. A null type or an out-of-range kind is
// ignored.
void RegisterModuleBindingTable(const TypeDescriptor* type, int32_t kind, AnimationBindingInterface* table)
{
    if (type == nullptr || kind <= 0 || kind >= GenericAnimationBindingCache::kCustomHandlerSlots)
        return;
    if (table == nullptr)
    {
        // The slot is emptied but the wrapper stays alive, since values bound earlier may still
        // point to it. New Bind calls for this slot return null until another handler is
        // registered.
        GetGenericAnimationBindingCache().RegisterCustomHandler(type, kind, nullptr);
        return;
    }
    auto& handlers = ModuleTableHandlers();
    ModuleTableHandler* handler = nullptr;
    for (const auto& existing : handlers)
        if (&existing->GetTable() == table)
            handler = existing.get();
    if (handler == nullptr)
    {
        handlers.push_back(std::make_unique<ModuleTableHandler>(*table));
        // The raw pointer stays valid when the vector grows, because the wrapper itself is on the
        // heap.
        handler = handlers.back().get();
    }
    GetGenericAnimationBindingCache().RegisterCustomHandler(type, kind, handler);
}
