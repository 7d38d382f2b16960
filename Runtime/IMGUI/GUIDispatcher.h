#pragma once

#include <cstdint>
#include <functional>

#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/ModuleSlots/IMGUIInterface.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Shell/Loop/InputEventRecord.h"

// Turns the queued input events into OnGUI calls once a frame and repaints
// each display after its cameras.

// The GUI module's start and clean-up: the interface, the dispatcher and the
// 8 contexts.
void IMGUIModuleInitialize();
void IMGUIModuleCleanup();
// The frame's event processing and repaint, from the area's registration;
// both do nothing while the module has not started.
void InstallIMGUIPlayerLoop();

// The event phase: every queued event of the frame, front to back.
void ProcessGUIEvents();
// The repaint of one display, back to front.
void RepaintDisplay(int32_t displayIndex);
// One dispatch; the event's final type (12 when used) is written back.
void DoGUIEvent(InputEventRecord& event, bool frontToBack);

// The GUI call of one script: begins the clip stack, resets the context,
// runs the body (which answers the exception it caught, or null) between
// BeginGUI and EndGUI; true when the event ended as used.
using GUICallBody = std::function<ScriptingObjectPtr()>;
bool RunGUICall(int32_t displayIndex, ControlIdList& idList, int32_t layoutFlag, int32_t skinMode, int32_t instanceID,
                const GUICallBody& body);

// How a GUI call that threw ends: true when the exception was the GUI
// library's exit signal; otherwise the exception has been reported. The
// default goes through the managed EndGUIFromException and the scripting
// log; tests install their own through the seam.
class GUIExceptionEndInterface
{
public:
    virtual bool EndGUIFromException(ScriptingObjectPtr exception, int32_t instanceID) = 0;

protected:
    ~GUIExceptionEndInterface() = default;
};

class ManagedGUIExceptionEnd final : public GUIExceptionEndInterface
{
public:
    bool EndGUIFromException(ScriptingObjectPtr exception, int32_t instanceID) override;
};

Seam<GUIExceptionEndInterface>& GUIExceptionEndSeam();

// Containers of GUI code outside scripts and windows.
void BeginGUIContainer(int32_t key);
void EndGUIContainer();

// Behaviours registered for dispatch, and the per-display facts the
// bindings read.
void RegisterGUIBehaviour(GUIBehaviourNode& node);
bool GetGUIUsedLastEvent();
void SetDidGUIWindowsEatLastEvent(bool value);
float GetGUILastInputTime(int32_t displayIndex);
// The text cursor's blinks per second: 1000 over the system caret blink
// time (530 ms here).
float GetGUICursorFlashSpeed();
