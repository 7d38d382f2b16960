/*
 * Compiles a mixer description into the binary constant and builds matching engine objects from
 * the same description. WriteMixerConstant fills flat arrays, points the constant's records at
 * them and serializes the result while those arrays are still alive. MakeMixerObjects feeds that
 * binary to a new mixer, then creates the groups and snapshots and links them. Both sides take
 * their GUIDs from ComposedMixerGUID, which is how an object matches its record in the constant.
 * AddMixerObjects then gives the objects local ids and hands them to the file writer.
 */
#include "Tools/SerializedFile/MixerWriter.h"

#include <cstring>

#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

// The same kind and index give the same GUID on each call, and the kind keeps equal indices apart:
// group 2 is {0x4D495852, 0, 2, 1} and snapshot 2 is {0x4D495852, 2, 2, 1}.
ConstantGUID ComposedMixerGUID(int kind, uint32_t index)
{
    ConstantGUID guid;
    guid.data[0] = 0x4D495852u; // "MIXR"
    guid.data[1] = uint32_t(kind);
    guid.data[2] = index;
    guid.data[3] = 1;
    return guid;
}

namespace
{
// Joins the names in order, each with its terminating zero: "Master" and "SFX" give 7 + 4 = 11
// bytes. Nothing marks the end of the list, so the buffer size has to be stored with it. No names
// give an empty buffer.
std::vector<char> NameBuffer(const std::vector<std::string>& names)
{
    std::vector<char> buffer;
    for (const std::string& name : names)
        buffer.insert(buffer.end(), name.c_str(), name.c_str() + name.size() + 1);
    return buffer;
}

// Points a record at storage that the caller keeps. The storage must stay alive and must not grow
// until the constant has been written. An empty vector gives count 0 and a null pointer.
template <class T> void SetArray(uint32_t& count, OffsetPtr<T>& pointer, std::vector<T>& storage)
{
    count = uint32_t(storage.size());
    pointer.Set(storage.empty() ? nullptr : storage.data());
}
} // namespace

