/*
 * Ties a native behaviour to its managed script instance: binds a script or class, creates the
 * instance, forwards lifecycle, update and message calls to it, and serializes its fields. Binding
 * runs through SetScript or SetScriptClass into RebuildInstance, which fills m_ScriptCache and
 * decides m_HasMethods; later calls find their methods by slot in that cache. Script code may
 * destroy the behaviour that called it, so the longer sequences keep the instance id and test
 * Survived before they touch a member again. AddToManager runs Awake before OnEnable, and Start
 * runs from a delayed call or before the first update, whichever comes first.
 */
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/Physics2DInterface.h"
#include "Runtime/Mono/Behaviours/BehaviourEnabledBinding.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Behaviours/Coroutine.h"
#include "Runtime/Mono/Runtime/ManagedAttributeManager.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Serialization/ManagedFieldTransfer.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
// Queued by AddToManager and cancelled by RemoveFromManager, which both pass this function. If an
// update has started the script already, CallStart does nothing.
int DelayedCallStart(Object* object, void*)
{
    if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(object))
        behaviour->CallStart();
    return 1;
}

// Whether the object of the id is still registered: a script call may have
// destroyed it, and freed the behaviour that made the call.
bool Survived(int32_t instanceID)
{
    // Looks up by id alone, because the pointer to the object may already dangle.
    return Object::FindByInstanceID(instanceID) != nullptr;
}

// A behaviour without a game object counts as inactive, so CallMethod does nothing for it; calls
// that must reach such an object go through CallMethodInactive.
bool IsActiveGameObject(GameObject* gameObject)
{
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
} // namespace

MonoBehaviour::MonoBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

// Also releases the cache reference of an object that goes away without BeforeDestroy. After
// BeforeDestroy both the filter and the cache pointer are null, and neither is released twice.
MonoBehaviour::~MonoBehaviour()
{
    m_GUINode.RemoveFromList();
    ReleaseAudioCustomFilter();
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
}

// ---- Script state --------------------------------------------------------------

MonoScript* MonoBehaviour::GetScript() const
{
    // May load the script; code that runs in the middle of a load uses FindScriptWithoutLoading
    // instead.
    return m_Script.Resolve();
}

// The class comes from the cache, not from m_Script: a behaviour made from a class alone has a
// class here while GetScript returns null.
ScriptingClassPtr MonoBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t MonoBehaviour::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->kind : kScriptKindNotInitialized;
}

// kScriptKindOther is handled like a scriptable object, as in CanAssignScript: such a script wakes
// and is disabled without a game object.
bool MonoBehaviour::IsScriptableObjectKind() const
{
    const int32_t kind = GetScriptKind();
    return kind == kScriptKindScriptableObject || kind == kScriptKindOther;
}

int32_t MonoBehaviour::GetExecutionOrder() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0;
}

// An instance is dead when there is no managed object, or when the managed object no longer points
// to a native one. Asked after script calls, which can bring about either.
bool MonoBehaviour::IsInstanceAlive() const
{
    ScriptingObjectPtr instance = GetInstance();
    return instance != nullptr && ScriptingObjectGetNativeObject(instance) != nullptr;
}

// While flag 0 of the cache is set, updates, messages and the manager lists are closed to the
// script; OnCreatedOrLoaded handles the exceptions. A true result proves that m_ScriptCache is not
// null, a false one does not.
bool MonoBehaviour::EditModeBlocked() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->editModeFlags[0];
}

// A component goes by the name of its game object; m_Name counts only for an object without one.
const char* MonoBehaviour::GetName() const
{
    if (GameObject* gameObject = GetGameObject())
        return gameObject->GetName();
    return m_Name.CStr();
}

// Mirrors GetName: on a component this renames the game object itself. Without a game object, null
// is stored as an empty name.
void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SetName(name);
    else
        m_Name.Assign(name != nullptr ? name : "");
}

MonoScript* MonoBehaviour::FindScriptWithoutLoading() const
{
    // Names are asked for while the behaviour is read (layout messages),
    // when loading its script would be a load inside a load; a script still
    // being loaded is left alone too (its class names it).
    return ObjectCast<MonoScript>(FindInstanceIDInMap(m_Script.GetInstanceID()));
}

String MonoBehaviour::GetScriptClassName() const
{
    if (const MonoScript* script = FindScriptWithoutLoading())
        return script->GetScriptClassName();
    return String(GetClass() != nullptr ? ScriptingClassGetName(GetClass()) : "");
}

String MonoBehaviour::GetScriptFullClassName() const
{
    if (const MonoScript* script = FindScriptWithoutLoading())
        return script->GetScriptFullClassName();
    ScriptingClassPtr klass = GetClass();
    if (klass == nullptr)
        return String();
    // Namespace "Game.UI" and class "Menu" give "Game.UI.Menu"; without a namespace the result is
    // "Menu", with no leading dot.
    String name(ScriptingClassGetNamespace(klass));
    if (!name.Empty())
        name.Append(".");
    name.Append(ScriptingClassGetName(klass));
    return name;
}

ScriptingArrayPtr MonoBehaviour::GetRequiredComponents(ScriptingClassPtr klass)
{
    const ManagedAttributeManager* attributes = GetManagedAttributeManager();
    return attributes != nullptr ? attributes->GetRequiredComponents(klass) : nullptr;
}

