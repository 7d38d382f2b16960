/*
 * Keeps the table of class descriptors, numbers them so that a class and its descendants occupy
 * one contiguous index range, and works out each class's effective facts. Registration comes
 * first: RegisterType fills a descriptor and enters it in the lookups by id and by name, along
 * with its callbacks. InitializeRuntimeTypeIndices then builds a forest from the base links,
 * numbers it in pre-order and resolves the facts, so it must run after the registrations it is to
 * cover. FindAllDerivedTypes depends on that numbering, since it simply reads a slice of the
 * runtime table. Ids without a class can get placeholder descriptors, kept in a separate map under
 * a lock.
 */
#include "Runtime/Objects/TypeRegistry.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/Foundation/Utilities/Terminator.h"
#include "Runtime/Foundation/Containers/OpenHashMap.h"

namespace
{
// A class's optional callbacks; any of the three may be null, and the Call functions skip those.
struct CallbackEntry
{
    int32_t persistentId;
    TypeCallback init;
    TypeCallback postInit;
    TypeCallback cleanup;
};

// Node of the class forest built while runtime indices are assigned.
struct TypeNode
{
    TypeDescriptor* descriptor;
    // Children and siblings are linked by position in the node array, with -1 ending a list, so
    // the links survive the array being reallocated as it grows.
    int32_t firstChild;
    int32_t nextSibling;
};

// Exit code of a start-up that cannot number its classes.
constexpr int kTooManyTypesExitCode = 1;

// How a base class's registered fact joins a class's effective one, for the
// facts whose rule is kFactInherited, with the base's own registration and
// the class being resolved.
template <class Flags> void InheritFact(Flags& own, Flags from, const TypeFacts&, const TypeDescriptor&)
{
    // Gathers bits from every base: own 0x1 joined with a base's 0x4 gives 0x5. For a bool the
    // same expression acts as a logical or, so a derived class cannot switch off what a base has
    // set.
    own = static_cast<Flags>(own | from);
}

void InheritFact(ScriptRole& own, ScriptRole from, const TypeFacts&, const TypeDescriptor&)
{
    // Bases arrive nearest first, so the first role found sticks and farther bases no longer
    // change it.
    if (own == kScriptRoleNone)
        own = from;
}

void InheritFact(AwakeBucket& own, AwakeBucket from, const TypeFacts& base, const TypeDescriptor&)
{
    // A base with an exact bucket is passed over, but the walk goes on: if the parent is exact
    // with bucket 11 and the grandparent has a plain 12, the class gets 12. If no base supplies a
    // bucket, the value stays kAwakeBucketUnset.
    if (own == kAwakeBucketUnset && !base.awakeBucketExact)
        own = from;
}

// Merges a base's list into the first free slots, without duplicates. With own {A} and a base's
// {A, B}, A matches slot 0 and B takes slot 1. The search stops at the first null, so a class must
// fill its list from the front. A fifth distinct requirement is reported and dropped.
void InheritFact(const TypeDescriptor* (&own)[TypeFacts::kMaxRequired],
                 const TypeDescriptor* const (&from)[TypeFacts::kMaxRequired], const TypeFacts&,
                 const TypeDescriptor& type)
{
    for (const TypeDescriptor* required : from)
    {
        if (required == nullptr)
            continue;
        bool placed = false;
        for (const TypeDescriptor*& slot : own)
        {
            if (slot == required || slot == nullptr)
            {
                slot = required;
                placed = true;
                break;
            }
        }
        if (!placed)
            ErrorString(FormatString("'%s' requires more than %d components with its base classes; '%s' is left out.",
                                     type.className, TypeFacts::kMaxRequired, required->className));
    }
}

// The class's effective facts: its own, joined with each base class's
// registered facts, nearest first, by each fact's rule.
void ResolveFacts(TypeDescriptor& type)
{
    // Starting from the class's own registration gives the exact facts their final value, and
    // makes a repeated call yield the same result.
    type.facts = type.declaredFacts;
    for (const TypeDescriptor* base = type.base; base != nullptr; base = base->base)
    {
        // Reads the base's declared facts, not its effective ones, so classes can be resolved in
        // any order and an exact bucket is still seen on the class that declared it.
        const TypeFacts& from = base->declaredFacts;
// This is not a template, so the branch is compiled for exact facts too, though never run for
// them: every fact's type needs an InheritFact that accepts it. A fact left out of TYPE_FACT_RULES
// behaves as exact.
#define INHERIT_FACT(name, rule)                                                                                       \
    if constexpr (rule == kFactInherited)                                                                              \
        InheritFact(type.facts.name, from.name, from, type);
        TYPE_FACT_RULES(INHERIT_FACT)
#undef INHERIT_FACT
    }
}
} // namespace

