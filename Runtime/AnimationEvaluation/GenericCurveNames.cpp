/*
 * Builds one process-wide list of curve names in a fixed order, hashes each name with CRC-32 and
 * answers lookups from index to name and from id to index. Both lookups go through EnsureTable,
 * which creates and fills the table under a mutex on first use, so no build call is needed
 * beforehand. Freeing drops the table, and the next lookup builds it again with the same indices.
 * Pointers returned by GetGenericCurveName point into the table and are valid only until it is
 * freed.
 */
#include "Runtime/AnimationEvaluation/GenericCurveNames.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Runtime/AnimationEvaluation/HumanTables.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Hashing/CRC32.h"

namespace
{
struct NameId
{
    int32_t index;
    uint32_t id;
};

struct GenericCurveTable
{
    std::vector<String> names;
    NameId sorted[kGenericCurveNameCount] = {};
    bool built = false;
};

std::mutex s_TableLock;
GenericCurveTable* s_Table = nullptr;

const char* const kTranslationComponents[3] = {".x", ".y", ".z"};
const char* const kRotationComponents[4] = {".x", ".y", ".z", ".w"};

// Appends seven names per prefix, translation before rotation: "MotionT.x" to "MotionT.z", then
// "MotionQ.x" to "MotionQ.w".
void AppendTransformNames(std::vector<String>& names, const char* prefix)
{
    for (const char* const* components : {kTranslationComponents, kRotationComponents})
    {
        const bool rotation = components == kRotationComponents;
        for (int i = 0; i < (rotation ? 4 : 3); ++i)
        {
            String name(prefix, kMemAnimation);
            name.Append(rotation ? "Q" : "T");
            name.Append(components[i]);
            names.push_back(name);
        }
    }
}

// The append order defines the curve indices: Motion takes 0 to 6, Root 7 to 13, and the goals
// follow from 14 with seven each. Inserting or reordering names shifts the index of what comes
// after.
void FillNames(std::vector<String>& names)
{
    names.clear();
    names.reserve(kGenericCurveNameCount);
    AppendTransformNames(names, "Motion");
    AppendTransformNames(names, "Root");
    for (int32_t goal = 0; goal < kHumanLimbGoalCount; ++goal)
        AppendTransformNames(names, GetBoneName(GetLimbGoalBones(goal).goal));
    for (int32_t muscle = 0; muscle < kHumanBodyMuscleCount; ++muscle)
        names.push_back(String(GetMuscleName(muscle), kMemAnimation));
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (int32_t finger = 0; finger < kHumanFingerCount; ++finger)
            for (int32_t motion = 0; motion < 4; ++motion)
            {
                String name(hand, kMemAnimation);
                name.Append(GetFingerName(finger));
                name.Append(".");
                name.Append(GetFingerMuscleName(motion));
                names.push_back(name);
            }
    for (int32_t bone = 0; bone < kHumanTranslationBoneCount; ++bone)
        for (const char* c : kTranslationComponents)
        {
            String name(GetBoneName(GetTranslationBone(bone)), kMemAnimation);
            name.Append("TDOF");
            name.Append(c);
            names.push_back(name);
        }
}

GenericCurveTable& EnsureTable()
{
    // Held through the whole build, so a second thread waits for a complete table instead of
    // seeing a half-filled one.
    std::lock_guard<std::mutex> lock(s_TableLock);
    if (s_Table == nullptr)
        s_Table = new GenericCurveTable();
    if (!s_Table->built)
    {
        FillNames(s_Table->names);
        for (int32_t i = 0; i < kGenericCurveNameCount; ++i)
        {
            const char* name = i < int32_t(s_Table->names.size()) ? s_Table->names[i].CStr() : "";
            // The pair keeps the index from before the sort, which is what leads a matching id
            // back to its name.
            s_Table->sorted[i] = {i, ComputeCRC32OfString(name)};
        }
        std::sort(std::begin(s_Table->sorted), std::end(s_Table->sorted),
                  [](const NameId& a, const NameId& b) { return a.id < b.id; });
        s_Table->built = true;
    }
    return *s_Table;
}
} // namespace

void BuildGenericCurveNameTables()
{
    EnsureTable();
}

void FreeGenericCurveNames()
{
    std::lock_guard<std::mutex> lock(s_TableLock);
    delete s_Table;
    s_Table = nullptr;
}

const char* GetGenericCurveName(int32_t index)
{
    GenericCurveTable& table = EnsureTable();
    if (index < 0 || index >= int32_t(table.names.size()))
        return "";
    return table.names[index].CStr();
}

int32_t FindGenericCurveIndex(uint32_t id)
{
    const GenericCurveTable& table = EnsureTable();
    // An unknown id costs a full pass of 161 comparisons.
    for (const NameId& entry : table.sorted)
        if (entry.id == id)
            return entry.index;
    return -1;
}

uint32_t GetGravityWeightId()
{
    static const uint32_t s_Id = ComputeCRC32OfString("GravityWeight");
    return s_Id;
}
