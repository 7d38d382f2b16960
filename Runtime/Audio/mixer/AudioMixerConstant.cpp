/*
 * Looks up groups, snapshots and exposed parameters in a mixer's compiled description, and checks
 * that description before its indices are relied on. Names are found by CRC-32 and not by text,
 * and the lookups give -1 on a miss. The validator takes the parameter count from the first
 * snapshot and measures the parameter indices against it.
 */
#include "Runtime/Audio/mixer/AudioMixerConstant.h"

#include "Runtime/Foundation/Hashing/CRC32.h"

int FindGroupIndexByGUID(const AudioMixerConstant& constant, const ConstantGUID& guid)
{
    const ConstantGUID* guids = constant.groupGUIDs.Get();
    for (uint32_t i = 0; guids != nullptr && i < constant.groupCount; ++i)
        if (guids[i].data[0] == guid.data[0] && guids[i].data[1] == guid.data[1] && guids[i].data[2] == guid.data[2] &&
            guids[i].data[3] == guid.data[3])
            return int(i);
    return -1;
}

int FindSnapshotIndexByName(const AudioMixerConstant& constant, const char* name)
{
    // Only hashes are compared, so two names with the same CRC-32 both resolve to the earlier
    // snapshot.
    const uint32_t hash = ComputeCRC32OfString(name);
    const SnapshotConstant* snapshots = constant.snapshots.Get();
    for (uint32_t i = 0; snapshots != nullptr && i < constant.snapshotCount; ++i)
        if (snapshots[i].nameHash == hash)
            return int(i);
    return -1;
}

int FindExposedParameterIndex(const AudioMixerConstant& constant, const char* name)
{
    if (constant.exposedParameterCount == 0)
        return -1;
    const uint32_t hash = ComputeCRC32OfString(name);
    const uint32_t* names = constant.exposedParameterNames.Get();
    for (uint32_t i = 0; names != nullptr && i < constant.exposedParameterCount; ++i)
        if (names[i] == hash)
            return int(i);
    return -1;
}

uint32_t GetMixerParameterCount(const AudioMixerConstant& constant)
{
    // Reading the first snapshot stands for all of them only because validation demands equal
    // value counts.
    const SnapshotConstant* snapshots = constant.snapshots.Get();
    return snapshots != nullptr && constant.snapshotCount != 0 ? snapshots[0].valueCount : 0;
}

namespace
{
// The unsigned form of -1. It means "none" in an index field, and CountNames also returns it for a
// malformed buffer.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// The strings in a name buffer: its NUL bytes, when the buffer ends with one.
uint32_t CountNames(const char* buffer, uint32_t size)
{
    if (size == 0)
        return 0;
    // Without a final NUL the last string would run past the buffer's end.
    if (buffer == nullptr || buffer[size - 1] != 0)
        return kNone;
    uint32_t names = 0;
    // Every NUL counts, so an empty string is a name too: "Master" and "Music", each with its NUL,
    // take 13 bytes and give 2.
    for (uint32_t i = 0; i < size; ++i)
        names += buffer[i] == 0 ? 1u : 0u;
    return names;
}

bool Below(uint32_t index, uint32_t count, bool noneAllowed)
{
    // The none value can't pass the first test, as no 32-bit count exceeds it, so it is accepted
    // only where the caller allows it.
    return index < count || (noneAllowed && index == kNone);
}
} // namespace