// ---- Script assignment -----------------------------------------------------------

void MonoBehaviour::ReportMissingScript()
{
    // SetScript also comes here when the same script is assigned again; the class test keeps that
    // case quiet as long as a class is bound.
    if (GetClass() != nullptr || !IsWorldPlaying())
        return;
    GameObject* gameObject = GetGameObject();
    LogMessage(FormatString("The referenced script on this Behaviour (Game Object '%s') is missing!",
                            gameObject != nullptr ? gameObject->GetName() : "<null>")
                   .CStr(),
               0, "", 0, kLogModeWarningEntry, this);
}

// Keeps component scripts and scriptable object scripts apart. On a game object both scriptable
// kinds are refused. Without one, an object that already has a scriptable script refuses
// kScriptKindBehaviour but takes another scriptable one. Null is accepted, as it clears the
// script.
bool MonoBehaviour::CanAssignScript(MonoScript* script) const
{
    if (script == nullptr)
        return true;
    const int32_t kind = script->GetScriptKind();
    if (GetGameObject() == nullptr)
    {
        // Nothing has been assigned yet, so the first script may be of either sort. Transfer
        // clears m_Script on purpose to get this answer.
        if (m_Script.GetInstanceID() == 0)
            return true;
        if (GetScriptKind() == kScriptKindScriptableObject || GetScriptKind() == kScriptKindOther)
            return kind != kScriptKindBehaviour;
    }
    return kind != kScriptKindScriptableObject && kind != kScriptKindOther;
}

// An instance passed in is adopted; otherwise RebuildInstance creates one. A refused script leaves
// the behaviour unbound and does not keep the previous script.
void MonoBehaviour::SetScript(MonoScript* script, ScriptingObjectPtr instance)
{
    // Rebuilding for the same script would throw away the instance and its field values. Without a
    // cache the call goes on, which is how a script known only by its id gets bound.
    if (script != nullptr && script->GetInstanceID() == m_Script.GetInstanceID() && m_ScriptCache != nullptr)
    {
        ReportMissingScript();
        return;
    }
    // The script given is the one assigned: on the loading thread it may
    // still be pending, and looking it up again would load recursively.
    MonoScript* assigned = script;
    if (CanAssignScript(script))
        m_Script = PPtr<MonoScript>(script);
    else
    {
        // The script cannot be null here, since CanAssignScript accepts null.
        script->ReleaseCache();
        m_Script = PPtr<MonoScript>();
        assigned = nullptr;
    }
    // A script the loading thread hands over may be read but not yet awake:
    // its class is bound here, as its awake would bind it.
    if (assigned != nullptr && assigned->GetScriptCache() == nullptr && !assigned->GetScriptClassName().Empty())
        assigned->Rebuild();
    // List membership and order come from the old class's cache, so the behaviour leaves the lists
    // while that cache is still bound. This also lets the old instance receive OnDisable before it
    // is replaced.
    const bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    RebuildInstance(assigned != nullptr ? assigned->GetClass() : nullptr, instance, assigned);
    // Asked again rather than taken from the flag alone, because script code such as OnDisable or
    // the new constructor has run in between.
    if (added && IsAddedToManager())
        AddToManager();
}

// Prefers the MonoScript found for the class, so that the behaviour also holds a script reference.
// When there is none, or it cannot be used, the code falls through to RebuildInstance with the
// class itself. A null class leaves the current binding alone.
void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    if (klass == nullptr)
    {
        ReportMissingScript();
        return;
    }
    if (MonoScript* script = FindMonoScriptForClass(klass))
    {
        if (!IsValidScriptKind(script->GetScriptKind()))
            LogMessage(FormatString("Instance of %s couldn't be created. The the script class needs to derive from "
                                    "ScriptableObject.",
                                    ScriptingClassGetName(klass))
                           .CStr(),
                       0, "", 0, kLogModeErrorEntry, this);
        else if (script->GetClass() == nullptr)
            LogMessage(FormatString("Instance of %s couldn't be created. All script needs to successfully compile "
                                    "first!",
                                    ScriptingClassGetName(klass))
                           .CStr(),
                       0, "", 0, kLogModeErrorEntry, this);
        else
        {
            SetScript(script, instance);
            return;
        }
    }
    const bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    RebuildInstance(klass, instance, GetScript());
    if (added && IsAddedToManager())
        AddToManager();
}

// A script, when given, decides the class and klass is ignored. With both null, and a runtime
// loaded, the behaviour ends up with neither instance nor script.
void MonoBehaviour::SetClass(ScriptingClassPtr klass, MonoScript* script)
{
    if (!GetScriptingBackend().IsRuntimeLoaded())
    {
        // Without a runtime only the class is recorded: no methods, no instance.
        ReleaseInstance();
        m_Script = PPtr<MonoScript>(script);
        ScriptingClassPtr bound = script != nullptr ? script->GetClass() : klass;
        if (bound == nullptr)
            return;
        // Filled by hand rather than by GetOrCreateScriptCache. GetClass works from it, but
        // m_HasMethods stays false after ReleaseInstance, so the calls by slot return early.
        m_ScriptCache = new MonoScriptCache();
        m_ScriptCache->klass = bound;
        m_ScriptCache->key = ~reinterpret_cast<uintptr_t>(bound);
        return;
    }
    if (script != nullptr)
        SetScript(script);
    else if (klass != nullptr)
        SetScriptClass(klass);
    else
    {
        ReleaseInstance();
        m_Script = PPtr<MonoScript>();
    }
}