struct TypeRegistry::Maps
{
    // Points at descriptors supplied by the registering code; the registry does not free them.
    OpenHashMap<int32_t, TypeDescriptor*, IntHashTraits> ids{kMemPermanent};
    OpenHashMap<const char*, TypeDescriptor*, NameHashTraits> names{kMemPermanent};
    // Ordered by persistent id.
    DynamicArray<CallbackEntry> callbacks{kMemPermanent};
    // Owns its descriptors, which the destructor frees. FindOrCreateUnregisteredType reads and
    // extends it under m_PlaceholderLock.
    OpenHashMap<int32_t, TypeDescriptor*, IntHashTraits> placeholders{kMemPermanent};
};

TypeRegistry::TypeRegistry()
{
    // Both tables start zeroed, so an index or id nobody has filled reads as null.
    m_RuntimeTable = static_cast<TypeDescriptor**>(
        LabelCalloc(kMaxRuntimeTypeIndices, sizeof(TypeDescriptor*), 16, kMemPermanent, 0, __FILE__, __LINE__));
    m_SmallIds = static_cast<TypeDescriptor**>(
        LabelCalloc(kSmallIdCount, sizeof(TypeDescriptor*), 16, kMemPermanent, 0, __FILE__, __LINE__));
    m_Maps = new (LabelAlloc(sizeof(Maps), alignof(Maps), kMemPermanent, 0, __FILE__, __LINE__)) Maps();
    m_PlaceholderLock =
        new (LabelAlloc(sizeof(ReadWriteLock), alignof(ReadWriteLock), kMemPermanent, 0, __FILE__, __LINE__))
            ReadWriteLock();
}

TypeRegistry::~TypeRegistry()
{
    m_RuntimeCount = 0;
    // The placeholders must go before the map that is the only list of them.
    m_Maps->placeholders.ForEach(
        [](int32_t, TypeDescriptor* placeholder)
        {
            placeholder->~TypeDescriptor();
            LabelFree(placeholder, kMemBaseObject);
        });
    m_Maps->~Maps();
    LabelFree(m_Maps, kMemPermanent);
    m_PlaceholderLock->~ReadWriteLock();
    LabelFree(m_PlaceholderLock, kMemPermanent);
    LabelFree(m_RuntimeTable, kMemPermanent);
    LabelFree(m_SmallIds, kMemPermanent);
}