// Returns at the first failure, and the order matters: arrays are checked for presence before they
// are indexed, and parent indices for range before the parent chains are followed.
const char* ValidateAudioMixerConstant(const AudioMixerConstant& constant)
{
    const GroupConstant* groups = constant.groups.Get();
    const EffectConstant* effects = constant.effects.Get();
    const SnapshotConstant* snapshots = constant.snapshots.Get();
    if (constant.groupCount == 0 || groups == nullptr || constant.groupGUIDs.IsNull())
        return "no groups";
    if (constant.effectCount != 0 && (effects == nullptr || constant.effectGUIDs.IsNull()))
        return "missing effect arrays";
    if (constant.snapshotCount == 0 || snapshots == nullptr || constant.snapshotGUIDs.IsNull())
        return "no snapshots";
    // Safe to read because the check above has refused a missing or empty snapshot array; the loop
    // then holds the other snapshots to this count.
    const uint32_t parameters = snapshots[0].valueCount;
    for (uint32_t i = 0; i < constant.snapshotCount; ++i)
    {
        const SnapshotConstant& snapshot = snapshots[i];
        if (snapshot.valueCount != parameters || (parameters != 0 && snapshot.values.IsNull()))
            return "snapshot value counts differ";
        if (snapshot.transitionCount != 0 && (snapshot.transitionTypes.IsNull() || snapshot.transitionIndices.IsNull()))
            return "missing transition arrays";
        for (uint32_t k = 0; k < snapshot.transitionCount; ++k)
            if (!Below(snapshot.transitionIndices[k], parameters, false))
                return "transition parameter index out of range";
    }
    if (groups[0].parentConstantIndex != -1)
        return "group 0 is not the root";
    for (uint32_t i = 0; i < constant.groupCount; ++i)
    {
        const GroupConstant& group = groups[i];
        // Group 0 is exempt because its parent was just required to be -1; any other group with a
        // negative parent would be a second root.
        if (i != 0 && (group.parentConstantIndex < 0 || uint32_t(group.parentConstantIndex) >= constant.groupCount))
            return "group parent index out of range";
        if (!Below(group.volumeIndex, parameters, false) || !Below(group.pitchIndex, parameters, false))
            return "group parameter index out of range";
    }
    for (uint32_t i = 0; i < constant.groupCount; ++i)
    {
        // Every chain of parents reaches the root within the group count.
        uint32_t steps = 0;
        // Ends at group 0. With 3 groups where 1 and 2 are each other's parent, the walk never
        // gets there and the fourth step exceeds the count.
        for (int32_t at = int32_t(i); at > 0; at = groups[at].parentConstantIndex)
            if (++steps > constant.groupCount)
                return "groups form a cycle";
    }
    // Counted before the effects, whose plug-in types are indices into these names.
    const uint32_t plugins = CountNames(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize);
    if (plugins == kNone)
        return "plug-in effect names are not terminated";
    uint32_t sideChainTargets = 0;
    for (uint32_t i = 0; i < constant.effectCount; ++i)
    {
        const EffectConstant& effect = effects[i];
        if (effect.type == 0)
            return "effect type 0";
        // A plug-in's type is kFirstPluginType plus its name index, so type 1002 means index 2 and
        // needs at least 3 names.
        if (effect.type >= EffectConstant::kFirstPluginType &&
            uint32_t(effect.type - EffectConstant::kFirstPluginType) >= plugins)
            return "plug-in effect name index out of range";
        if (!Below(effect.groupConstantIndex, constant.groupCount, false))
            return "effect group index out of range";
        // Both links may be none, for an effect that sends nowhere or has no predecessor; the
        // group index above may not.
        if (!Below(effect.sendTargetEffectIndex, constant.effectCount, true) ||
            !Below(effect.prevEffectIndex, constant.effectCount, true))
            return "effect index out of range";
        if (!Below(effect.wetMixLevelIndex, parameters, true))
            return "effect wet level index out of range";
        if (effect.parameterCount != 0 && effect.parameterIndices.IsNull())
            return "missing effect parameter indices";
        for (uint32_t k = 0; k < effect.parameterCount; ++k)
            if (!Below(effect.parameterIndices[k], parameters, false))
                return "effect parameter index out of range";
        // Receives and ducks are tallied whether or not they are bypassed, and the total is
        // compared with the buffer count after the loop.
        if (effect.type == EffectConstant::kReceive || effect.type == EffectConstant::kDuckVolume)
            ++sideChainTargets;
    }
    if (sideChainTargets > constant.numSideChainBuffers)
        return "more side-chain targets than buffers";
    const uint32_t groupNames = CountNames(constant.groupNameBuffer.Get(), constant.groupNameBufferSize);
    // The none value is tested on its own because, being the largest number, it would pass the
    // less-than test. Spare names are accepted.
    if (groupNames == kNone || groupNames < constant.groupCount)
        return "group names missing";
    const uint32_t snapshotNames = CountNames(constant.snapshotNameBuffer.Get(), constant.snapshotNameBufferSize);
    if (snapshotNames == kNone || snapshotNames < constant.snapshotCount)
        return "snapshot names missing";
    if (constant.exposedParameterCount != 0 &&
        (constant.exposedParameterNames.IsNull() || constant.exposedParameterIndices.IsNull()))
        return "missing exposed parameter arrays";
    // Exposed parameters must point at a real value, so none is refused here.
    for (uint32_t j = 0; j < constant.exposedParameterCount; ++j)
        if (!Below(constant.exposedParameterIndices[j], parameters, false))
            return "exposed parameter index out of range";
    return nullptr;
}