std::vector<uint8_t> WriteMixerConstant(const ComposedMixer& d)
{
    std::vector<GroupConstant> groups(d.groups.size());
    std::vector<ConstantGUID> groupGUIDs, effectGUIDs, snapshotGUIDs;
    std::vector<std::string> groupNames, snapshotNames;
    for (size_t i = 0; i < d.groups.size(); ++i)
    {
        const ComposedMixerGroup& g = d.groups[i];
        groups[i].parentConstantIndex = g.parent;
        groups[i].volumeIndex = g.volumeIndex;
        groups[i].pitchIndex = g.pitchIndex;
        groups[i].mute = g.mute;
        groups[i].solo = g.solo;
        groups[i].bypassEffects = g.bypassEffects;
        groupGUIDs.push_back(ComposedMixerGUID(0, uint32_t(i)));
        groupNames.push_back(g.name);
    }
    // The records hold relative pointers into these, so they must not move.
    std::vector<EffectConstant> effects(d.effects.size());
    // Sized up front, one vector per effect, so that each effect's parameters keep their own
    // storage until the constant is written.
    std::vector<std::vector<uint32_t>> effectParameters(d.effects.size());
    for (size_t i = 0; i < d.effects.size(); ++i)
    {
        const ComposedMixerEffect& e = d.effects[i];
        effects[i].type = e.type;
        effects[i].groupConstantIndex = e.group;
        effects[i].sendTargetEffectIndex = e.sendTarget;
        effects[i].wetMixLevelIndex = e.wetLevel;
        effects[i].prevEffectIndex = e.previous;
        effects[i].bypass = e.bypass;
        effectParameters[i] = e.parameters;
        // Must follow the copy above, since the pointer refers to the copy's elements.
        SetArray(effects[i].parameterCount, effects[i].parameterIndices, effectParameters[i]);
        effectGUIDs.push_back(ComposedMixerGUID(1, uint32_t(i)));
    }
    std::vector<SnapshotConstant> snapshots(d.snapshots.size());
    std::vector<std::vector<float>> values(d.snapshots.size());
    std::vector<std::vector<uint32_t>> types(d.snapshots.size()), indices(d.snapshots.size());
    for (size_t i = 0; i < d.snapshots.size(); ++i)
    {
        const ComposedMixerSnapshot& s = d.snapshots[i];
        snapshots[i].nameHash = ComputeCRC32OfString(s.name.c_str());
        values[i] = s.values;
        SetArray(snapshots[i].valueCount, snapshots[i].values, values[i]);
        types[i] = s.transitionTypes;
        indices[i] = s.transitionIndices;
        SetArray(snapshots[i].transitionCount, snapshots[i].transitionTypes, types[i]);
        // The record has one count for both transition arrays, taken from the types. The count of
        // the indices is dropped here, so a description must give as many indices as types.
        uint32_t indexCount = 0;
        SetArray(indexCount, snapshots[i].transitionIndices, indices[i]);
        snapshotGUIDs.push_back(ComposedMixerGUID(2, uint32_t(i)));
        snapshotNames.push_back(s.name);
    }
    std::vector<char> groupNameBuffer = NameBuffer(groupNames), snapshotNameBuffer = NameBuffer(snapshotNames),
                      pluginNameBuffer = NameBuffer(d.pluginEffects);
    std::vector<uint32_t> exposedNames, exposedIndices;
    for (const auto& [name, index] : d.exposed)
    {
        // Exposed parameters are stored by the CRC32 of their name, not by its text. Names and
        // indices are parallel arrays, filled together so that entry n of one belongs to entry n
        // of the other.
        exposedNames.push_back(ComputeCRC32OfString(name.c_str()));
        exposedIndices.push_back(index);
    }

    AudioMixerConstant constant;
    // Receives the counts of arrays that run parallel to another one and have no count field of
    // their own. Its value is not used: the GUID arrays have one entry per group, effect or
    // snapshot.
    uint32_t shared = 0;
    SetArray(constant.groupCount, constant.groups, groups);
    SetArray(shared, constant.groupGUIDs, groupGUIDs);
    SetArray(constant.effectCount, constant.effects, effects);
    SetArray(shared, constant.effectGUIDs, effectGUIDs);
    constant.numSideChainBuffers = d.numSideChainBuffers;
    SetArray(constant.snapshotCount, constant.snapshots, snapshots);
    SetArray(shared, constant.snapshotGUIDs, snapshotGUIDs);
    SetArray(constant.groupNameBufferSize, constant.groupNameBuffer, groupNameBuffer);
    SetArray(constant.snapshotNameBufferSize, constant.snapshotNameBuffer, snapshotNameBuffer);
    SetArray(constant.pluginEffectNameBufferSize, constant.pluginEffectNameBuffer, pluginNameBuffer);
    SetArray(constant.exposedParameterCount, constant.exposedParameterNames, exposedNames);
    SetArray(shared, constant.exposedParameterIndices, exposedIndices);

    // Serialized here because the constant points into local vectors that end with this function.
    // The inner scope ends the transfer before the bytes are copied out.
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer write(bytes, 0);
        write.Transfer(constant, "m_MixerConstant");
        write.Complete();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

ComposedMixerObjects MakeMixerObjects(const ComposedMixer& d, std::string& error)
{
    ComposedMixerObjects objects;
    objects.mixer = Object::Produce<AudioMixer>();
    objects.mixer->SetName(d.name.c_str());
    const std::vector<uint8_t> constant = WriteMixerConstant(d);
    // The engine's own reader checks the constant before any group or snapshot is made. On refusal
    // only the mixer exists, and destroying it also resets the struct, so the caller gets null and
    // empty lists.
    if (!objects.mixer->ReadConstantFromBinary(constant.data(), constant.size()))
    {
        error = "the mixer '" + d.name + "' is not valid";
        DestroyMixerObjects(objects);
        return objects;
    }
    for (size_t i = 0; i < d.groups.size(); ++i)
    {
        AudioMixerGroup* group = Object::Produce<AudioMixerGroup>();
        group->SetName(d.groups[i].name.c_str());
        group->m_AudioMixer = PPtr<AudioMixer>(objects.mixer);
        const ConstantGUID guid = ComposedMixerGUID(0, uint32_t(i));
        std::memcpy(group->m_GroupID.data, guid.data, sizeof(guid.data));
        objects.groups.push_back(group);
    }
    // A second pass, because a parent may come later in the list than its child and must exist
    // before it can be linked. Children are added in description order, and a negative parent
    // means none.
    for (size_t i = 0; i < d.groups.size(); ++i)
        if (d.groups[i].parent >= 0)
            objects.groups[size_t(d.groups[i].parent)]->m_Children.PushBack(PPtr<AudioMixerGroup>(objects.groups[i]));
    if (!objects.groups.empty())
        objects.mixer->m_MasterGroup = PPtr<AudioMixerGroup>(objects.groups[0]);
    for (size_t i = 0; i < d.snapshots.size(); ++i)
    {
        AudioMixerSnapshot* snapshot = Object::Produce<AudioMixerSnapshot>();
        snapshot->SetName(d.snapshots[i].name.c_str());
        snapshot->m_AudioMixer = PPtr<AudioMixer>(objects.mixer);
        const ConstantGUID guid = ComposedMixerGUID(2, uint32_t(i));
        std::memcpy(snapshot->m_SnapshotID.data, guid.data, sizeof(guid.data));
        objects.mixer->m_Snapshots.PushBack(PPtr<AudioMixerSnapshot>(snapshot));
        objects.snapshots.push_back(snapshot);
    }
    if (!objects.snapshots.empty())
        objects.mixer->m_StartSnapshot = PPtr<AudioMixerSnapshot>(objects.snapshots[0]);
    return objects;
}

// Resets the struct at the end, so no pointer to a destroyed object remains and a second call does
// nothing.
void DestroyMixerObjects(ComposedMixerObjects& objects)
{
    for (AudioMixerSnapshot* snapshot : objects.snapshots)
        DestroyObjectInstance(snapshot);
    for (AudioMixerGroup* group : objects.groups)
        DestroyObjectInstance(group);
    if (objects.mixer != nullptr)
        DestroyObjectInstance(objects.mixer);
    objects = ComposedMixerObjects();
}

// Ids run mixer, groups, snapshots. With nextID 10, two groups and one snapshot, the mixer gets
// 10, the groups 11 and 12, the snapshot 13, and nextID ends at 14. The mixer must not be null.
void AddMixerObjects(SerializedFileWriter& writer, const ComposedMixerObjects& objects, int64_t& nextID)
{
    std::vector<Object*> all;
    all.push_back(objects.mixer);
    all.insert(all.end(), objects.groups.begin(), objects.groups.end());
    all.insert(all.end(), objects.snapshots.begin(), objects.snapshots.end());
    const int64_t first = nextID;
    // All ids are mapped before the first object is added. The mixer and its groups point at each
    // other, and the writer resolves pointers while adding an object, so one that is not mapped
    // yet would be stored as null.
    for (Object* object : all)
        writer.MapInstanceID(object->GetInstanceID(), nextID++);
    int64_t id = first;
    for (Object* object : all)
        writer.AddEngineObject(*object, id++);
}