void TypeRegistry::RegisterType(const TypeRegistration& r)
{
    // A clash of ids is reported but does not end the registration; the descriptor below is still
    // filled in.
    if (TypeDescriptor** existing = m_Maps->ids.Find(r.persistentId))
    {
        ErrorString(FormatString("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the "
                                 "conflict.",
                                 r.persistentId, r.className, (*existing)->className));
    }

    TypeDescriptor* d = r.descriptor;
    d->base = r.base;
    d->factory = r.factory;
    // Only the pointer is kept, so the name must outlive the descriptor.
    d->className = r.className;
    d->namespaceName = r.namespaceName != nullptr ? r.namespaceName : "";
    d->persistentId = r.persistentId;
    d->size = r.size;
    d->runtimeIndex = r.runtimeIndex;
    d->subtreeCount = r.subtreeCount;
    d->isAbstract = r.isAbstract;
    d->declaredFinal = r.declaredFinal;
    d->declaredFacts = r.facts;
    // Holds just the class's own facts until InitializeRuntimeTypeIndices joins in those of its
    // bases.
    d->facts = r.facts;

    // The small-id table mirrors the map for low ids. The cast turns a negative id into a huge
    // value (-1 becomes 4294967295), so it fails the bound instead of indexing before the table.
    if (m_Maps->ids.Insert(r.persistentId, d) && static_cast<uint32_t>(r.persistentId) < kSmallIdCount)
        m_SmallIds[r.persistentId] = d;

    if (r.initCallback != nullptr || r.postInitCallback != nullptr || r.cleanupCallback != nullptr)
    {
        DynamicArray<CallbackEntry>& callbacks = m_Maps->callbacks;
        size_t at = 0;
        // Finds the insertion point that keeps the list sorted by id, whatever order classes
        // register in. An entry with the same id is replaced, so callbacks do not run twice for
        // one id.
        while (at < callbacks.Size() && callbacks[at].persistentId < r.persistentId)
            ++at;
        const CallbackEntry entry{r.persistentId, r.initCallback, r.postInitCallback, r.cleanupCallback};
        if (at < callbacks.Size() && callbacks[at].persistentId == r.persistentId)
            callbacks[at] = entry;
        else
            callbacks.Insert(at, entry);
    }

    m_Maps->names.Insert(d->className, d);
}

TypeDescriptor* TypeRegistry::FindLargePersistentTypeID(int32_t id) const
{
    TypeDescriptor** found = m_Maps->ids.Find(id);
    return found != nullptr ? *found : nullptr;
}

TypeDescriptor* TypeRegistry::FindByName(const char* name, bool caseInsensitive) const
{
    if (name == nullptr)
        return nullptr;
    if (!caseInsensitive)
    {
        TypeDescriptor** found = m_Maps->names.Find(name);
        return found != nullptr ? *found : nullptr;
    }
    // The map hashes exact names, so ignoring case takes a walk over all of them. If names differ
    // only in case, the first one met in map order wins.
    TypeDescriptor* match = nullptr;
    m_Maps->names.ForEach(
        [&](const char* key, TypeDescriptor* d)
        {
            if (match == nullptr && CaseInsensitiveCompare(key, name) == 0)
                match = d;
        });
    return match;
}

namespace
{
class IndexAssigner
{
public:
    IndexAssigner(const OpenHashMap<int32_t, TypeDescriptor*, IntHashTraits>& ids) : m_Ids(ids) {}

    // Compares the pointer as well as the id: a descriptor whose id is held by another one does
    // not count as registered, and a class derived from it becomes the root of its own tree.
    bool IsRegistered(const TypeDescriptor* d) const
    {
        TypeDescriptor* const* found = m_Ids.Find(d->persistentId);
        return found != nullptr && *found == d;
    }

    // Adds the descriptor (after its base) and links it among its base's
    // children in byte-wise name order.
    void Add(TypeDescriptor* d)
    {
        // While the forest is being built, runtimeIndex temporarily holds the node's position,
        // which also marks the descriptor as already added.
        if (d->runtimeIndex != kRuntimeTypeIndexUnassigned)
            return;
        TypeDescriptor* base = const_cast<TypeDescriptor*>(d->base);
        const bool hasBase = base != nullptr && IsRegistered(base);
        if (hasBase)
            Add(base);
        const int32_t self = static_cast<int32_t>(m_Nodes.Size());
        m_Nodes.PushBack(TypeNode{d, -1, -1});
        d->runtimeIndex = static_cast<uint32_t>(self);
        if (!hasBase)
            return;
        // Taken only after the push above, which may move the array; nothing grows it while this
        // pointer is in use.
        int32_t* link = &m_Nodes[base->runtimeIndex].firstChild;
        while (*link != -1 && std::strcmp(m_Nodes[*link].descriptor->className, d->className) < 0)
            link = &m_Nodes[*link].nextSibling;
        m_Nodes[self].nextSibling = *link;
        *link = self;
    }