// With scriptID 42 and no script, only m_Script changes. When Transfer then reads 42 as well,
// SetScript does not take its early return, because m_ScriptCache is still null, and binds the
// script.
void MonoBehaviour::BindLoadedScript(int32_t scriptID, MonoScript* script)
{
    if (script != nullptr)
        SetClass(script->GetClass(), script);
    // The id is kept even when the script is not at hand (or was refused):
    // reading the fields binds again from it.
    m_Script.SetInstanceID(scriptID);
}

// Takes over the script or class but no field values: the clone gets an instance of its own, which
// the later field copy fills. A source made from a class alone has no script and passes on its
// class.
void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& other)
{
    if (MonoScript* script = other.GetScript())
        SetScript(script);
    else
        SetScriptClass(other.GetClass());
}

namespace
{
// A cloned script component takes its source's script, so that its fields
// are copied with the rest.
class MonoCloneScriptCopier final : public CloneScriptCopierInterface
{
public:
    void CopyScript(Object& clone, Object& source) override
    {
        MonoBehaviour* copy = ObjectCast<MonoBehaviour>(&clone);
        const MonoBehaviour* original = ObjectCast<MonoBehaviour>(&source);
        // Both casts must succeed, so clones of other object types pass through unchanged.
        if (copy != nullptr && original != nullptr)
            copy->CopyScriptFrom(*original);
    }
};

MonoCloneScriptCopier s_CloneScriptCopier;
} // namespace

void InstallCloneScriptCopier()
{
    CloneScriptCopierSeam().Install(&s_CloneScriptCopier);
}

