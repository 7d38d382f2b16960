/*
 * Drives the installed area list level by level and keeps a journal of undos for each level. While
 * a level registers, s_RecordingLevel names the journal that RecordRegistrationUndo appends to;
 * unregistering replays that journal backwards. The journals and the registered flag are plain
 * data, so registering and unregistering must not overlap between threads.
 */
#include "Runtime/Foundation/Registry/AreaRegistry.h"

#include <atomic>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Registry/RegistrationJournal.h"
#include "Runtime/Foundation/Registry/Seam.h"

namespace
{
constexpr int kLevelCount = static_cast<int>(RegistrationLevel::kCount);

// Each level's undos, in the order of their installs.
std::vector<std::function<void()>> s_Journals[kLevelCount];
// The level being registered, -1 while none is.
std::atomic<int> s_RecordingLevel{-1};
bool s_Registered = false;
const NullAreaList s_NullAreaList;
// Starts at the null list, so GetAreaList has an object to answer before InstallAreaList runs.
std::atomic<const AreaList*> s_AreaList{&s_NullAreaList};

} // namespace

const char* GetRegistrationLevelName(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        return "core";
    case RegistrationLevel::kServices:
        return "services";
    case RegistrationLevel::kScene:
        return "scene";
    case RegistrationLevel::kCount:
        break;
    }
    return "unknown";
}

void InstallAreaList(const AreaList& list)
{
    s_AreaList.store(&list, std::memory_order_release);
}

const AreaList& GetAreaList()
{
    return *s_AreaList.load(std::memory_order_acquire);
}

const char* FindAreaOfSource(const char* path)
{
    return GetAreaList().FindAreaOfSource(path);
}

bool IsAreaInProgram(const char* name)
{
    return GetAreaList().IsAreaInProgram(name);
}

bool IsRecordingRegistration()
{
    return s_RecordingLevel.load(std::memory_order_relaxed) >= 0;
}

void RecordRegistrationUndo(std::function<void()> undo)
{
    const int level = s_RecordingLevel.load(std::memory_order_relaxed);
    if (level >= 0)
        s_Journals[level].push_back(std::move(undo));
}

void RegisterAreasAtLevel(RegistrationLevel level)
{
    const int index = static_cast<int>(level);
    // A nested call is refused, since its end would reset the level to -1 and the outer level's
    // later installs would go unrecorded.
    if (index < 0 || index >= kLevelCount || IsRecordingRegistration())
        return;
    s_RecordingLevel = index;
    GetAreaList().CallAreaRegistrationFunctions(level);
    s_RecordingLevel = -1;
}

void UnregisterAreasAtLevel(RegistrationLevel level)
{
    const int index = static_cast<int>(level);
    if (index < 0 || index >= kLevelCount)
        return;
    std::vector<std::function<void()>> undos = std::move(s_Journals[index]);
    s_Journals[index].clear();
    // Reverse order matters when one seam is installed twice: after null, A, B, the undos restore
    // A, then null.
    for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo)
        (*undo)();
}

void RegisterAllAreas()
{
    if (s_Registered)
        return;
    // Set before the levels run, so a registration function that calls back in returns at once.
    s_Registered = true;
    for (int level = 0; level < kLevelCount; ++level)
        RegisterAreasAtLevel(static_cast<RegistrationLevel>(level));
}

void UnregisterAllAreas()
{
    // Runs without testing s_Registered, so levels registered singly are undone too.
    for (int level = kLevelCount - 1; level >= 0; --level)
        UnregisterAreasAtLevel(static_cast<RegistrationLevel>(level));
    s_Registered = false;
}

bool AreAllAreasRegistered()
{
    return s_Registered;
}

int RegisterAllAreasAndCheckSeams()
{
    RegisterAllAreas();
    return CheckRequiredSeams();
}
