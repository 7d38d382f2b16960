// Which LOD level of its group a scene node shows, and its cross-fade.
#include <algorithm>
#include <bit>

#include "Runtime/Rendering/Scene/RendererSet.h"

float ComputeLODFade(uint32_t rendererMask, uint8_t groupMask, float groupFade)
{
    const int bits = std::popcount(uint32_t(groupMask));
    // One visible level: the result is the negated fade, never above zero, so 0.3 gives -0.3 and a
    // negative fade gives 0.
    if (bits == 1)
        return -groupFade > 0.0f ? 0.0f : -groupFade;
    if (bits != 2)
        return 0.0f;
    // A renderer in both levels stays on through the change and needs no fade.
    if ((rendererMask & groupMask) == groupMask)
        return 0.0f;
    // Isolates the lowest set bit: 0b0110 gives 0b0010. Renderers of that level take the fade, the
    // others its complement, so 0.3 pairs with 0.7.
    const uint32_t lower = uint32_t(groupMask) & (0u - uint32_t(groupMask));
    float v = (rendererMask & lower) != 0 ? groupFade : 1.0f - groupFade;
    // Keeps a cross-fade off exactly 0, 0.5 and 1; an input of 0.5 becomes 0.4999.
    if (v <= 0.5f)
        v = std::clamp(v, 0.0001f, 0.4999f);
    else
        v = std::clamp(v, 0.5001f, 0.9999f);
    return v;
}

namespace
{
const LODStateTable* TableOf(const LODStateTable* tables, const SceneNode& node, uint32_t group)
{
    if (tables == nullptr || group == 0)
        return nullptr;
    // Four bits select the table, so the caller's array needs all 16 entries.
    const LODStateTable& table = tables[(node.flags & SceneNodeFlags::kLODTableMask) >> 24];
    return table.masks != nullptr && group < uint32_t(table.count) ? &table : nullptr;
}
} // namespace

bool IsLODLevelVisible(const LODStateTable* tables, const SceneNode& node)
{
    const uint32_t group = node.flags & SceneNodeFlags::kLODGroupIndexMask;
    if (group == 0)
        return true;
    const LODStateTable* table = TableOf(tables, node, group);
    // Group masks hold eight levels, so higher node bits are ignored.
    return table == nullptr || (table->masks[group] & (node.lodMask & 0xFFu)) != 0;
}

float ComputeNodeLODFade(const LODStateTable* tables, const SceneNode& node)
{
    const uint32_t group = node.flags & SceneNodeFlags::kLODGroupIndexMask;
    const LODStateTable* table = TableOf(tables, node, group);
    if (table == nullptr || node.lodMask == 0)
        return 0.0f;
    return ComputeLODFade(node.lodMask, table->masks[group], table->fades[group]);
}
