#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

class Object;
class TagManager;
struct TypeDescriptor;

// The numbered manager slots. Slots 0 to 24 hold the project-wide managers of
// "globalgamemanagers" (slot n is the object with local id n + 1); slots 25
// to 28 hold the current scene's managers.
enum ManagerSlot : int
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNetworkManagerSlot = 13,
    kMasterServerInterfaceSlot = 14,
    kNavMeshProjectSettingsSlot = 15,
    kPhysics2DSettingsSlot = 16,
    kAdsManagerSlot = 17,
    kClusterInputManagerSlot = 18,
    kRuntimeInitializeOnLoadManagerSlot = 19,
    kCloudWebServicesManagerSlot = 20,
    kAnalyticsManagerSlot = 21,
    kConnectSettingsSlot = 22,
    kCrashReportManagerSlot = 23,
    kPerformanceReportingManagerSlot = 24,
    kOcclusionCullingSettingsSlot = 25,
    kRenderSettingsSlot = 26,
    kLightmapSettingsSlot = 27,
    kNavMeshSettingsSlot = 28,
};
constexpr int kGlobalManagerSlotCount = 29;
constexpr int kFirstLevelManagerSlot = 25;

// The slot table: one manager pointer and one expected class per slot. A
// slot may hold an object of another class when loading put it there; the
// typed getters check the class.
class GlobalManagerSlots
{
public:
    // Looks the expected class of every slot up by name (after runtime type
    // indices are assigned); a name no class registered leaves it null.
    static void FillSlotTypes();
    // The class name expected in the slot ("" outside 0..28).
    static const char* GetSlotClassName(int slot);
    static const TypeDescriptor* GetSlotType(int slot);

    // Null for an empty slot or a number outside 0..28.
    static Object* GetManager(int slot);
    static bool HasManager(int slot) { return GetManager(slot) != nullptr; }
    // Numbers outside 0..28 are ignored.
    static void SetManager(int slot, Object* manager);
    // Empties every slot that holds the object.
    static void ClearManager(const Object* manager);
};

// The tag manager of slot 2, or null.
TagManager* GetTagManager();
// The build settings of slot 10, or null.
// The object in slot 23, or null.
Object* GetCrashReportManager();

// Loads the managers needed before graphics (slots 0, 1, 10, 6, 11, 19) from
// the "globalgamemanagers" file at the path. Empty on success, else the text
// of the failure.
String LoadEarlyGlobalManagers(const String& path);
// Loads the project-wide slots whose bit is set in the mask from the
// managers file, then the assets file with its preload data. Empty on
// success, else the text of the failure.
String LoadGlobalManagers(const String& managersFile, const String& assetsFile, uint32_t slotMask);
