#pragma once

#include <vector>

#include "Runtime/Devices/PlatformInputSource.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Shell/Loop/InputEventRecord.h"

// Appends the typed UTF-8 text to the input string, leaving out control
// characters other than backspace, tab, line feed and carriage return.
void AppendTypedText(const char* utf8, String& inputString);

// The GUI records of one window event (a text event gives one per UTF-16
// unit); records that would be ignored are left out. Mouse events move the
// process-wide last mouse position.
void MakeInputEventRecords(const PlatformInputEvent& event, std::vector<InputEventRecord>& out);
// The records of MakeInputEventRecords queued on the GUI event queue.
void QueueGUIEventForEvent(const PlatformInputEvent& event);
// Forgets the last mouse position (tests).
void ResetLastGUIMousePosition();
