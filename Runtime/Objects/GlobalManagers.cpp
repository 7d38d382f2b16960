/*
 * Keeps a table of manager objects indexed by slot, with the expected class of each slot beside
 * it, and fills it from the managers file. FillSlotTypes has to run before either load function:
 * the early load fails on a slot without an expected class, and the later load skips such a slot.
 * A manager is found by its local id, which is its slot number plus one. Both load functions
 * report through a string that is empty on success.
 */
#include "Runtime/Objects/GlobalManagers.h"

#include <cstdio>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/Lifetime/PersistentObjectStore.h"

namespace
{
// The early slots, in loading order.
constexpr int kEarlySlots[] = {kPlayerSettingsSlot,   kInputManagerSlot,    kBuildSettingsSlot,
                               kGraphicsSettingsSlot, kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot};

// Plain pointers: nothing here destroys the managers, so a slot must be emptied through
// ClearManager when its object goes away.
Object* s_Managers[kGlobalManagerSlotCount] = {};
const TypeDescriptor* s_SlotTypes[kGlobalManagerSlotCount] = {};

bool IsValidSlot(int slot)
{
    return slot >= 0 && slot < kGlobalManagerSlotCount;
}

// The object (file, local id) stands for: from the instance-id map, else loaded.
Object* ResolveFileObject(const String& path, int64_t localID)
{
    const int32_t instanceID = GetPersistentObjectStore().GetInstanceIDFromPathAndFileID(path, localID);
    return Object::FindByInstanceID(instanceID);
}

String EarlyManagerFailure(int slot)
{
    char text[512];
    // The text is cut to fit the buffer. A slot without a registered type prints an empty class
    // name.
    std::snprintf(text, sizeof(text),
                  "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with "
                  "mismatching\r\neditor and platform support versions.",
                  GlobalManagerSlots::GetSlotClassName(slot), slot);
    return String(text);
}
} // namespace

void GlobalManagerSlots::FillSlotTypes()
{
    const TypeRegistry* registry = GetTypeRegistry();
    // Each manager class registers its slot (TypeFacts::globalManagerSlot).
    for (const TypeDescriptor*& type : s_SlotTypes)
        type = nullptr;
    const uint32_t count = registry != nullptr ? registry->GetRuntimeTypeCount() : 0;
    for (uint32_t index = 0; index < count; ++index)
    {
        const TypeDescriptor* type = registry->GetTypeByRuntimeIndex(index);
        // Types whose number lies outside the table are passed over. If two types name the same
        // slot, the one with the higher runtime index stays, because it is visited later.
        if (type != nullptr && IsValidSlot(type->facts.globalManagerSlot))
            s_SlotTypes[type->facts.globalManagerSlot] = type;
    }
}

const char* GlobalManagerSlots::GetSlotClassName(int slot)
{
    return IsValidSlot(slot) && s_SlotTypes[slot] != nullptr ? s_SlotTypes[slot]->className : "";
}

const TypeDescriptor* GlobalManagerSlots::GetSlotType(int slot)
{
    return IsValidSlot(slot) ? s_SlotTypes[slot] : nullptr;
}

Object* GlobalManagerSlots::GetManager(int slot)
{
    return IsValidSlot(slot) ? s_Managers[slot] : nullptr;
}

void GlobalManagerSlots::SetManager(int slot, Object* manager)
{
    if (IsValidSlot(slot))
        s_Managers[slot] = manager;
}

void GlobalManagerSlots::ClearManager(const Object* manager)
{
    if (manager == nullptr)
        return;
    // Compares addresses without reading the object, and goes through the whole table because one
    // object may sit in several slots.
    for (Object*& slot : s_Managers)
        if (slot == manager)
            slot = nullptr;
}

TagManager* GetTagManager()
{
    // The cast yields null when the slot holds an object of another class.
    return ObjectCast<TagManager>(GlobalManagerSlots::GetManager(kTagManagerSlot));
}

Object* GetCrashReportManager()
{
    return GlobalManagerSlots::GetManager(kCrashReportManagerSlot);
}

String LoadEarlyGlobalManagers(const String& path)
{
    for (int slot : kEarlySlots)
    {
        Object* manager = ResolveFileObject(path, slot + 1);
        // Stored before the class check, so after a failure the slot still holds whatever was
        // found, and the remaining early slots are left untouched.
        GlobalManagerSlots::SetManager(slot, manager);
        // Without a registered expected class the object cannot be trusted
        // to be the manager either.
        const TypeDescriptor* expected = s_SlotTypes[slot];
        if (manager != nullptr && expected != nullptr && manager->IsKindOf(expected))
            continue;
        // One broken manager entry makes the whole file unreadable: the
        // report names that manager, not the first slot that found nothing.
        const int64_t refused = manager == nullptr ? GetPersistentObjectStore().GetRefusedObjectID(path) : 0;
        // A refused id converts back to its slot by subtracting one: id 11 names slot 10, even if
        // the loop stopped at slot 0. An id outside 1 to 29, including the 0 used when an object
        // of the wrong class was found, falls back to the current slot.
        return EarlyManagerFailure(refused >= 1 && refused <= kGlobalManagerSlotCount ? int(refused - 1) : slot);
    }
    return String();
}

String LoadGlobalManagers(const String& managersFile, const String& assetsFile, uint32_t slotMask)
{
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        // Slots stop at 24, so the shift stays inside 32 bits. A mask of 4 loads slot 2 alone,
        // from local id 3.
        if ((slotMask & (1u << slot)) == 0 || s_SlotTypes[slot] == nullptr)
            continue;
        // An object that cannot be resolved leaves its slot null and does not end the load; only
        // the assets file checks below return a failure.
        GlobalManagerSlots::SetManager(slot, ResolveFileObject(managersFile, slot + 1));
    }

    if (!IsFileOrDirectoryCreated(assetsFile))
        return FormatString("PreloadData is missing. It should always be there. The file '%s' was not found.",
                            assetsFile.CStr());
    // Local id 1 of the assets file must resolve before the rest of that file is loaded.
    if (ResolveFileObject(assetsFile, 1) == nullptr)
        return String("PreloadData is missing. It should always be there.");
    // The preload list's objects are read when their persistent pointers are
    // resolved (there is no preload data class yet to list them).
    if (GetPersistentObjectStore().LoadFileCompletely(assetsFile) != 0)
        return String("PlayerInitEngineGraphics: Loading game manager assets failed");
    return String();
}
