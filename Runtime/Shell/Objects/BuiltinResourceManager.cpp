/*
 * Turns a fixed table of asset names into instance ids and, on request, into objects.
 * InitializeBuiltinResources copies the table into m_Entries, asks the serialized-file registry
 * for an id per row and sorts the result; Find and GetResource then binary-search it, so a lookup
 * made before the fill finds nothing. One manager, held in s_Manager, serves the free functions at
 * the end. It is made by a deferred-static record or by the first GetBuiltinResourceManager call,
 * whichever comes first.
 */
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

namespace
{
// A resource's class is the one registered under its persistent id.
struct TableRow
{
    const char* name;
    int32_t classID;
    // Identifies the object inside the resource file; together with the path it is what the
    // registry turns into an instance id.
    int64_t localID;
};

// These must equal the persistent ids in the type registry, since Find compares them with the
// persistentId of the type it is given.
constexpr int32_t kShader = 48;
constexpr int32_t kTexture2D = 28;
constexpr int32_t kMaterial = 21;
constexpr int32_t kFont = 128;
constexpr int32_t kMesh = 43;
constexpr int32_t kSprite = 213;
constexpr int32_t kMonoBehaviour = 114;
constexpr int32_t kMonoScript = 115;

// The built-in resources in the order they are added.
const TableRow kTable[] = {
    {"Internal-ErrorShader.shader", kShader, 17},
    {"Internal-Clear.shader", kShader, 68},
    {"Internal-Colored.shader", kShader, 69},
    {"Soft.psd", kTexture2D, 10001},
    {"Arial.ttf", kMaterial, 10100},
    {"Font.shader", kShader, 10101},
    {"Arial.ttf", kFont, 10102},
    {"Arial.ttf", kTexture2D, 10103},
    {"Cube.fbx", kMesh, 10202},
    {"New-Cylinder.fbx", kMesh, 10206},
    {"New-Sphere.fbx", kMesh, 10207},
    {"New-Capsule.fbx", kMesh, 10208},
    {"New-Plane.fbx", kMesh, 10209},
    {"Quad.fbx", kMesh, 10210},
    {"icosphere.fbx", kMesh, 10211},
    {"icosahedron.fbx", kMesh, 10212},
    {"pyramid.fbx", kMesh, 10213},
    {"Sphere.fbx", kMesh, 10200},
    {"Cylinder.fbx", kMesh, 10203},
    {"Plane.fbx", kMesh, 10204},
    {"Capsule.fbx", kMesh, 10205},
    {"EscToExit_back.png", kTexture2D, 10401},
    {"EscToExit_text.png", kTexture2D, 10402},
    {"WarningSign.psd", kTexture2D, 10411},
    {"SorviSplash-cube.png", kTexture2D, 10403},
    {"SorviSplash-cube.png", kSprite, 10404},
    {"GameSkin/GameSkin.guiskin", kMonoBehaviour, 11000},
    {"GameSkin/box.png", kTexture2D, 11001},
    {"GameSkin/button active.png", kTexture2D, 11002},
    {"GameSkin/button hover.png", kTexture2D, 11003},
    {"GameSkin/button on hover.png", kTexture2D, 11004},
    {"GameSkin/button on.png", kTexture2D, 11005},
    {"GameSkin/button.png", kTexture2D, 11006},
    {"GameSkin/horizontal scrollbar thumb.png", kTexture2D, 11007},
    {"GameSkin/horizontal scrollbar.png", kTexture2D, 11008},
    {"GameSkin/horizontalslider.png", kTexture2D, 11009},
    {"GameSkin/slider thumb active.png", kTexture2D, 11010},
    {"GameSkin/slider thumb.png", kTexture2D, 11011},
    {"GameSkin/slidert humb hover.png", kTexture2D, 11012},
    {"GameSkin/toggle active.png", kTexture2D, 11013},
    {"GameSkin/toggle hover.png", kTexture2D, 11014},
    {"GameSkin/toggle on hover.png", kTexture2D, 11015},
    {"GameSkin/toggle on.png", kTexture2D, 11016},
    {"GameSkin/toggle on active.png", kTexture2D, 11017},
    {"GameSkin/toggle.png", kTexture2D, 11018},
    {"GameSkin/vertical scrollbar thumb.png", kTexture2D, 11019},
    {"GameSkin/vertical scrollbar.png", kTexture2D, 11020},
    {"GameSkin/verticalslider.png", kTexture2D, 11021},
    {"GameSkin/window on.png", kTexture2D, 11022},
    {"GameSkin/window.png", kTexture2D, 11023},
    {"GameSkin/textfield.png", kTexture2D, 11024},
    {"GameSkin/textfield on.png", kTexture2D, 11025},
    {"GameSkin/textfield hover.png", kTexture2D, 11026},
    {"DeveloperConsole", kMonoScript, 11998},
    {"GUISkin", kMonoScript, 12001},
};

// Name bytes compared as unsigned values, then the class's persistent id.
bool EntryLess(const char* nameA, int32_t classA, const char* nameB, int32_t classB)
{
    // The sort and the search both go through this order and must keep doing so. The class id
    // settles equal names: the three "Arial.ttf" rows sort as 21, 28, 128. Upper case comes before
    // lower case, so "Sphere.fbx" precedes "icosphere.fbx".
    const int order = std::strcmp(nameA, nameB); // strcmp compares as unsigned char
    return order != 0 ? order < 0 : classA < classB;
}

BuiltinResourceManager* s_Manager = nullptr;

void CreateManager(void*)
{
    // The deferred record and GetBuiltinResourceManager can both get here; the second call must
    // keep the existing manager and its filled table.
    if (s_Manager != nullptr)
        return;
    // Built by placement new in labelled memory, so DestroyManager has to run the destructor by
    // hand and free under the same label; a plain delete would not match.
    void* memory = LabelAlloc(sizeof(BuiltinResourceManager), 16, kMemResource, 0, __FILE__, __LINE__);
    s_Manager = new (memory) BuiltinResourceManager();
}

void DestroyManager(void*)
{
    if (s_Manager == nullptr)
        return;
    s_Manager->~BuiltinResourceManager();
    LabelFree(s_Manager, kMemResource);
    // Back to null, so that a later GetBuiltinResourceManager makes a new, unfilled manager
    // instead of returning freed memory.
    s_Manager = nullptr;
}

// Exists for the side effect of its initializer: the comma expression registers the two functions
// during static initialization and then yields 0.
[[maybe_unused]] const int s_ManagerRecord =
    (RegisterDeferredStaticFunction(&CreateManager, &DestroyManager, kDeferredOrderNormal, nullptr), 0);
} // namespace

