// The navigation module's class cache and its record layout checks.
#include "modules/AI/NavMeshScriptingClasses.h"

#include <cstddef>
#include <initializer_list>

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/System/NavMeshAgent.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Objects/ModuleRegistration.h"

// The x86-64 mirrors of the records scripts pass by value.
static_assert(sizeof(QueryHit) == 36 && offsetof(QueryHit, distance) == 24 && offsetof(QueryHit, hit) == 32);
// Two 12-byte vectors follow the four 4-byte fields that end at offset 16, so the size is 16 + 2 *
// 12 = 40 with no padding at the tail.
static_assert(sizeof(OffMeshLinkData) == 40 && offsetof(OffMeshLinkData, start) == 16);
// The 4x4 matrix takes 64 bytes and the size vector 12, which puts shape at 76; four 4-byte fields
// from there end at 92.
static_assert(sizeof(NavMeshBuildSource) == 92 && offsetof(NavMeshBuildSource, shape) == 76);

namespace
{
constexpr const char* kAssembly = "SorviEngine.dll";
constexpr const char* kNamespace = "SorviEngine.AI";
// Null means there is no filled cache, and that is what makes GetNavMeshScriptingClasses fill it.
// The object is allocated and deleted under the same label, kMemScriptManager.
NavMeshScriptingClasses* s_Classes = nullptr;
// Stays true once set, so a later refill through GetNavMeshScriptingClasses does not register the
// callback pair a second time.
bool s_CallbacksRegistered = false;

struct FieldAt
{
    const char* name;
    size_t offset;
};

// The managed value type's size and the named fields' offsets (without the
// boxed object's header) against the native mirror's.
bool LayoutMatches(const char* className, size_t size, std::initializer_list<FieldAt> fields)
{
    ScriptingClassPtr klass = GetScriptingType(kAssembly, kNamespace, className);
    // The element size of an array of a value type is its unboxed size, which is what sizeof gives
    // for the mirror. A class that is not found counts as a mismatch.
    if (klass == nullptr || ScriptingClassArrayElementSize(klass) != int(size))
        return false;
    for (const FieldAt& field : fields)
    {
        ScriptingFieldPtr handle = ScriptingClassGetFieldFromName(klass, field.name);
        // Mono counts a field's offset from the start of the boxed object, even for value types.
        // With a 16-byte header, a field reported at 40 is compared as 24.
        if (handle == nullptr || size_t(ScriptingFieldGetOffset(handle) - ScriptingObjectHeaderSize()) != field.offset)
            return false;
    }
    return true;
}
} // namespace

// Serves both as the first of the two registered callbacks and as the fill on first use, so it has
// to cope with a cache that already exists: it drops the old one and looks everything up again.
void FillNavMeshScriptingClasses()
{
    DeleteLabelledObject(s_Classes, kMemScriptManager);
    s_Classes = NewLabelledObject<NavMeshScriptingClasses>(kMemScriptManager);
    // After a failed allocation the pointer stays null, so readers get the empty record and the
    // next request tries again.
    if (s_Classes == nullptr)
        return;
    NavMeshScriptingClasses& c = *s_Classes;
    c.internalCallOnNavMeshPreUpdate =
        GetScriptingMethodChecked(kAssembly, kNamespace, "NavMesh", "Internal_CallOnNavMeshPreUpdate");
    c.navMeshBuildSource = GetScriptingType(kAssembly, kNamespace, "NavMeshBuildSource");
    c.navMeshTriangulation = GetScriptingType(kAssembly, kNamespace, "NavMeshTriangulation");
    // A missing class leaves the element size at 0 instead of asking for the size of a null class.
    c.buildSourceElementSize =
        c.navMeshBuildSource != nullptr ? ScriptingClassArrayElementSize(c.navMeshBuildSource) : 0;
    c.queryHitLayoutMatches = LayoutMatches("NavMeshQueryHit", sizeof(QueryHit),
                                            {{"m_Position", offsetof(QueryHit, position)},
                                             {"m_Normal", offsetof(QueryHit, normal)},
                                             {"m_Distance", offsetof(QueryHit, distance)},
                                             {"m_Mask", offsetof(QueryHit, mask)},
                                             {"m_Hit", offsetof(QueryHit, hit)}});
    c.offMeshLinkDataLayoutMatches = LayoutMatches("OffMeshLinkData", sizeof(OffMeshLinkData),
                                                   {{"m_Valid", offsetof(OffMeshLinkData, valid)},
                                                    {"m_Activated", offsetof(OffMeshLinkData, activated)},
                                                    {"m_InstanceID", offsetof(OffMeshLinkData, instanceID)},
                                                    {"m_LinkType", offsetof(OffMeshLinkData, linkType)},
                                                    {"m_StartPos", offsetof(OffMeshLinkData, start)},
                                                    {"m_EndPos", offsetof(OffMeshLinkData, end)}});
    // The size and offsets are written out as numbers here: thirteen 4-byte fields make 52 bytes,
    // and accuratePlacement at 48 is the last of them.
    c.buildSettingsLayoutMatches = LayoutMatches("NavMeshBuildSettings", 13 * 4,
                                                 {{"agentTypeID", 0}, {"cellSize", 36}, {"accuratePlacement", 48}});
    c.buildSourceLayoutMatches = LayoutMatches("NavMeshBuildSource", sizeof(NavMeshBuildSource),
                                               {{"transform", offsetof(NavMeshBuildSource, transform)},
                                                {"size", offsetof(NavMeshBuildSource, size)},
                                                {"shape", offsetof(NavMeshBuildSource, shape)},
                                                {"area", offsetof(NavMeshBuildSource, area)},
                                                {"sourceObjectID", offsetof(NavMeshBuildSource, sourceObjectID)},
                                                {"componentID", offsetof(NavMeshBuildSource, componentID)}});
}

// Class and method pointers belong to the loaded scripting domain, so the cache must not outlive
// it.
void ClearNavMeshScriptingClasses()
{
    DeleteLabelledObject(s_Classes, kMemScriptManager);
}

// The reference points into an object that the next fill deletes and replaces, so callers should
// ask again after a domain reload instead of keeping it.
const NavMeshScriptingClasses& GetNavMeshScriptingClasses()
{
    if (s_Classes == nullptr)
    {
        FillNavMeshScriptingClasses();
        if (!s_CallbacksRegistered)
        {
            s_CallbacksRegistered = true;
            RegisterScriptingClassCacheCallbacks(&FillNavMeshScriptingClasses, &ClearNavMeshScriptingClasses);
        }
    }
    // The fallback has null pointers, an element size of 0 and false for each layout flag, so a
    // caller that tests the flags treats the records as not matching.
    static const NavMeshScriptingClasses s_None;
    return s_Classes != nullptr ? *s_Classes : s_None;
}
