#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

typedef struct _MonoMethod MonoMethod;

// What the immediate-mode GUI module shares with the script behaviours below
// it: the id list every behaviour owns, the behaviour side the GUI dispatch
// reads, and the module's interface (GetIMGUIInterface, null while the module
// is absent).

// One control id as the list remembers it.
struct ControlIdRecord
{
    int32_t hint = 0;
    int32_t id = 0;
    bool focusable = false;
    Rectf rect{-1.0f, -1.0f, -1.0f, -1.0f};
};

// The control ids of one script, window or container. Its records make ids
// stable from event to event; the rest is reset at the start of every GUI
// call.
struct ControlIdList
{
    int32_t tabState = 1; // 1 searching the focused control, 2 just found it, 3 done
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t previousFocusable = -1;
    int32_t nextFocusable = -1;
    bool foundKeyboardControl = false;
    std::vector<ControlIdRecord> records;
    int32_t cursor = 0;
};

class GUIBehaviour;

// The GUI list link of a behaviour.
class GUIBehaviourNode : public ListNode
{
public:
    explicit GUIBehaviourNode(GUIBehaviour* owner) : m_Owner(owner) {}
    GUIBehaviour* GetOwner() const { return m_Owner; }

private:
    GUIBehaviour* m_Owner;
};

// A behaviour with an OnGUI method, as the GUI dispatch sees it.
class GUIBehaviour
{
public:
    // Resolves the script's OnGUI and runs it through the interface's DoGUI;
    // true when the event ended as used.
    virtual bool CallGUI(int32_t layoutFlag, int32_t skinMode, int32_t displayIndex) = 0;
    virtual ControlIdList& GetGUIIdList() = 0;
    virtual int32_t GetGUIInstanceID() const = 0;
    virtual bool GetGUIUseLayout() const = 0;
    // The displays the behaviour draws on and receives events of (bit i for display i).
    virtual uint32_t GetGUIDisplayMask() const = 0;

protected:
    ~GUIBehaviour() = default;
};

// The operations of the GUI module, in slot order.
class IMGUIInterface
{
public:
    virtual ~IMGUIInterface() = default;
    // The GUI call of one script: runs the method on the object of the
    // instance id; true when the event ended as used.
    virtual bool DoGUI(int32_t displayIndex, ControlIdList& idList, int32_t layoutFlag, int32_t skinMode,
                       MonoMethod* method, int32_t instanceID) = 0;
    // Appends the node to the dispatch list (unlinking it first).
    virtual void RegisterBehaviour(GUIBehaviourNode& node) = 0;
    // The managed GUIStyle class, or null.
    virtual ScriptingClassPtr GetGUIStyleClass() = 0;
    virtual void ClearDeveloperConsole() = 0;
    virtual void SetDeveloperConsoleVisible(bool visible) = 0;
    virtual bool IsDeveloperConsoleVisible() = 0;
    // The display mask of the class's OnGUI.
    virtual int32_t GetTargetDisplays(ScriptingClassPtr scriptClass) = 0;
};