BuiltinResourceManager::BuiltinResourceManager() : m_Entries(kMemResource), m_Path(kMemResource) {}

void BuiltinResourceManager::InitializeBuiltinResources()
{
    // Set before the loop, which passes m_Path to the registry for each id.
    m_Path = kResourcePath;
    m_Filled = true;
    const TypeRegistry* registry = GetTypeRegistry();
    SerializedFileRegistry& files = GetSerializedFileRegistry();
    for (const TableRow& row : kTable)
    {
        Entry entry;
        // The pointer is kept, not the characters; the names are string literals and outlive the
        // manager.
        entry.name = row.name;
        entry.classID = row.classID;
        // A null type does not hide the row, because sorting and searching use classID.
        entry.type = registry != nullptr ? registry->FindByPersistentTypeID(row.classID) : nullptr;
        entry.localID = row.localID;
        entry.instanceID = files.GetInstanceIDFromPathAndFileID(m_Path, row.localID);
        // Rows are appended to what is already there, so the table should be empty on entry, as it
        // is at first and after DestroyBuiltinResources.
        m_Entries.PushBack(entry);
    }
    // FindEntry's binary search depends on this order. No two rows share both name and class, so
    // the result does not depend on how the sort treats equals.
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const Entry& a, const Entry& b) { return EntryLess(a.name, a.classID, b.name, b.classID); });
}

const BuiltinResourceManager::Entry* BuiltinResourceManager::FindEntry(int32_t classID, const char* name) const
{
    // Gives the first entry not less than the key, which need not be a match. Asking for
    // ("Arial.ttf", 43) stops at the row with class 128, and the test below rejects it;
    // ("Arial.ttf", 28) stops at its own row.
    const Entry* found =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), std::pair<const char*, int32_t>(name, classID),
                         [](const Entry& e, const std::pair<const char*, int32_t>& key)
                         { return EntryLess(e.name, e.classID, key.first, key.second); });
    if (found == m_Entries.end() || found->classID != classID || std::strcmp(found->name, name) != 0)
        return nullptr;
    return found;
}

int32_t BuiltinResourceManager::Find(const TypeDescriptor* type, const char* name) const
{
    if (type == nullptr || name == nullptr)
        return 0;
    // The class has to match exactly: asking with a base class of the stored one finds nothing,
    // even though the object would be of that kind.
    const Entry* entry = FindEntry(type->persistentId, name);
    return entry != nullptr ? entry->instanceID : 0;
}

Object* BuiltinResourceManager::GetResource(const TypeDescriptor* type, const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // While the table is unfilled it is also empty, so "Soft.psd" passes this test but still ends
    // at the error message below.
    if (!m_Filled && std::strcmp(name, "Soft.psd") != 0)
        return nullptr;
    const int32_t id = Find(type, name);
    Object* object = id != 0 ? Object::FindByInstanceID(id) : nullptr;
    // A nonzero id means Find saw a non-null type, so type can be used here. An object of another
    // kind is reported like a missing one.
    if (object != nullptr && object->IsKindOf(type))
        return object;
    ErrorString(FormatString("The resource %s could not be loaded from the resource file!", name));
    return nullptr;
}

void BuiltinResourceManager::DestroyBuiltinResources()
{
    // Looks in the map of live objects instead of calling Object::FindByInstanceID as GetResource
    // does, so that nothing is loaded just to be destroyed.
    for (const Entry& entry : m_Entries)
        if (Object* object = FindInstanceIDInMap(entry.instanceID))
            DestroyObjectInstance(object);
    m_Entries.Clear();
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Covers calls made before the deferred record has run or after DestroyManager.
    if (s_Manager == nullptr)
        CreateManager(nullptr);
    return *s_Manager;
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().InitializeBuiltinResources();
}

void DestroyBuiltinResources()
{
    GetBuiltinResourceManager().DestroyBuiltinResources();
}