    // Pre-order numbering of one tree; returns the subtree count.
    uint32_t Number(int32_t node)
    {
        TypeDescriptor* d = m_Nodes[node].descriptor;
        // Each node is numbered before its children, so a subtree is the range from runtimeIndex
        // up to runtimeIndex + subtreeCount. If A has children B and C, and B has child D, then A
        // is 0 (count 4), B is 1 (count 2), D is 2 and C is 3.
        d->runtimeIndex = m_Next++;
        uint32_t count = 1;
        for (int32_t child = m_Nodes[node].firstChild; child != -1; child = m_Nodes[child].nextSibling)
            count += Number(child);
        d->subtreeCount = count;
        return count;
    }

    DynamicArray<TypeNode>& Nodes() { return m_Nodes; }
    uint32_t Assigned() const { return m_Next; }

private:
    const OpenHashMap<int32_t, TypeDescriptor*, IntHashTraits>& m_Ids;
    DynamicArray<TypeNode> m_Nodes{kMemBaseObject};
    uint32_t m_Next = 0;
};
} // namespace

void TypeRegistry::InitializeRuntimeTypeIndices()
{
    OpenHashMap<int32_t, TypeDescriptor*, IntHashTraits>& ids = m_Maps->ids;
    const size_t total = ids.Size();
    // Every registered id takes at most one index, so this check keeps the table writes at the end
    // within bounds.
    if (total > kMaxRuntimeTypeIndices)
    {
        ErrorString(FormatString("Too many registered types (%d); the runtime type index table holds %d.",
                                 static_cast<int>(total), static_cast<int>(kMaxRuntimeTypeIndices)));
        TerminateProcess(kTooManyTypesExitCode);
        return;
    }

    ids.ForEach(
        [](int32_t, TypeDescriptor* d)
        {
            d->runtimeIndex = kRuntimeTypeIndexUnassigned;
            d->subtreeCount = 0;
        });

    IndexAssigner assigner(ids);
    // The root class (persistent id 0) becomes node 0.
    if (TypeDescriptor* root = FindByPersistentTypeID(0))
        assigner.Add(root);
    // The map's order does not matter for parentage, because Add places a base before the classes
    // derived from it.
    ids.ForEach([&](int32_t, TypeDescriptor* d) { assigner.Add(d); });

    // Clears the temporary node positions so that the same field can now mark which nodes have
    // their final number. Bases precede derived classes in the array, so the loop below meets a
    // tree's root first and numbers the whole tree from it; its other nodes are then skipped.
    ids.ForEach([](int32_t, TypeDescriptor* d) { d->runtimeIndex = kRuntimeTypeIndexUnassigned; });
    DynamicArray<TypeNode>& nodes = assigner.Nodes();
    for (size_t i = 0; i < nodes.Size(); ++i)
        if (nodes[i].descriptor->runtimeIndex == kRuntimeTypeIndexUnassigned)
            assigner.Number(static_cast<int32_t>(i));

    m_RuntimeCount = assigner.Assigned();
    ids.ForEach(
        [&](int32_t, TypeDescriptor* d)
        {
            m_RuntimeTable[d->runtimeIndex] = d;
            ResolveFacts(*d);
        });
}

void TypeRegistry::FindAllDerivedTypes(const TypeDescriptor* type, DynamicArray<const TypeDescriptor*>& out,
                                       bool onlyNonAbstract) const
{
    // A count of zero means the type has not been numbered, so there is no range to read.
    if (type == nullptr || type->subtreeCount == 0)
        return;
    out.Reserve(out.Size() + type->subtreeCount);
    // Starts at the type itself, so the result includes it, unless it is abstract and those are
    // left out. Results are appended to what the caller already has in the array, bases before
    // derived classes.
    for (uint32_t i = 0; i < type->subtreeCount; ++i)
    {
        const TypeDescriptor* d = m_RuntimeTable[type->runtimeIndex + i];
        if (!onlyNonAbstract || !d->isAbstract)
            out.PushBack(d);
    }
}

