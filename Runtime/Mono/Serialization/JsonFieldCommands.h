#pragma once

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Mono/Serialization/ManagedFieldTransfer.h"

class JsonReadTransfer;
class JsonWriteTransfer;

// Managed objects to and from JSON through the field command lists.
void TransferManagedFieldsJSONWrite(JsonWriteTransfer& writer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                    MonoScriptCache* cache);
void TransferManagedFieldsJSONRead(JsonReadTransfer& reader, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                   MonoScriptCache* cache);
// Extension functions adding the two JSON kinds to a class's command set.
void AddJsonWriteCommandSet(ScriptingClassPtr klass, ScriptCommandSet& set, bool& depthWarningGiven);
void AddJsonReadCommandSet(ScriptingClassPtr klass, ScriptCommandSet& set, bool& depthWarningGiven);
const FieldCommandKind& GetJsonFieldCommandKind(uint16_t kind);

// A null object writes nothing.
void ObjectToJson(ScriptingObjectPtr object, String& output, bool prettyPrint, uint32_t transferFlags);
// A new constructed object of the class read from the text, or null with the
// error text set.
ScriptingObjectPtr JsonToNewObject(const char* text, ScriptingClassPtr klass, String& errorText,
                                   uint32_t transferFlags);
// True when the text was read into the object; on failure it is untouched.
bool JsonOverwriteObject(const char* text, ScriptingObjectPtr object, String& errorText, uint32_t transferFlags);

// The JSON module: its script bindings, and the two extensions from
// initialisation to cleanup.
void RegisterJsonSerializationModule();
void RegisterJsonUtilityBindings();
