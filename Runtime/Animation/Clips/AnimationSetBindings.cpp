/*
 * Merges the bindings of a list of clips into one shared value layout and gives each clip tables
 * that lead from a shared value to its offset in the clip's own samples. CollectBindings gathers
 * the distinct bindings, a sort fixes their order, AssignKinds numbers them, and BuildClipRecord
 * fills the tables. The stages communicate through one AnimationBindingInfo per distinct binding,
 * so they must run in that order. Working data sits in local vectors, while the results come from
 * the caller's BlobAllocator, which must also be the one passed to DestroyBindingTable.
 */
#include "Runtime/Animation/Clips/AnimationSetBindings.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "Runtime/Animation/Clips/AnimationBindingKeys.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/GenericBinding.h"
#include "Runtime/AnimationData/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/GenericCurveNames.h"
#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"

namespace
{
static_assert(sizeof(PPtr<Object>) == sizeof(int32_t), "object-reference mappings are read as instance ids");
constexpr int32_t kObjectReferenceStride = 4;
// The motion and root runs of a muscle constant's index array.
constexpr size_t kRootAndMotionIndexCount = 14;

// The vectors of a build end with it, so lists that must outlive it are copied into the
// allocator's memory. A failed allocation returns null and copies nothing.
template <class T> T* CopyToBlob(BlobAllocator& allocator, const std::vector<T>& values)
{
    T* data = NewBlobArray<T>(allocator, uint32_t(values.size()));
    if (data != nullptr)
        std::copy(values.begin(), values.end(), data);
    return data;
}

bool IsTransformBinding(const GenericBinding& binding)
{
    return binding.typeID == kTransformPersistentTypeId;
}

// How many of a clip's sampled floats the binding occupies.
uint32_t BindingSize(const GenericBinding& binding)
{
    // CollectBindings and BuildClipRecord both add up these sizes to find a binding's offset, so a
    // changed size moves every later binding in both. Position, rotation and a plain float, in
    // that order, start at 0, 3 and 7.
    if (!IsTransformBinding(binding))
        return 1;
    switch (binding.attribute)
    {
    case kBindTransformRotation:
        return 4;
    case kBindTransformPosition:
    case kBindTransformScale:
    case kBindTransformEuler:
        return 3;
    default:
        return 1;
    }
}

// A clip that fails this test still keeps its slot in the set, with an empty record, so set clip i
// always matches source i. The same test guards collecting and table building, so tables are built
// just for clips whose bindings were collected.
bool IsUsable(const AnimationSetClipSource& source)
{
    return source.muscle != nullptr && source.muscleSize != 0 && source.bindings != nullptr;
}

using BindingSet = BindingHashSet<GenericBinding, AnimationBindingInfo*, GenericBindingKeyEqual>;

// Step 3: every distinct binding of the usable clips with its constness.
void CollectBindings(const AnimationSetClipSource* sources, uint32_t count, BindingSet& set,
                     std::vector<AnimationBindingEntry>& entries,
                     std::vector<std::unique_ptr<AnimationBindingInfo>>& infos)
{
    for (uint32_t c = 0; c < count; ++c)
    {
        const AnimationSetClipSource& source = sources[c];
        if (!IsUsable(source))
            continue;
        const Clip* clip = source.muscle->m_Clip.Get();
        // Constant samples come after the streamed and dense ones. With 5 streamed and 3 dense
        // curves they start at offset 8, so a position at offset 8 reads constants 0 to 2.
        const uint32_t constantStart =
            clip != nullptr ? clip->m_StreamedClip.curveCount + clip->m_DenseClip.m_CurveCount : 0;
        const float* constants = clip != nullptr ? clip->m_ConstantClip.m_Data.Get() : nullptr;
        const uint32_t constantCount = clip != nullptr ? clip->m_ConstantClip.m_DataCount : 0;
        uint32_t offset = 0;
        for (const GenericBinding& binding : source.bindings->genericBindings)
        {
            const uint32_t size = BindingSize(binding);
            bool inserted = false;
            // The returned reference is the slot inside the set, so assigning to info below also
            // stores the pointer there for later lookups.
            AnimationBindingInfo*& info = set.Insert(binding, GenericBindingHash(binding), nullptr, &inserted);
            if (inserted)
            {
                // Each info is a separate heap object, so the pointers held by the set and the
                // entries stay valid when infos grows or entries are sorted.
                infos.push_back(std::make_unique<AnimationBindingInfo>());
                info = infos.back().get();
                entries.push_back(AnimationBindingEntry{binding, info});
            }
            // This wraps around when offset is below constantStart; the first test of the next
            // statement rejects that case before local is used.
            const uint32_t local = offset - constantStart;
            // Just transform bindings can be constant, and the last test keeps the reads below
            // inside the constant data. Without a Clip, constants is null and every binding counts
            // as varying.
            const bool constant = offset >= constantStart && IsTransformBinding(binding) && constants != nullptr &&
                                  local + size <= constantCount;
            // Constness moves one way, from not seen to constant to varying. Once varying, a
            // binding stays so, whatever later clips hold; a clip that lacks the binding does not
            // change it.
            if (!constant)
                info->constness = kBindingVarying;
            else if (info->constness == kBindingNotSeen)
            {
                // The first constant clip supplies the reference values that later clips are
                // compared with. The comparison is by bytes, so 0.0 and -0.0 count as different
                // and make the binding varying.
                info->constness = kBindingConstant;
                std::memcpy(info->constants, constants + local, size * sizeof(float));
            }
            else if (info->constness == kBindingConstant &&
                     std::memcmp(info->constants, constants + local, size * sizeof(float)) != 0)
                info->constness = kBindingVarying;
            // The offset moves on for repeated bindings too, since it follows this clip's samples
            // and not the distinct set.
            offset += size;
        }
    }
}

// Working lists of one build. AssignKinds fills them in set order, and their sizes and counters
// then give the lengths of the clip tables.
struct SetLists
{
    std::vector<GenericBinding> floats;
    std::vector<GenericBinding> objectReferences;
    std::vector<TransformBindingKey> transforms;
    // Constant transform values packed end to end with no offsets stored: a constant position
    // followed by a constant rotation takes 3 + 4 = 7 floats.
    std::vector<float> constants;
    uint32_t varyingTransforms = 0;
    // Values handed out so far for each transform type; the next value of a type takes the counter
    // as its index.
    uint32_t positions = 0, rotations = 0, scales = 0;
};

// Steps 5 and 6: kinds, indices and the lists, in set order.
void AssignKinds(const std::vector<AnimationBindingEntry>& entries, SetLists& lists)
{
    for (const AnimationBindingEntry& entry : entries)
    {
        const GenericBinding& binding = entry.binding;
        AnimationBindingInfo& info = *entry.info;
        if (IsTransformBinding(binding))
        {
            // Takes the next free index of the type, so positions, rotations and scales are each
            // numbered from 0. BuildAnimationSetValueConstant counts again over the same transform
            // list, and its attribute tests must match these or the tables and the layout would
            // disagree.
            auto assign = [&info](int32_t kind, uint32_t& counter)
            {
                info.kind = kind;
                info.index = int32_t(counter++);
            };
            if (binding.attribute == kBindTransformPosition)
                assign(kBindingValuePosition, lists.positions);
            else if (binding.attribute == kBindTransformRotation || binding.attribute == kBindTransformEuler)
                assign(kBindingValueRotation, lists.rotations);
            else if (binding.attribute == kBindTransformScale)
                assign(kBindingValueScale, lists.scales);
            else
            {
                // An index of -1 makes BuildClipRecord write no table entry, and the layout gets
                // no value for this binding. Its key still joins the transform list below, so a
                // place in that list is not a value index.
                info.kind = kBindingValueNone;
                info.index = -1;
            }
            lists.transforms.push_back(TransformBindingKey{binding.path, binding.attribute});
            if (info.constness == kBindingConstant)
                lists.constants.insert(lists.constants.end(), info.constants, info.constants + BindingSize(binding));
            else
                lists.varyingTransforms = uint32_t(lists.transforms.size());
        }
        else if (binding.isPPtrCurve != 0)
        {
            info.kind = kBindingValueObjectReference;
            info.index = int32_t(lists.objectReferences.size());
            lists.objectReferences.push_back(binding);
        }
        else if (binding.typeID == kAnimatorPersistentTypeId && binding.customType == kMuscleCustomType)
        {
            // These muscle bindings get neither a list entry nor a value, but they still take up
            // one float in the clip's samples.
            info.kind = kBindingValueNone;
            info.index = -1;
        }
        else
        {
            info.kind = kBindingValueFloat;
            info.index = int32_t(lists.floats.size());
            lists.floats.push_back(binding);
        }
    }
}

// One entry per shared value of a type. Entries start at -1, which means the clip has no sample
// for that value.
int16_t* NewTable(BlobAllocator& allocator, ClipValueTable& table, uint32_t count)
{
    int16_t* entries = NewBlobArray<int16_t>(allocator, count);
    std::fill(entries, entries + count, int16_t(-1));
    table.count = entries != nullptr ? count : 0;
    table.entries = entries;
    return entries;
}

// Offsets up to 32767 fit an entry; 32768 and above become -1, the same as a value the clip lacks.
int16_t TableEntry(uint32_t value)
{
    return value <= uint32_t(std::numeric_limits<int16_t>::max()) ? int16_t(value) : int16_t(-1);
}

// Step 7: one clip's tables and its evaluated value count.
void BuildClipRecord(const AnimationSetClipSource& source, BindingSet& set, const SetLists& lists,
                     BlobAllocator& allocator, AnimationSetClip& out)
{
    // The three rotation tables have equal length and share the rotation index. A clip's binding
    // fills either rotations, or eulers together with orders.
    AnimationSetClipRecord& record = out.record;
    int16_t* positions = NewTable(allocator, record.positions, lists.positions);
    int16_t* rotations = NewTable(allocator, record.rotations, lists.rotations);
    int16_t* eulers = NewTable(allocator, record.eulers, lists.rotations);
    int16_t* orders = NewTable(allocator, record.rotationOrders, lists.rotations);
    int16_t* scales = NewTable(allocator, record.scales, lists.scales);
    int16_t* floats = NewTable(allocator, record.floats, uint32_t(lists.floats.size()));
    int16_t* objects = NewTable(allocator, record.objectReferences, uint32_t(lists.objectReferences.size()));
    uint32_t offset = 0;
    uint32_t varyingEnd = 0;
    for (const GenericBinding& binding : source.bindings->genericBindings)
    {
        // The lookup leads from the clip's own binding to the shared info, whose index AssignKinds
        // has set by now.
        AnimationBindingInfo* const* found = set.Find(binding, GenericBindingHash(binding));
        const AnimationBindingInfo* info = found != nullptr ? *found : nullptr;
        const uint32_t size = BindingSize(binding);
        if (info != nullptr && info->index >= 0)
        {
            const size_t index = size_t(info->index);
            switch (info->kind)
            {
            case kBindingValuePosition:
                positions[index] = TableEntry(offset);
                break;
            case kBindingValueRotation:
                if (binding.attribute == kBindTransformEuler)
                {
                    eulers[index] = TableEntry(offset);
                    // The order is stored as the custom type less 10, so 14 becomes 4.
                    orders[index] = int16_t(int32_t(binding.customType) - 10);
                }
                else
                    rotations[index] = TableEntry(offset);
                break;
            case kBindingValueScale:
                scales[index] = TableEntry(offset);
                break;
            case kBindingValueFloat:
                floats[index] = TableEntry(offset);
                break;
            case kBindingValueObjectReference:
                objects[index] = TableEntry(offset);
                break;
            default:
                break;
            }
        }
        // Bindings without a table entry still occupy samples, so the offset advances for them as
        // well.
        offset += size;
        // Marks the end of the last varying binding, with or without an index. Constant bindings
        // after it need no evaluation, while those before it fall inside the count.
        if (info != nullptr && info->constness == kBindingVarying)
            varyingEnd = offset;
    }
    // Muscle indices also point into the evaluated values, so the count must cover the largest. If
    // varying bindings end at 7 and the largest index is 11, the count is 12; if all indices are
    // -1, the largest adds 0.
    int32_t largest = -1;
    for (size_t i = 0; i < kClipMuscleIndexCount; ++i)
        largest = std::max(largest, source.muscle->m_IndexArray[i]);
    out.evaluatedValueCount = std::max(varyingEnd, uint32_t(largest + 1));
}

// An index of -1 means the entry has no curve, so a single other value among the first entries is
// enough.
bool HasRootOrMotion(const ClipMuscleConstant& muscle)
{
    for (size_t i = 0; i < kRootAndMotionIndexCount; ++i)
        if (muscle.m_IndexArray[i] != -1)
            return true;
    return false;
}

template <class T> void Release(BlobAllocator& allocator, T* pointer)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
}
} // namespace