// Returns the same descriptor for every request with the same id, valid until the registry is
// destroyed, or null if memory or the insertion fails.
const TypeDescriptor* TypeRegistry::FindOrCreateUnregisteredType(int32_t persistentId)
{
    {
        // The inner scope releases the read lock before the write lock is requested; holding both
        // on one thread could deadlock.
        ReadWriteLock::AutoReadLock lock(*m_PlaceholderLock);
        if (TypeDescriptor** found = m_Maps->placeholders.Find(persistentId))
            return *found;
    }
    void* memory = LabelAlloc(sizeof(TypeDescriptor), alignof(TypeDescriptor), kMemBaseObject, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    TypeDescriptor* placeholder = new (memory) TypeDescriptor();
    placeholder->persistentId = persistentId;

    ReadWriteLock::AutoWriteLock lock(*m_PlaceholderLock);
    // Another thread may have added this id between the two locks, so it is looked up again and
    // the earlier placeholder wins.
    if (TypeDescriptor** found = m_Maps->placeholders.Find(persistentId))
    {
        LabelFree(placeholder, kMemBaseObject);
        return *found;
    }
    if (!m_Maps->placeholders.Insert(persistentId, placeholder))
    {
        LabelFree(placeholder, kMemBaseObject);
        return nullptr;
    }
    return placeholder;
}

void TypeRegistry::CallInitCallbacks() const
{
    for (const CallbackEntry& e : m_Maps->callbacks)
        if (e.init != nullptr)
            e.init();
}

void TypeRegistry::CallPostInitCallbacks() const
{
    for (const CallbackEntry& e : m_Maps->callbacks)
        if (e.postInit != nullptr)
            e.postInit();
}

void TypeRegistry::CallCleanupCallbacks() const
{
    // Cleanup runs in the same ascending id order as initialisation, not in reverse.
    for (const CallbackEntry& e : m_Maps->callbacks)
        if (e.cleanup != nullptr)
            e.cleanup();
}

void RegisterNonObjectType(int32_t persistentId, TypeDescriptor* descriptor, const char* name,
                           const char* namespaceName)
{
    // Fields not set here keep the defaults of TypeRegistration.
    TypeRegistration r;
    r.className = name;
    r.namespaceName = namespaceName;
    r.persistentId = persistentId;
    r.size = 0;
    r.descriptor = descriptor;
    GetTypeRegistry()->RegisterType(r);
}

void RegisterBuiltinNonObjectTypes()
{
    RegisterNonObjectType(100000, TypeOf<int>(), "int", "");
    RegisterNonObjectType(100001, TypeOf<bool>(), "bool", "");
    RegisterNonObjectType(100002, TypeOf<float>(), "float", "");
    RegisterNonObjectType(100011, TypeOf<void>(), "void", "");
    RegisterNonObjectType(100010, TypeOf<Polygon2D>(), "Polygon2D", "");
    RegisterNonObjectType(100005, TypeOf<Vector3f>(), "Vector3f", "");
    RegisterNonObjectType(100009, TypeOf<AudioMixerLiveUpdateBool>(), "AudioMixerLiveUpdateBool", "");
    RegisterNonObjectType(100008, TypeOf<AudioMixerLiveUpdateFloat>(), "AudioMixerLiveUpdateFloat", "");
    RegisterNonObjectType(100004, TypeOf<Collision>(), "Collision", "");
    RegisterNonObjectType(100007, TypeOf<Collision2D>(), "Collision2D", "");
    // The registered name differs from the C++ type here, so a lookup by name must use
    // "MonoObject".
    RegisterNonObjectType(100003, TypeOf<MonoObjectValueType>(), "MonoObject", "");
    RegisterNonObjectType(100006, TypeOf<RootMotionData>(), "RootMotionData", "");
}
