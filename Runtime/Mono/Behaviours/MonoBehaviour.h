#pragma once

#include <cstdint>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/ModuleSlots/IMGUIInterface.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class MonoScript;
class TypeRegistry;
struct Coroutine;
struct MonoScriptCache;

// A component that runs one instance of a managed script class: attached to
// a game object it is a behaviour that receives the script messages (Awake,
// OnEnable, Start, Update, FixedUpdate, LateUpdate, OnDisable, OnDestroy and
// the messages of the dispatch table); without one it hosts a scriptable
// object.
// STAND-IN: MonoBehaviour: no OnRenderObject list
class MonoBehaviour : public Behaviour, public GUIBehaviour
{
    SORVI_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kPersistentTypeID = 114;

    MonoBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    bool IsScriptBacked() const override { return true; }
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    void Deactivate(DeactivateMode mode) override;
    void OnGameObjectWillBeDestroyed() override { WillDestroy(); }
    void Reset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    uint32_t QueryHandledMessages() const override;

    // The three update lists' operations.
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    // Joining and leaving the update lists (the behaviour became, or stopped
    // being, active and enabled).
    void AddToManager() override;
    void RemoveFromManager() override;

    // The component is about to be destroyed: OnDestroy, once.
    void WillDestroy();

    // Script assignment; an existing managed instance may be given.
    void SetScript(MonoScript* script, ScriptingObjectPtr instance = nullptr);
    void SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance = nullptr);
    bool CanAssignScript(MonoScript* script) const;
    void CopyScriptFrom(const MonoBehaviour& other);
    // Kept for callers that bind a class with or without a script.
    void SetClass(ScriptingClassPtr klass, MonoScript* script);
    // A behaviour just produced for loading, before its fields are read:
    // takes the script's id and, when the script object is at hand, binds its
    // class, so that objects read before it already find its instance.
    void BindLoadedScript(int32_t scriptID, MonoScript* script);

    MonoScript* GetScript() const;
    ScriptingClassPtr GetClass() const;
    int32_t GetScriptKind() const;
    bool IsScriptableObjectKind() const;
    int32_t GetExecutionOrder() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The managed instance, or null.
    ScriptingObjectPtr GetInstance() const { return GetScriptingHandle().GetTarget(); }
    // An instance whose native pointer is still set (the script has not
    // destroyed the object).
    bool IsInstanceAlive() const;
    bool DidStart() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool value) { m_UseGUILayout = value; }

    // The script's class name (the class's when the script is not in
    // memory); the script is never loaded for it.
    String GetScriptClassName() const;
    String GetScriptFullClassName() const;
    // The System.Type objects of the components the script class requires.
    ScriptingArrayPtr GetRequiredComponents() const { return GetRequiredComponents(GetClass()); }
    static ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass);

    // Calls of the script.
    void CallMethod(int slot);
    bool CallMethodInactive(const ScriptingMethod& method);
    bool CallMethodInactive(int slot);
    void CallAwake();
    void CallStart();
    // Runs the hook after CheckConsistency, then Reset, then (when asked) the
    // created-or-loaded operation with mode 4.
    void ResetAndAwake(bool awake);
    bool CallOnDisableIfScriptableObject();

    // The method of the name (instance methods, base classes searched).
    ScriptingMethod FindMethodByName(const char* name) const;
    // Calls the method with one optional argument, converted to its parameter.
    ScriptingObjectPtr InvokeMethodChecked(const ScriptingMethod& method, ScriptingObjectPtr argument,
                                           ScriptingExceptionPtr* exception);
    Coroutine* InvokeMethodOrCoroutineChecked(const ScriptingMethod& method, ScriptingObjectPtr argument);
    Coroutine* TryCreateAndRunCoroutine(const ScriptingMethod& method, ScriptingObjectPtr result);
    // Starts the enumerator; the record when it is still running (null with
    // *started set when it finished in its first step).
    Coroutine* CreateCoroutine(ScriptingObjectPtr enumerator, const ScriptingMethod& method, bool* started = nullptr);
    Coroutine* StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineManaged(ScriptingObjectPtr enumerator);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineByRecord(Coroutine* coroutine);
    void StopAllCoroutines();
    Coroutine*& GetCoroutineList() { return m_Coroutines; }

    // The script's audio filter ("OnAudioFilterRead" run on the kit's mixer
    // thread), kept by the audio module and opaque here: made on first demand
    // while the script has the method, its game object is active and the
    // audio module is present; null otherwise.
    void* GetOrCreateAudioCustomFilter();
    void* GetAudioCustomFilter() const { return m_AudioCustomFilter; }
    // The audio module let go of the filter (it is going away).
    void ForgetAudioCustomFilter() { m_AudioCustomFilter = nullptr; }

    // The script's image filter ("OnRenderImage"): registered with the Camera
    // of its game object when the behaviour joins the update lists, removed
    // when it leaves them.
    void AddImageFilter();
    void RemoveImageFilter();
    // Runs OnRenderImage (source, destination) with the textures' wrappers;
    // Start first when it has not run.
    void RenderImageCallback(Object* source, Object* destination);

    // The GUI dispatch's side: OnGUI through the GUI module, the behaviour's
    // control ids and the displays its OnGUI targets.
    bool CallGUI(int32_t layoutFlag, int32_t skinMode, int32_t displayIndex) override;
    ControlIdList& GetGUIIdList() override { return m_GUIIdList; }
    int32_t GetGUIInstanceID() const override { return GetInstanceID(); }
    bool GetGUIUseLayout() const override { return m_UseGUILayout; }
    uint32_t GetGUIDisplayMask() const override { return m_GUIDisplayMask; }

    static void RegisterClass(TypeRegistry& registry);

private:
    // Stops the source that plays the filter and releases it (before the
    // script's class or instance goes).
    void ReleaseAudioCustomFilter();
    // The filter's DSP follows the behaviour's enabled state.
    void ApplyAudioCustomFilterBypass(bool bypass);
    void RebuildInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
    void ReleaseInstance();
    void ReportMissingScript();
    // The script when it is in memory, or null.
    MonoScript* FindScriptWithoutLoading() const;
    // Start first (once), then the update slot while the instance lives.
    void CallUpdateMethod(int slot);
    bool EditModeBlocked() const;
    template <class Matches> void StopMatchingCoroutines(Matches matches, bool all);

    PPtr<MonoScript> m_Script;
    String m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    bool m_HasMethods = false;
    Coroutine* m_Coroutines = nullptr;
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedUpdateNode{this};
    BehaviourListNode m_LateUpdateNode{this};
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
    void* m_AudioCustomFilter = nullptr;
    GUIBehaviourNode m_GUINode{this};
    ControlIdList m_GUIIdList;
    uint32_t m_GUIDisplayMask = 1;
};

// Whether scripts run as in play mode; always so in the player.
inline bool IsWorldPlaying()
{
    return true;
}
