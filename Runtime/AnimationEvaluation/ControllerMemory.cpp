/*
 * Builds and frees the run-time state of a controller as separately allocated pieces from a
 * BlobAllocator. CreateControllerMemory makes the root record first, then hangs the pointer array,
 * layer weights, value array and per-machine records off it, seeding them from the constant. A
 * count is stored only when its array was obtained, so loops over the counts never reach a null
 * array. Destruction goes the other way, freeing what a record points to before the record itself.
 * Both sides must use the same allocator.
 */
#include "Runtime/AnimationEvaluation/ControllerMemory.h"

#include <algorithm>

namespace
{
// The alignment must be a power of two, since the mask clears the low bits. With alignment 16, 100
// becomes 115 and is masked down to 112, while 112 stays 112.
size_t RoundUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Guards the indexing of counts in CreateValueArray, so an unknown type number never becomes an
// array index. Triggers are absent here because the caller has already turned them into bools.
bool HasStorage(uint32_t type)
{
    return type == kFloatValueType || type == kIntValueType || type == kBoolValueType || type == kPositionValueType ||
           type == kQuaternionValueType || type == kScaleValueType;
}

// Value-initializes each element, so a plain float becomes 0 but a struct takes its member
// initializers: a new StateMachineMemory has m_TransitionIndex -1, not 0. Null means either a zero
// count or a refused allocation, so callers that must tell them apart test the count themselves.
template <class T> T* AllocateZeroed(BlobAllocator& allocator, size_t count)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(count * sizeof(T), alignof(T));
    if (memory == nullptr)
        return nullptr;
    T* elements = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}
} // namespace

ValueArray* CreateValueArray(const ValueArrayConstant* constant, BlobAllocator& allocator)
{
    if (constant == nullptr)
        return nullptr;
    // Each typed array holds every index its values name.
    uint32_t counts[10] = {};
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        const ValueConstant& value = constant->m_ValueArray[i];
        // Triggers share the bool array, so a trigger's index and a bool's index are positions in
        // the same storage.
        const uint32_t type = value.m_Type == kTriggerValueType ? uint32_t(kBoolValueType) : value.m_Type;
        // The size follows the highest index, not the number of values: floats with indices 0 and
        // 4 give five slots. An index of UINT32_MAX is skipped because adding one would wrap to 0.
        if (HasStorage(type) && value.m_Index < UINT32_MAX)
            counts[type] = std::max(counts[type], value.m_Index + 1);
    }
    const uint32_t positions = counts[kPositionValueType], quaternions = counts[kQuaternionValueType],
                   scales = counts[kScaleValueType], floats = counts[kFloatValueType], ints = counts[kIntValueType],
                   bools = counts[kBoolValueType];
    // The arrays follow the header from widest element to narrowest, so none needs padding before
    // it. With 16-byte vectors and a header rounded to H, two positions, one quaternion, three
    // floats and one bool put quaternions at H+32, scales and floats at H+48, ints and bools at
    // H+60, and the total is H+61. A new kind must be inserted according to its alignment.
    size_t size = RoundUp(sizeof(ValueArray), 16);
    const size_t positionsAt = size;
    size += size_t(positions) * sizeof(float3);
    const size_t quaternionsAt = size;
    size += size_t(quaternions) * sizeof(float4);
    const size_t scalesAt = size;
    size += size_t(scales) * sizeof(float3);
    const size_t floatsAt = size;
    size += size_t(floats) * sizeof(float);
    const size_t intsAt = size;
    size += size_t(ints) * sizeof(int32_t);
    const size_t boolsAt = size;
    size += bools;

    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(size, 64));
    if (block == nullptr)
        return nullptr;
    // Must precede the placement new, which sets up the header; clearing afterwards would wipe it.
    std::memset(block, 0, size);
    ValueArray* values = new (block) ValueArray();
    // An empty kind gets a null pointer rather than its computed offset, which would be the start
    // of the next kind's data.
    auto place = [&](uint32_t count, auto& countField, auto& pointer, size_t at)
    {
        using Element = typename std::remove_reference_t<decltype(pointer)>::value_type;
        countField = count;
        pointer.Set(count != 0 ? reinterpret_cast<Element*>(block + at) : nullptr);
    };
    place(positions, values->m_PositionCount, values->m_PositionValues, positionsAt);
    place(quaternions, values->m_QuaternionCount, values->m_QuaternionValues, quaternionsAt);
    place(scales, values->m_ScaleCount, values->m_ScaleValues, scalesAt);
    place(floats, values->m_FloatCount, values->m_FloatValues, floatsAt);
    place(ints, values->m_IntCount, values->m_IntValues, intsAt);
    place(bools, values->m_BoolCount, values->m_BoolValues, boolsAt);
    // The block is all zero at this point, and a zero quaternion has no length and represents no
    // rotation, so w is raised to make the identity.
    for (uint32_t i = 0; i < quaternions; ++i)
        values->m_QuaternionValues[i].w = 1.0f;
    for (uint32_t i = 0; i < scales; ++i)
        values->m_ScaleValues[i] = float3{1.0f, 1.0f, 1.0f, 1.0f};
    return values;
}