// If the clip array cannot be allocated, the set is still returned with a clipCount of 0. Loops
// over the set must therefore use its clipCount and not the requested number.
AnimationSet* CreateAnimationSet(uint32_t clipCount, BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AnimationSet), alignof(AnimationSet));
    if (memory == nullptr)
        return nullptr;
    AnimationSet* set = new (memory) AnimationSet();
    set->clips = NewBlobArray<AnimationSetClip>(allocator, clipCount);
    set->clipCount = set->clips != nullptr ? clipCount : 0;
    return set;
}

// Frees the seven tables of each clip before the array holding their records. The clips and the
// object-reference mappings are borrowed, so they are left alone.
void DestroyAnimationSet(AnimationSet* set, BlobAllocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->clipCount; ++i)
    {
        const AnimationSetClipRecord& r = set->clips[i].record;
        for (const ClipValueTable* table :
             {&r.positions, &r.rotations, &r.eulers, &r.rotationOrders, &r.scales, &r.floats, &r.objectReferences})
            Release(allocator, const_cast<int16_t*>(table->entries));
    }
    Release(allocator, set->clips);
    DestroyValueBlob(set->layout, allocator);
    allocator.Deallocate(set);
}

// Floats and integers are identified by attribute but transforms by path, so a position and a
// rotation on one path share an id and differ in type. Position, rotation, position get the
// indices 0, 0 and 1.
ValueArrayConstant* BuildAnimationSetValueConstant(BlobAllocator& allocator, const GenericBinding* floats,
                                                   uint32_t floatCount, const GenericBinding* integers,
                                                   uint32_t integerCount, const TransformBindingKey* transforms,
                                                   uint32_t transformCount)
{
    std::vector<ValueConstant> values;
    for (uint32_t i = 0; i < floatCount; ++i)
        values.push_back(ValueConstant{floats[i].attribute, kFloatValueType, i});
    for (uint32_t i = 0; i < integerCount; ++i)
        values.push_back(ValueConstant{integers[i].attribute, kIntValueType, i});
    uint32_t positions = 0, rotations = 0, scales = 0;
    for (uint32_t i = 0; i < transformCount; ++i)
    {
        const TransformBindingKey& key = transforms[i];
        if (key.attribute == kBindTransformPosition)
            values.push_back(ValueConstant{key.path, kPositionValueType, positions++});
        else if (key.attribute == kBindTransformRotation || key.attribute == kBindTransformEuler)
            values.push_back(ValueConstant{key.path, kQuaternionValueType, rotations++});
        else if (key.attribute == kBindTransformScale)
            values.push_back(ValueConstant{key.path, kScaleValueType, scales++});
    }
    // The size is known only now, because transforms with other attributes add no value.
    ValueArrayConstant* constant = CreateValueArrayConstant(kNewValueConstantType, uint32_t(values.size()), allocator);
    if (constant != nullptr && !values.empty())
        std::copy(values.begin(), values.end(), constant->m_ValueArray.Get());
    return constant;
}

