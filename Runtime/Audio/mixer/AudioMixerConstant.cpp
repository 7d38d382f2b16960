#include "Runtime/Audio/mixer/AudioMixerConstant.h"

#include "Runtime/Foundation/Utilities/CRC32.h"

int FindGroupIndexByGUID(const AudioMixerConstant& constant, const GUID& guid)
{
    const GUID* guids = constant.groupGUIDs.Get();
    for (uint32_t i = 0; guids != nullptr && i < constant.groupCount; ++i)
        if (guids[i].data[0] == guid.data[0] && guids[i].data[1] == guid.data[1] && guids[i].data[2] == guid.data[2] &&
            guids[i].data[3] == guid.data[3])
            return int(i);
    return -1;
}

int FindSnapshotIndexByName(const AudioMixerConstant& constant, const char* name)
{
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
    const SnapshotConstant* snapshots = constant.snapshots.Get();
    return snapshots != nullptr && constant.snapshotCount != 0 ? snapshots[0].valueCount : 0;
}
