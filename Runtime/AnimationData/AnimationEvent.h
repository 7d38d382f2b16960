#pragma once

#include <cstdint>

#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/PPtr.h"

class AnimationState;
struct AnimatorStateInfo;
struct AnimatorClipInfo;

// A timed call into the scripts of the object that plays a clip: the
// method name and the parameters the method may take one of. The three
// pointers are set only while the event is being delivered.
struct AnimationEvent
{
    float time = 0.0f;
    String functionName{kMemAnimation};
    String data{kMemAnimation};
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    AnimationState* stateSender = nullptr;
    AnimatorStateInfo* animatorStateInfo = nullptr;
    AnimatorClipInfo* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.TransferWithTypeString(objectReferenceParameter, "objectReferenceParameter", "PPtr<Object>");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