AnimationSetBindings* CreateAnimationSetBindings(const AnimationSetClipSource* sources, uint32_t count,
                                                 BlobAllocator& allocator)
{
    AnimationSet* set = CreateAnimationSet(count, allocator);
    if (set == nullptr)
        return nullptr;
    set->objectReferenceStride = kObjectReferenceStride;
    for (uint32_t i = 0; i < set->clipCount; ++i)
    {
        set->clips[i].clip = sources[i].clip;
        if (!IsUsable(sources[i]))
            continue;
        set->hasRootOrMotion = set->hasRootOrMotion || HasRootOrMotion(*sources[i].muscle);
        const auto& mapping = sources[i].bindings->pptrCurveMapping;
        set->clips[i].record.objectReferenceMappingCount = uint32_t(mapping.Size());
        // The record points straight into the clip's binding data, which must therefore stay alive
        // and unchanged as long as the set is used.
        set->clips[i].record.objectReferenceMapping =
            mapping.Size() != 0 ? reinterpret_cast<const int32_t*>(mapping.Data()) : nullptr;
    }

    BindingSet distinct;
    std::vector<AnimationBindingEntry> entries;
    std::vector<std::unique_ptr<AnimationBindingInfo>> infos;
    CollectBindings(sources, set->clipCount, distinct, entries, infos);
    // Sorting has to come before AssignKinds, which numbers values in entry order. It leaves the
    // infos where they are, so lookups through distinct still work.
    SortBindingEntries(entries.data(), entries.data() + entries.size());
    SetLists lists;
    AssignKinds(entries, lists);
    // Needs the final counts of all lists, since they set the table lengths.
    for (uint32_t i = 0; i < set->clipCount; ++i)
        if (IsUsable(sources[i]))
            BuildClipRecord(sources[i], distinct, lists, allocator, set->clips[i]);

    set->layout = BuildAnimationSetValueConstant(allocator, lists.floats.data(), uint32_t(lists.floats.size()),
                                                 lists.objectReferences.data(), uint32_t(lists.objectReferences.size()),
                                                 lists.transforms.data(), uint32_t(lists.transforms.size()));
    // The search returns a place in the whole value array, while m_Index is the number within the
    // value's own type, which is what gravityWeightIndex holds.
    const int32_t gravity = FindValueIndexById(set->layout, GetGravityWeightId());
    set->gravityWeightIndex = gravity >= 0 ? int32_t(set->layout->m_ValueArray.Get()[gravity].m_Index) : -1;

    void* memory = allocator.Allocate(sizeof(AnimationSetBindings), alignof(AnimationSetBindings));
    if (memory == nullptr)
    {
        // No bindings object exists yet to own the set, so it is released here with its tables and
        // layout.
        DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    AnimationSetBindings* bindings = new (memory) AnimationSetBindings();
    bindings->genericBindingsCount = uint32_t(lists.floats.size());
    bindings->genericBindings = CopyToBlob(allocator, lists.floats);
    bindings->objectReferenceBindingsCount = uint32_t(lists.objectReferences.size());
    bindings->objectReferenceBindings = CopyToBlob(allocator, lists.objectReferences);
    bindings->transformBindingsNonConstantCount = lists.varyingTransforms;
    bindings->transformBindingsCount = uint32_t(lists.transforms.size());
    bindings->transformBindings = CopyToBlob(allocator, lists.transforms);
    bindings->constantCurveValueCount = uint32_t(lists.constants.size());
    bindings->constantCurveValues = CopyToBlob(allocator, lists.constants);
    // From here the bindings own the set, and DestroyBindingTable frees both.
    bindings->animationSet = set;
    return bindings;
}

AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, uint32_t count, BlobAllocator& allocator)
{
    // A null clip leaves its source at the defaults, which IsUsable rejects, so the slot survives
    // without a record.
    std::vector<AnimationSetClipSource> sources(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        AnimationClip* clip = clips[i];
        sources[i].clip = clip;
        if (clip == nullptr)
            continue;
        sources[i].muscle = clip->GetMuscleClip();
        sources[i].muscleSize = clip->GetMuscleClipSize();
        sources[i].bindings = &clip->GetBindingConstant();
    }
    return CreateAnimationSetBindings(sources.data(), count, allocator);
}

AnimationSetBindings* CreateAnimationSetBindingsFromClipRefs(const PPtr<AnimationClip>* clips, uint32_t count,
                                                             BlobAllocator& allocator)
{
    std::vector<AnimationClip*> resolved(count);
    for (uint32_t i = 0; i < count; ++i)
        resolved[i] = clips[i].Resolve();
    return CreateAnimationSetBindings(resolved.data(), count, allocator);
}

// Frees the four copied lists and the set first and the struct last, because their pointers are
// read from it.
void DestroyBindingTable(AnimationSetBindings* bindings, BlobAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    Release(allocator, bindings->genericBindings);
    Release(allocator, bindings->objectReferenceBindings);
    Release(allocator, bindings->transformBindings);
    Release(allocator, bindings->constantCurveValues);
    DestroyAnimationSet(bindings->animationSet, allocator);
    allocator.Deallocate(bindings);
}
