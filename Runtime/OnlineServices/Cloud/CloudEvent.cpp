/*
 * Turns events into compact JSON text. WriteEnvelope writes the type, then calls the event's
 * virtual Transfer, where an ErrorEvent lets the base write "ts" before adding its own members.
 * BuildDeleteFailedEvent fills such an event from a session and sends it down the same path.
 */
#include "Runtime/OnlineServices/Cloud/CloudEvent.h"

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Json/JsonWriteTransfer.h"
#include "Runtime/OnlineServices/Cloud/SessionData.h"

void CloudEvent::Transfer(JsonWriteTransfer& transfer)
{
    transfer.Transfer(m_Ts, "ts");
}

ErrorEvent::ErrorEvent() : CloudEvent("error", 1)
{
    // BuildDeleteFailedEvent assigns entries 0 and 1 by index, so both must exist beforehand.
    params.files.Resize(2);
}

void ErrorEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudEvent::Transfer(transfer);
    String name("delete_failed");
    transfer.Transfer(name, "name");
    transfer.Transfer(params, "custom_params");
}

void WriteEnvelope(CloudEvent& event, String& text, uint32_t version, const char* prefix)
{
    JsonWriteTransfer transfer(0);
    JsonValue& root = *transfer.GetCurrentNode();
    if (version != 0)
    {
        String type = prefix != nullptr ? FormatString("%s.%s.v%u", prefix, event.GetName().CStr(), version)
                                        : FormatString("%s.v%u", event.GetName().CStr(), version);
        transfer.Transfer(type, "type");
        JsonValue message(rapidjson::kObjectType);
        // While message is the current node, the event's members land in it and not beside "type";
        // root must be current again before "msg" is attached.
        transfer.SetCurrentNode(&message);
        event.Transfer(transfer);
        transfer.SetCurrentNode(&root);
        transfer.AddToParent(root, "msg", message);
    }
    else
    {
        String type = event.GetName();
        transfer.Transfer(type, "type");
        event.Transfer(transfer);
    }
    JsonDocumentToText(transfer, text, false);
}

String BuildDeleteFailedEvent(const SessionData& session)
{
    ErrorEvent event;
    event.params.path = session.GetArchiveFolder();
    event.params.folder = session.GetFolderName();
    const SessionData::DeleteDiagnostics& diagnostics = session.GetDeleteDiagnostics();
    event.params.files[0] = {String("e"), diagnostics.eventsResult, diagnostics.eventsLocked};
    event.params.files[1] = {String("s"), diagnostics.headerResult, diagnostics.headerLocked};
    String text;
    // Version 0 keeps the members beside the type:
    // {"type":"error","ts":...,"name":"delete_failed","custom_params":{...}}.
    WriteEnvelope(event, text, 0, nullptr);
    return text;
}