// Undoes RebuildInstance and leaves m_Script alone; the caller decides what becomes of the
// reference. Calling it on an unbound behaviour does nothing harmful, since each part is tested
// first.
void MonoBehaviour::ReleaseInstance()
{
    ReleaseAudioCustomFilter();
    if (!GetScriptingHandle().IsEmpty())
        SetManagedWrapper(nullptr);
    m_HasMethods = false;
    if (m_ScriptCache != nullptr)
    {
        // The member is cleared before the reference is given up, so that it never points to a
        // cache this behaviour no longer holds.
        MonoScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

// Replaces the cache and the instance together. A cache does not imply an instance: an unsuitable
// kind or a failed creation leaves the class known but no managed object. For this reason callers
// test GetInstance as well as m_HasMethods.
void MonoBehaviour::RebuildInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    ReleaseInstance();
    if (script != nullptr && script->GetScriptCache() != nullptr)
    {
        // The script's cache is the one of its class.
        m_ScriptCache = script->GetScriptCache();
        // The behaviour's own reference, given back in ReleaseInstance, BeforeDestroy or the
        // destructor. Relaxed order is enough for adding a reference to an object that is already
        // kept alive.
        m_ScriptCache->refCount.fetch_add(1, std::memory_order_relaxed);
    }
    else if (klass != nullptr && GetScriptingBackend().IsRuntimeLoaded())
        m_ScriptCache = GetOrCreateScriptCache(klass, this, 0);
    if (m_ScriptCache == nullptr)
        return;
    if (MonoManager* manager = GetMonoManager())
        manager->RegisterScriptCache(m_ScriptCache);

    const int32_t kind = m_ScriptCache->kind;
    if (IsWorldPlaying() && !IsValidScriptKind(kind))
        LogMessage(GetScriptKindMessage(kind, GetScriptFullClassName().CStr()).CStr(), 0, "", 0, kLogModeWarningEntry,
                   this);
    // On a game object only kScriptKindBehaviour gets an instance. A scriptable object script
    // there keeps its cache, so GetClass still answers, but has no methods to call.
    if (!IsValidScriptKind(kind) || (kind != kScriptKindBehaviour && GetGameObject() != nullptr))
        return;
    m_HasMethods = true;
    if (instance != nullptr)
    {
        // The object is adopted as it is; its constructor is not run from here.
        BindScriptingWrapper(instance, this);
        return;
    }
    if (!GetScriptingBackend().IsRuntimeLoaded())
        return;
    // Behaviours are also read (and so instantiated) on the loading thread.
    AttachScriptingThreadIfNeeded(ScriptingRootDomainGet());
    ScriptingObjectPtr made = ScriptingObjectNew(m_ScriptCache->klass);
    if (made == nullptr)
    {
        if (IsWorldPlaying())
            LogMessage(
                FormatString("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().CStr())
                    .CStr(),
                0, "", 0, kLogModeWarningEntry, this);
        return;
    }
    // Bound before the constructor runs, so that constructor code already finds its native
    // behaviour behind the managed object.
    BindScriptingWrapper(made, this);
    RunDefaultConstructor(made, GetInstanceID());
}

// ---- Calls -------------------------------------------------------------------------

void MonoBehaviour::CallMethod(int slot)
{
    // The strict path: it wants an active game object and passes no place for an exception, so the
    // caller learns nothing of a failure. Compare CallMethodInactive.
    if (m_ScriptCache == nullptr || !m_HasMethods || !m_ScriptCache->HasMethod(slot) ||
        !IsActiveGameObject(GetGameObject()))
        return;
    ManagedCall call;
    call.InitForObject(GetInstance(), m_ScriptCache->GetMethod(slot));
    call.contextInstanceID = GetInstanceID();
    call.Invoke(nullptr);
}

// Returns false only when the method ran and threw. A missing method or instance counts as
// success, so CallAwake does not disable a behaviour merely because its script has no Awake.
bool MonoBehaviour::CallMethodInactive(const ScriptingMethod& method)
{
    ScriptingObjectPtr instance = GetInstance();
    if (method.IsNull() || instance == nullptr)
        return true;
    ManagedCall call;
    call.InitForObject(instance, method);
    call.contextInstanceID = GetInstanceID();
    call.TrimArguments();
    ScriptingExceptionPtr exception = nullptr;
    call.InvokeChecked(&exception);
    return exception == nullptr;
}

bool MonoBehaviour::CallMethodInactive(int slot)
{
    if (m_ScriptCache == nullptr || !m_HasMethods || !m_ScriptCache->HasMethod(slot))
        return true;
    return CallMethodInactive(m_ScriptCache->GetMethod(slot));
}

void MonoBehaviour::CallAwake()
{
    const int32_t id = GetInstanceID();
    // Set before any script code runs: an Awake that enables or activates its own object comes
    // back through AddToManager, which must not wake it a second time.
    m_DidAwake = true;
    CallMethodInactive(kSlotInternalAwake);
    if (!Survived(id))
        return;
    // The outcome of the internal awake was ignored; an exception from the script's own Awake
    // disables the behaviour, and AddToManager then leaves out OnEnable.
    const bool awakeOk = CallMethodInactive(kSlotAwake);
    // The order of the tests matters: IsInstanceAlive reads members, which is allowed only once
    // Survived has shown that the object still exists.
    if (Survived(id) && !awakeOk && IsInstanceAlive())
        SetEnabled(false);
}

void MonoBehaviour::CallStart()
{
    if (m_DidStart)
        return;
    // Set before the calls, so that a Start which leads back here is not run again. It is set even
    // when there is no script to call.
    m_DidStart = true;
    if (m_ScriptCache == nullptr || !m_HasMethods)
        return;
    const int32_t id = GetInstanceID();
    if (m_ScriptCache->HasMethod(kSlotCoroutineMain))
        InvokeMethodOrCoroutineChecked(m_ScriptCache->GetMethod(kSlotCoroutineMain), nullptr);
    // The script may have been taken away while the object itself survived, so the cache pointer
    // is read again instead of being kept from above.
    if (!Survived(id) || m_ScriptCache == nullptr)
        return;
    if (m_ScriptCache->HasMethod(kSlotCoroutineStart) && IsInstanceAlive())
        InvokeMethodOrCoroutineChecked(m_ScriptCache->GetMethod(kSlotCoroutineStart), nullptr);
}

// Start precedes the first update of whichever kind comes first. If FixedUpdate is first, it runs
// Start, and the delayed call later finds m_DidStart set. Start may also deactivate the game
// object; CallMethod checks that again and then skips the update.
void MonoBehaviour::CallUpdateMethod(int slot)
{
    if (EditModeBlocked() || GetInstance() == nullptr)
        return;
    const int32_t id = GetInstanceID();
    CallStart();
    if (Survived(id) && IsInstanceAlive())
        CallMethod(slot);
}

void MonoBehaviour::Update()
{
    CallUpdateMethod(kSlotUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kSlotLateUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kSlotFixedUpdate);
}

// ---- Lifecycle -----------------------------------------------------------------------

void MonoBehaviour::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    GameObject* gameObject = GetGameObject();
    // What QueryHandledMessages answers depends on the bound instance and class, which may be new
    // since the game object last asked.
    if (gameObject != nullptr)
        gameObject->RefreshHandledMessages();
    if (GetInstance() == nullptr)
    {
        Behaviour::OnCreatedOrLoaded(awakeMode);
        return;
    }
    const bool active = IsActiveGameObject(gameObject);
    if ((awakeMode & 0x10) != 0 && active && !EditModeBlocked())
        CallMethod(kSlotDidApplyAnimationProperties);
    // An active, enabled behaviour is not woken here, because AddToManager calls Awake itself,
    // directly before OnEnable.
    if (!EditModeBlocked() && GetEnabled() && active)
    {
        Behaviour::OnCreatedOrLoaded(awakeMode);
        return;
    }
    // An inactive or disabled behaviour still wakes once: on an active game
    // object, as a scriptable object, or where edit mode runs its script.
    const bool awakeOnActiveObject = !EditModeBlocked() && !m_DidAwake && active;
    const bool awakeAsScriptableObject =
        !m_DidAwake && m_ScriptCache != nullptr && !EditModeBlocked() && IsScriptableObjectKind();
    // The cache is used without a null test because EditModeBlocked is true only when there is
    // one. A persistent object needs flag 1 to wake here; any other needs only to be enabled.
    const bool awakeInEditMode =
        EditModeBlocked() && (m_ScriptCache->editModeFlags[1] || !IsPersistent()) && !m_DidAwake && GetEnabled();
    if (awakeOnActiveObject || awakeAsScriptableObject || awakeInEditMode)
    {
        const int32_t id = GetInstanceID();
        CallAwake();
        if (!Survived(id))
            return;
        // A behaviour that is merely disabled on an active object gets Awake alone. OnEnable uses
        // the inactive path, since a scriptable object has no game object and CallMethod would
        // skip it.
        if ((awakeAsScriptableObject || awakeInEditMode) && IsInstanceAlive())
            CallMethodInactive(kSlotOnEnable);
        if (!Survived(id))
            return;
    }
    Behaviour::OnCreatedOrLoaded(awakeMode);
}

// Joins the lists first, then runs Awake if it is still due, then OnEnable, and adds the image
// filter last. Each script call can destroy or disable the behaviour, so the sequence stops as
// soon as it is no longer alive and enabled.
void MonoBehaviour::AddToManager()
{
    if (GetInstance() == nullptr || EditModeBlocked())
        return;
    // Lifts the bypass that RemoveFromManager put on an existing filter.
    ApplyAudioCustomFilterBypass(false);
    // This reference is used only up to the first script call. After that the code reads
    // m_ScriptCache again, because the script can be replaced during the call.
    const MonoScriptCache& cache = *m_ScriptCache;
    // Start gets a delayed call of its own, so it also runs for a script without any update
    // method. The object is named by its id, not by a pointer that could go stale while the call
    // waits.
    if (cache.HasMethod(kSlotCoroutineStart) || cache.HasMethod(kSlotCoroutineMain))
        if (DelayedCallManager* delayed = GetDelayedCallManager())
            delayed->CallDelayed(&DelayedCallStart, GetInstanceID(), -10.0f, nullptr, 0.0f, nullptr,
                                 DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                                     DelayedCallManager::kRunStartupFrame);
    // A list is joined only when the script has the matching method, so scripts without Update add
    // nothing to the update loop.
    if (cache.HasMethod(kSlotUpdate))
        if (BehaviourManager* list = GetUpdateBehaviourManager())
            list->AddBehaviour(m_UpdateNode, cache.executionOrder);
    if (cache.HasMethod(kSlotFixedUpdate))
        if (BehaviourManager* list = GetFixedBehaviourManager())
            list->AddBehaviour(m_FixedUpdateNode, cache.executionOrder);
    if (cache.HasMethod(kSlotLateUpdate))
        if (BehaviourManager* list = GetLateBehaviourManager())
            list->AddBehaviour(m_LateUpdateNode, cache.executionOrder);
    // OnGUI runs from the GUI module's dispatch; without the module it is
    // never called.
    if (cache.HasMethod(kSlotGUI))
    {
        if (IMGUIInterface* gui = GetIMGUIInterface())
        {
            // The display mask is set before registration, so the dispatch cannot meet this
            // behaviour with an outdated mask.
            m_GUIDisplayMask = uint32_t(gui->GetTargetDisplays(GetClass()));
            gui->RegisterBehaviour(m_GUINode);
        }
        else
            PrintfConsole("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is "
                          "stripped.\n");
    }
    const int32_t id = GetInstanceID();
    // Only the first time does Awake run here; when the behaviour is disabled and enabled again,
    // it gets OnEnable alone.
    if (!m_DidAwake)
    {
        CallAwake();
        // GetEnabled matters too: CallAwake switches the behaviour off when Awake throws.
        if (!Survived(id) || !IsInstanceAlive() || !GetEnabled())
            return;
    }
    if (m_ScriptCache != nullptr && m_ScriptCache->HasMethod(kSlotOnEnable))
    {
        CallMethod(kSlotOnEnable);
        if (!Survived(id) || !IsInstanceAlive() || !GetEnabled())
            return;
    }
    // Comes last, so a behaviour that disables itself in OnEnable registers no filter.
    AddImageFilter();
}

bool MonoBehaviour::CallGUI(int32_t layoutFlag, int32_t skinMode, int32_t displayIndex)
{
    IMGUIInterface* gui = GetIMGUIInterface();
    // Tested on each call, since the script or its instance may have gone after the node was
    // registered.
    if (gui == nullptr || m_ScriptCache == nullptr || !m_ScriptCache->HasMethod(kSlotGUI) || !IsInstanceAlive())
        return false;
    return gui->DoGUI(displayIndex, m_GUIIdList, layoutFlag, skinMode, m_ScriptCache->GetMethod(kSlotGUI).method,
                      GetInstanceID());
}

// Leaves every list before OnDisable runs, so the script cannot be updated from inside its own
// callback, and nothing is left to unlink if that callback destroys the behaviour.
void MonoBehaviour::RemoveFromManager()
{
    ApplyAudioCustomFilterBypass(true);
    RemoveImageFilter();
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_GUINode.RemoveFromList();
    if (EditModeBlocked() || GetInstance() == nullptr)
        return;
    // An id of 0 skips the Survived test below; looking it up would find nothing and end the
    // sequence before OnDisableInternal.
    const int32_t id = GetInstanceID();
    // A behaviour that never woke gets no OnDisable, as it had no OnEnable either.
    if (m_DidAwake && IsInstanceAlive())
        CallMethodInactive(kSlotOnDisable);
    // Leaving the lists while the object is being destroyed has no id any more.
    if (id != 0 && !Survived(id))
        return;
    if (m_DidAwake && IsInstanceAlive())
        CallMethodInactive(kSlotOnDisableInternal);
    // Withdraws a Start that is still waiting. m_DidStart is untouched, so if Start has not run,
    // AddToManager queues it again and the next enabling makes up for it.
    if (IsInstanceAlive() && m_ScriptCache != nullptr &&
        (m_ScriptCache->HasMethod(kSlotCoroutineStart) || m_ScriptCache->HasMethod(kSlotCoroutineMain)))
        if (DelayedCallManager* delayed = GetDelayedCallManager())
            delayed->CancelCallDelayed(GetInstanceID(), &DelayedCallStart, nullptr, nullptr);
}

void MonoBehaviour::WillDestroy()
{
    // Reached again when destruction is asked for a second time, for example from the script's own
    // OnDisable or OnDestroy. The callbacks must not be repeated.
    if (m_IsDestroying)
    {
        LogMessage("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", 0,
                   "", 0, kLogModeErrorEntry, this);
        return;
    }
    m_IsDestroying = true;
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    // Other behaviours get their OnDisable from RemoveFromManager; a scriptable object gets it
    // here, just before OnDestroy.
    if (IsScriptableObjectKind())
    {
        CallMethodInactive(kSlotOnDisable);
        if (IsInstanceAlive())
            CallMethodInactive(kSlotOnDisableInternal);
    }
    if (IsInstanceAlive())
        CallMethodInactive(kSlotOnDestroy);
}

void MonoBehaviour::BeforeDestroy()
{
    // Covers destruction that was not announced by WillDestroy. The test also keeps the usual path
    // from logging the error about a second destruction.
    if (!m_IsDestroying)
        WillDestroy();
    StopAllCoroutines();
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    ReleaseAudioCustomFilter();
    Super::BeforeDestroy();
    // The cache is held until the base class has finished, so whatever runs from there can still
    // ask for the class and its methods.
    m_HasMethods = false;
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

void MonoBehaviour::Deactivate(DeactivateMode mode)
{
    // RemoveFromManager does not stop coroutines, so merely disabling the behaviour keeps them
    // running; deactivation ends them.
    StopAllCoroutines();
    Super::Deactivate(mode);
}

// False means that the instance is no longer alive after the OnDisable pair. Cases in which
// nothing is called, such as an ordinary component, answer true.
bool MonoBehaviour::CallOnDisableIfScriptableObject()
{
    if (GetScript() == nullptr || GetInstance() == nullptr)
        return true;
    const bool scriptable = m_ScriptCache != nullptr && !EditModeBlocked() && IsScriptableObjectKind();
    if (!scriptable)
        return true;
    CallMethodInactive(kSlotOnDisable);
    if (IsInstanceAlive())
        CallMethodInactive(kSlotOnDisableInternal);
    return IsInstanceAlive();
}

void MonoBehaviour::Reset()
{
    Super::Reset();
    // While the world is playing only the native state is reset and the script's own Reset is not
    // called.
    if (GetInstance() == nullptr || IsWorldPlaying())
        return;
    // Looked up by name on each call rather than taken from a cache slot.
    CallMethodInactive(FindScriptingMethod(GetClass(), "Reset", -1, kScriptingMethodNoParameters));
}

void MonoBehaviour::ResetAndAwake(bool awake)
{
    CheckConsistency();
    Reset();
    if (awake)
        OnCreatedOrLoaded(kAwakeModeCloned);
}

// Message i has its method in slot kBuiltinScriptSlotCount + i, behind the built-in slots, and
// HandleScriptMessage uses the same sum. If there were 30 built-in slots, message 4 would sit in
// slot 34. The message list and the cache must therefore keep the same order. The bits are joined:
// 0x1 and 0x4 give 0x5.
uint32_t MonoBehaviour::QueryHandledMessages() const
{
    if (GetInstance() == nullptr || m_ScriptCache == nullptr)
        return 0;
    uint32_t mask = 0;
    const DynamicArray<ScriptMessageID*>& messages = GetMessageList();
    for (size_t i = 0; i < messages.Size(); ++i)
        if (messages[i]->HasOption(ScriptMessageID::kSendToScripts) &&
            m_ScriptCache->HasMethod(kBuiltinScriptSlotCount + static_cast<int>(i)))
            mask |= messages[i]->GetMaskBit();
    return mask;
}

// ---- Messages of the dispatch table ---------------------------------------------------

namespace
{
bool CanHandleScriptMessage(Object* receiver, int messageId, MessagePayload&)
{
    // The unchecked cast relies on the handlers being registered for the MonoBehaviour type, as
    // InitializeMonoBehaviourClass does.
    const MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    const MonoScriptCache* cache = behaviour->GetScriptCache();
    return behaviour->GetInstance() != nullptr && cache != nullptr &&
           cache->HasMethod(kBuiltinScriptSlotCount + messageId);
}

// Turns a native message into a managed call: finds the method by slot, converts the payload to
// one argument according to its type, and hands a returned object on as a possible coroutine.
void HandleScriptMessage(Object* receiver, int messageId, MessagePayload& data)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    const MonoScriptCache* cache = behaviour->GetScriptCache();
    const int slot = kBuiltinScriptSlotCount + messageId;
    if (cache == nullptr || cache->editModeFlags[0] || behaviour->GetInstance() == nullptr || !cache->HasMethod(slot))
        return;
    const ScriptMessageID* message = GetMessageByID(messageId);
    if (!behaviour->GetEnabled() && message != nullptr && message->HasOption(ScriptMessageID::kDontSendToDisabled))
        return;
    const ScriptingMethod method = cache->GetMethod(slot);
    ManagedCall call;
    call.InitForObject(behaviour->GetInstance(), method);
    call.contextInstanceID = behaviour->GetInstanceID();
    // A script may declare the method without its parameter; the payload is then left out and the
    // call still goes through.
    if (data.type != nullptr && ScriptingMethodGetParamCount(method.method) > 0)
    {
        // Managed payloads are told by class name, the others by their type descriptor. A missing
        // name becomes an empty string, so strcmp has something to read and does not match.
        const char* typeName = data.type->className != nullptr ? data.type->className : "";
        if (data.type == TypeOf<int>())
            call.AddInt(data.GetInt());
        else if (data.type == TypeOf<float>())
            call.AddFloat(data.GetFloat());
        else if (data.type == TypeOf<bool>())
            call.AddBool(data.GetBool());
        else if (strcmp(typeName, "MonoObject") == 0)
        {
            ScriptingObjectPtr argument = data.GetPointer<MonoObject>();
            ScriptingTypePtr parameterType = ScriptingMethodGetParamType(method.method, 0);
            ScriptingClassPtr parameter = parameterType != nullptr ? ScriptingClassFromType(parameterType) : nullptr;
            // An argument of an unrelated class is refused before the call. With a method that
            // takes a Texture, a payload of class Material logs the error and nothing is called. A
            // null argument skips the test and is passed on as null.
            if (argument != nullptr && parameter != nullptr &&
                !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(argument), parameter))
            {
                LogMessage(FormatString("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                        ScriptingMethodGetName(method.method), ScriptingClassGetName(parameter),
                                        ScriptingClassGetName(ScriptingObjectGetClass(argument)))
                               .CStr(),
                           0, "", 0, kLogModeErrorEntry, behaviour);
                return;
            }
            call.AddObject(argument);
        }
        else if (data.type == TypeOf<Collision2D>())
        {
            // The 2D physics module turns its native record into the script's "Collision2D".
            ScriptingObjectPtr collision = nullptr;
            // Without the 2D physics module the method is still called, with null as its argument.
            if (Physics2DInterface* physics2D = GetPhysics2DInterface())
                physics2D->CreateCollision2D(collision, data.GetPointer<void>());
            call.AddObject(collision);
        }
        else if (data.type->IsDerivedFrom(TypeOf<Object>()))
            call.AddObject(GetScriptingWrapper(data.GetPointer<Object>()));
        else if (data.type == TypeOf<Collision>())
        {
            // The physics module builds the script's view of the contact record.
            PhysicsInterface* physics = GetPhysicsInterface();
            const Collision* collision = data.GetPointer<Collision>();
            call.AddObject(physics != nullptr && collision != nullptr ? physics->ConvertCollisionToScripting(*collision)
                                                                      : nullptr);
        }
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    // The result counts only when nothing was thrown; a method that returns nothing leaves it null
    // and starts no coroutine.
    if (exception == nullptr && result != nullptr)
        behaviour->TryCreateAndRunCoroutine(method, result);
}

// Runs as the class's initCallback from RegisterClass. The enabled binding registered here is
// taken back by CleanupMonoBehaviourClass.
void InitializeMonoBehaviourClass()
{
    GetMessageDispatchTable().SetGeneralHandler(TypeOf<MonoBehaviour>(), &HandleScriptMessage, &CanHandleScriptMessage);
    RegisterBehaviourEnabledBinding();
}

void CleanupMonoBehaviourClass()
{
    UnregisterBehaviourEnabledBinding();
}
} // namespace

// ---- Serialization -----------------------------------------------------------------

namespace
{
// The script instance's fields, after the behaviour's own.
template <class TransferFunction>
void TransferScriptFields(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    // Stored fields of another layout than the class's may end early: the
    // fields past the end keep their initial values, and the reader of the
    // file reports the shortfall as a layout mismatch, not as corruption.
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // The setting belongs to the reader, not to this object, so it is switched back right
        // after the script's fields; otherwise short reads would stay quiet for whatever is read
        // next.
        transfer.GetCachedReader().SetShortReadsQuiet(true);
        TransferManagedFieldsBinaryRead(transfer, instance, klass, cache);
        transfer.GetCachedReader().SetShortReadsQuiet(false);
    }
    else if constexpr (std::is_same_v<TransferFunction, SwappedBinaryReadTransfer>)
    {
        transfer.GetCachedReader().SetShortReadsQuiet(true);
        TransferManagedFieldsBinaryReadSwapped(transfer, instance, klass, cache);
        transfer.GetCachedReader().SetShortReadsQuiet(false);
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
        TransferManagedFieldsBinaryWrite(transfer, instance, klass, cache);
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        transfer.SetCurrentTypeName(ScriptingClassGetName(klass));
        TransferManagedFieldsTypeTreeRead(transfer, instance, klass, cache);
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        // The fields' offsets count from the script instance (bit 31 marks
        // them): what animation curves bind script fields by.
        const int32_t size = ScriptingClassGetInstanceSize(klass);
        // A negative size would become a huge number as size_t, so anything not above zero is
        // passed as 0.
        transfer.SetScriptData(instance, size > 0 ? size_t(size) : 0);
        TransferManagedFieldsTypeTreeBuild(transfer, instance, klass, cache);
        // Cleared again, so that offsets built after this are not counted from this instance.
        transfer.SetScriptData(nullptr, 0);
    }
    else if constexpr (std::is_same_v<TransferFunction, RemapTransfer>)
        TransferManagedFieldsRemap(transfer, instance, klass, cache);
}
} // namespace