// Works kind by kind on the common prefix: five source floats copied into three slots transfer the
// first three. Slots beyond the source count keep what they held.
void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    auto copy = [](uint32_t sourceCount, const auto& sourceValues, uint32_t destinationCount, auto& destinationValues)
    {
        const uint32_t count = std::min(sourceCount, destinationCount);
        if (count != 0 && !sourceValues.IsNull() && !destinationValues.IsNull())
            std::memcpy(destinationValues.Get(), sourceValues.Get(), count * sizeof(*sourceValues.Get()));
    };
    copy(source.m_PositionCount, source.m_PositionValues, destination.m_PositionCount, destination.m_PositionValues);
    copy(source.m_QuaternionCount, source.m_QuaternionValues, destination.m_QuaternionCount,
         destination.m_QuaternionValues);
    copy(source.m_ScaleCount, source.m_ScaleValues, destination.m_ScaleCount, destination.m_ScaleValues);
    copy(source.m_FloatCount, source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues);
    copy(source.m_IntCount, source.m_IntValues, destination.m_IntCount, destination.m_IntValues);
    copy(source.m_BoolCount, source.m_BoolValues, destination.m_BoolCount, destination.m_BoolValues);
}

// One call releases the header and all its arrays, because CreateValueArray put them in the same
// block.
void DestroyValueArray(ValueArray* values, BlobAllocator& allocator)
{
    if (values != nullptr)
        allocator.Deallocate(values);
}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, BlobAllocator& allocator)
{
    StateMachineMemory* memory = AllocateZeroed<StateMachineMemory>(allocator, 1);
    if (memory == nullptr)
        return nullptr;
    // The other fields keep their initializers, so the machine starts in its default state with no
    // transition flag set.
    memory->m_CurrentStateIndex = int32_t(constant.m_DefaultState);
    if (constant.m_MotionSetCount != 0)
    {
        float* weights = AllocateZeroed<float>(allocator, constant.m_MotionSetCount);
        memory->m_MotionSetAutoWeightArray.Set(weights);
        // If the weights are refused the record is still returned, with a count of 0 that matches
        // its null array.
        memory->m_MotionSetCount = weights != nullptr ? constant.m_MotionSetCount : 0;
    }
    return memory;
}

void DestroyValueBlob(StateMachineMemory* memory, BlobAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // The array goes first, since its pointer is stored in the record freed next.
    if (!memory->m_MotionSetAutoWeightArray.IsNull())
        allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

// Only a refusal of the root record yields null. A later refusal leaves that piece null and, for
// arrays, its count 0.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, BlobAllocator& allocator)
{
    ControllerMemory* memory = AllocateZeroed<ControllerMemory>(allocator, 1);
    if (memory == nullptr)
        return nullptr;
    if (constant.m_StateMachineCount != 0)
    {
        memory->m_StateMachineMemory.Set(
            AllocateZeroed<OffsetPtr<StateMachineMemory>>(allocator, constant.m_StateMachineCount));
        memory->m_StateMachineCount = memory->m_StateMachineMemory.IsNull() ? 0 : constant.m_StateMachineCount;
    }
    if (constant.m_LayerCount != 0)
    {
        memory->m_LayerWeights.Set(AllocateZeroed<float>(allocator, constant.m_LayerCount));
        memory->m_LayerCount = memory->m_LayerWeights.IsNull() ? 0 : constant.m_LayerCount;
    }
    memory->m_Values.Set(CreateValueArray(constant.m_Values.Get(), allocator));
    // Overwrites the neutral starting values with the controller's defaults. Slots that the
    // defaults do not cover keep their neutral value.
    if (!memory->m_Values.IsNull() && !constant.m_DefaultValues.IsNull())
        CopyValueArray(*constant.m_DefaultValues, *memory->m_Values);
    for (uint32_t i = 0; i < memory->m_LayerCount; ++i)
    {
        const LayerConstant* layer = constant.m_LayerArray[i].Get();
        memory->m_LayerWeights[i] = layer != nullptr ? layer->m_DefaultWeight : 0.0f;
    }
    // A missing machine leaves a null entry instead of closing the gap, so index i means the same
    // machine here and in the constant.
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        if (const StateMachineConstant* machine = constant.m_StateMachineArray[i].Get())
            memory->m_StateMachineMemory[i].Set(CreateStateMachineMemory(*machine, allocator));
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, BlobAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // The entries are freed before the array that holds their pointers. Null entries are accepted
    // by DestroyValueBlob.
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        DestroyValueBlob(memory->m_StateMachineMemory[i].Get(), allocator);
    DestroyValueArray(memory->m_Values.Get(), allocator);
    if (!memory->m_LayerWeights.IsNull())
        allocator.Deallocate(memory->m_LayerWeights.Get());
    if (!memory->m_StateMachineMemory.IsNull())
        allocator.Deallocate(memory->m_StateMachineMemory.Get());
    allocator.Deallocate(memory);
}
