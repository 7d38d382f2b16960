/*
 * Sets up, fills and closes the outputs of one visibility query. Bind clears the caller's bits and
 * lists and takes up to two bit sets from the context's arena, EmitVisibleObject records objects
 * through the stored pointers, and Release gives the sets back and checks the lists for overflow.
 * Bind has to come first, since the other two work on the pointers it stores and skip those that
 * are null. Problems are reported through the context's status, not by a return value.
 */
#include "Runtime/Rendering/VisibilityQuery/OutputBinding.h"

#include <cstring>

#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
constexpr int kStatusExhausted = 2;
constexpr int kStatusInvalid = 3;

// A bit set from the context's arena: a 16-byte header holding the word
// count, then the words; null when it does not fit.
uint32_t* TakeBitSet(QueryContext& context, uint32_t bits)
{
    // Rounds up to whole words: 33 bits need 2 words, so 16 + 8 = 24 bytes are taken. The words
    // are not cleared here; the caller fills them.
    const uint32_t words = (bits + 31) / 32;
    uint8_t* block = static_cast<uint8_t*>(context.Allocate(16 + size_t(words) * 4));
    if (block == nullptr)
    {
        context.status = kStatusExhausted;
        return nullptr;
    }
    std::memcpy(block, &words, 4);
    return reinterpret_cast<uint32_t*>(block + 16);
}
} // namespace

void OutputBinding::Bind(QueryContext& queryContext, VisibilityResult& result, const QueryFrustum& frustum)
{
    std::memset(this, 0, sizeof *this);
    context = &queryContext;
    objects = result.objects;
    cellGroups = result.cellGroups;
    // The output is reset further down, before the input is read, so one buffer used as both would
    // lose its input state. Two null pointers do not count as shared.
    if (result.input != nullptr && result.input == result.output)
    {
        queryContext.status = kStatusInvalid;
        return;
    }
    const VisibilityData* data = queryContext.workspace->data;
    const uint32_t objectCount = uint32_t(GetStaticObjectCount(data));
    const uint32_t objectWords = (objectCount + 31) / 32;
    objectBits = result.objectBits;
    if (objectBits != nullptr)
        std::memset(objectBits, 0, objectWords * 4);
    if (objects != nullptr || objectBits != nullptr)
    {
        visited = TakeBitSet(queryContext, objectCount);
        if (visited != nullptr)
        {
            const IndexList* filter = result.objectFilter;
            // With a filter all bits start set, meaning decided, and the listed objects are then
            // cleared, so just those remain open. Object 37 clears bit 5 of word 1.
            std::memset(visited, filter != nullptr ? 0xff : 0, objectWords * 4);
            for (int i = 0; filter != nullptr && i < filter->Size(); ++i)
                if (filter->items[i] < objectCount)
                    visited[filter->items[i] >> 5] &= ~(1u << (filter->items[i] & 31));
        }
        if (objects != nullptr)
            objects->SetCount(0);
        if (result.distances != nullptr)
            distances = {result.distances, objectCount, 0};
        if (result.screenAreas != nullptr)
            screenAreas = {result.screenAreas, objects != nullptr ? objects->capacity : 0, 0};
    }
    if (cellGroups != nullptr)
    {
        const uint32_t groups = uint32_t(GetCellGroupCount(data));
        cellGroupSet = TakeBitSet(queryContext, groups);
        if (cellGroupSet != nullptr)
            std::memset(cellGroupSet, 0, (groups + 31) / 32 * 4);
        cellGroups->SetCount(0);
    }
    if (result.output != nullptr)
    {
        output = VisibilityBuffer::At(result.output);
        output->valid = 1;
        QueryFrustum::Copy(output->frustum, frustum);
        output->grid = &output->storage;
        output->largestDepth = 0.0f;
    }
    if (result.input != nullptr)
    {
        const VisibilityBuffer* input = VisibilityBuffer::At(result.input);
        if (input->valid != 0)
        {
            inputGrid = input->grid;
            inputLargest = input->largestDepth;
        }
    }
}

void OutputBinding::Release()
{
    uint32_t* first = visited != nullptr ? visited : cellGroupSet;
    // visited is taken before cellGroupSet, so rewinding to the 16-byte header of the first one
    // frees both, along with anything taken from the arena later.
    if (first != nullptr)
        context->arena.cursor = reinterpret_cast<uint8_t*>(first) - 16;
    if ((objects != nullptr && objects->count > objects->capacity) ||
        (cellGroups != nullptr && cellGroups->count > cellGroups->capacity))
        context->status = kStatusExhausted;
}

void OutputBinding::EmitVisibleObject(uint32_t object, float distance, float screenArea)
{
    const uint32_t bit = 1u << (object & 31);
    if (visited != nullptr)
        visited[object >> 5] |= bit;
    if (objects != nullptr)
    {
        // Read before Append, so that the distance and the area land at the object's own index.
        const uint32_t at = objects->count;
        objects->Append(object);
        if (distances.values != nullptr && at < distances.capacity)
            distances.values[at] = distance;
        if (screenAreas.values != nullptr && at < screenAreas.capacity)
            screenAreas.values[at] = screenArea;
    }
    if (objectBits != nullptr)
        objectBits[object >> 5] |= bit;
}