// m_Script must be read before the script's fields, because reading it creates the instance those
// fields are stored in. The names and order of the transfers are the stored layout, so changing
// them changes the data format.
template <class TransferFunction> void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Kept before m_Script is overwritten: a remap compares against it, and a read uses it to
    // recognise a behaviour that has only a class.
    const int32_t previousScript = m_Script.GetInstanceID();
    transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", 1);
    transfer.Align();
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remap that writes back gives the behaviour its new script.
        if (transfer.IsReadingPPtr() && m_Script.GetInstanceID() != previousScript)
        {
            // If ids are remapped from 10 to 25, m_Script already holds 25 here, and SetScript
            // would take it for the same script and keep the old instance. Clearing it first
            // forces the rebuild.
            const PPtr<MonoScript> remapped = m_Script;
            m_Script = PPtr<MonoScript>();
            SetScript(remapped.Resolve());
        }
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // On the loading thread the script is looked up without loading. A
        // behaviour made from its class alone (as a clone of one is, before
        // its fields are read) reads no script and keeps its class.
        constexpr uint32_t kThreadedRead = 0x800000;
        const bool keepsClass = previousScript == 0 && m_Script.GetInstanceID() == 0 && GetClass() != nullptr;
        if (!keepsClass)
        {
            const PPtr<MonoScript> read = m_Script;
            // A script object read for the first time takes the script it was
            // stored with, as one made from that script would.
            if (GetGameObject() == nullptr && m_ScriptCache == nullptr)
                m_Script = PPtr<MonoScript>();
            // When the id read is the one already bound, SetScript returns early, so reading again
            // keeps the instance and only overwrites its fields.
            SetScript((transfer.GetFlags() & kThreadedRead) != 0 ? read.ResolveThreaded() : read.Resolve());
        }
    }
    // Instance, class and cache are fetched only now, because SetScript above may have replaced
    // all three.
    TransferScriptFields(transfer, GetInstance(), GetClass(), m_ScriptCache);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

