/*
 * Lets IMGUI tests run GUI code as lambdas, in a started module and with hand-made events. A
 * GUIModuleScope has to exist before a FakeGUIBehaviour, whose constructor registers through the
 * module's interface. CallGUI then hands the module a lambda that records the event type, runs
 * onGUI and returns a non-null pointer to stand for a thrown exception. The scope's exception seam
 * counts such calls.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Foundation/ModuleSlots/IMGUIInterface.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIDispatcher.h"
#include "Runtime/IMGUI/GUIState.h"

// A behaviour of native code: its OnGUI is a function, run through the
// module's GUI call like a script's.
class FakeGUIBehaviour final : public GUIBehaviour
{
public:
    explicit FakeGUIBehaviour(std::function<void(GUIContext&)> gui = nullptr) : onGUI(std::move(gui))
    {
        GetIMGUIInterface()->RegisterBehaviour(node);
    }
    // The registered node is a member, so it must leave the module's list before its memory goes.
    ~FakeGUIBehaviour() { node.RemoveFromList(); }

    bool CallGUI(int32_t layoutFlag, int32_t skinMode, int32_t displayIndex) override
    {
        return RunGUICall(displayIndex, ids, layoutFlag, skinMode, 0,
                          [&]() -> ScriptingObjectPtr
                          {
                              GUIContext& context = *GetGUIContext(displayIndex);
                              // Set before onGUI runs, so the function sees this depth and may
                              // change it.
                              context.depth = depth;
                              // Recorded before onGUI, which may consume the event and so change
                              // its type.
                              seenTypes.push_back(context.event->type);
                              if (onGUI)
                                  onGUI(context);
                              // Only being non-null matters here: the counting seam below ignores
                              // the pointer, so this object's address will do.
                              return throws ? reinterpret_cast<ScriptingObjectPtr>(this) : nullptr;
                          });
    }
    ControlIdList& GetGUIIdList() override { return ids; }
    int32_t GetGUIInstanceID() const override { return 0; }
    bool GetGUIUseLayout() const override { return useLayout; }
    uint32_t GetGUIDisplayMask() const override { return mask; }

    std::function<void(GUIContext&)> onGUI;
    int32_t depth = 1;
    uint32_t mask = 1;
    bool useLayout = true;
    bool throws = false;
    std::vector<int32_t> seenTypes;
    GUIBehaviourNode node{this};
    ControlIdList ids;
};

// The module started for the test (and cleaned up after it when the test
// started it), the event queue emptied, thrown GUI calls counted.
class GUIModuleScope
{
public:
    GUIModuleScope()
    {
        // Only the scope that started the module cleans it up; one that was already running stays
        // up.
        m_Started = GetIMGUIInterface() == nullptr;
        if (m_Started)
            IMGUIModuleInitialize();
        GetGUIEventManager().Clear();
        s_Exceptions = 0;
    }
    ~GUIModuleScope()
    {
        GetGUIEventManager().Clear();
        if (m_Started)
            IMGUIModuleCleanup();
    }
    static int Exceptions() { return s_Exceptions; }

private:
    // Counts the GUI calls that threw, reporting none.
    class CountingExceptionEnd final : public GUIExceptionEndInterface
    {
    public:
        bool EndGUIFromException(ScriptingObjectPtr, int32_t) override
        {
            ++s_Exceptions;
            return false;
        }
    };
    // Static so that Exceptions() needs no instance; each new scope sets it back to zero.
    static inline int s_Exceptions = 0;
    bool m_Started = false;
    CountingExceptionEnd m_CountingEnd;
    // Members are built before the constructor body and destroyed after the destructor body, so
    // the seam is in place during module start and cleanup. It follows m_CountingEnd because it
    // points to it.
    ScopedSeamInstall<GUIExceptionEndInterface> m_EndInstall{GUIExceptionEndSeam(), &m_CountingEnd};
};

// An event record of the display.
inline InputEventRecord MakeGUIEvent(int32_t type, float x = 0.0f, float y = 0.0f, int32_t display = 0)
{
    InputEventRecord event;
    // Comes first so that nothing it sets replaces the type and position given below.
    event.Init(display);
    event.type = type;
    event.position[0] = x;
    event.position[1] = y;
    return event;
}

inline InputEventRecord MakeKeyEvent(uint16_t character, int32_t modifiers = 0)
{
    InputEventRecord event = MakeGUIEvent(4);
    event.character = character;
    event.modifiers = modifiers;
    return event;
}