void MonoBehaviour::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{kPersistentTypeID, "MonoBehaviour"};
    info.facts.scriptRole = kScriptRoleBehaviour;
    // Different scripts share this one native type, so a game object must be able to hold several
    // of it.
    info.facts.allowMultiple = true;
    info.facts.collector = kCollectorAssetWithoutGameObject;
    info.facts.awakeBucket = kAwakeBucketScripts;
    info.facts.awakeBucketExact = true;
    info.initCallback = &InitializeMonoBehaviourClass;
    info.cleanupCallback = &CleanupMonoBehaviourClass;
    RegisterObjectClass<MonoBehaviour>(registry, info);
}

// ---- Script audio filter ----------------------------------------------------

void* MonoBehaviour::GetOrCreateAudioCustomFilter()
{
    // Created on the first request and then reused. A failure is not remembered: if the game
    // object is inactive the result is null, and a later request tries again.
    if (m_AudioCustomFilter != nullptr)
        return m_AudioCustomFilter;
    AudioInterface* audio = GetAudioInterface();
    GameObject* gameObject = GetGameObject();
    if (audio == nullptr || m_ScriptCache == nullptr || !m_ScriptCache->HasMethod(kSlotAudioFilterRead) ||
        GetInstance() == nullptr || gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return nullptr;
    m_AudioCustomFilter = audio->CreateCustomFilter(this);
    return m_AudioCustomFilter;
}

void MonoBehaviour::ReleaseAudioCustomFilter()
{
    if (m_AudioCustomFilter == nullptr)
        return;
    // The member is cleared before the filter is destroyed, so a call that comes back here
    // meanwhile finds nothing to release.
    void* filter = m_AudioCustomFilter;
    m_AudioCustomFilter = nullptr;
    if (AudioInterface* audio = GetAudioInterface())
        audio->DestroyCustomFilter(filter);
}

// The filter is kept while the behaviour is out of the manager and only bypassed, so enabling it
// again needs no new one. Without a filter there is nothing to switch.
void MonoBehaviour::ApplyAudioCustomFilterBypass(bool bypass)
{
    if (m_AudioCustomFilter == nullptr)
        return;
    if (AudioInterface* audio = GetAudioInterface())
        audio->SetDSPBypass(audio->GetCustomFilterDSP(m_AudioCustomFilter), bypass);
}
