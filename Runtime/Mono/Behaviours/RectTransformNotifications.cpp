// A rect transform created, loaded or deactivated tells the managed
// RectTransform, whose reapplyDrivenProperties event lets the scripts that
// drive its properties set them again.
#include "Runtime/Mono/Behaviours/RectTransformNotifications.h"

#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/Transform/RectTransform.h"

namespace
{
class ManagedRectTransformNotifications final : public RectTransformScriptInterface
{
public:
    void SendReapplyDrivenProperties(RectTransform& rect) override
    {
        const ScriptingMethod& method = GetCommonScriptingClasses().RectTransform_SendReapplyDrivenProperties;
        if (method.IsNull())
            return;
        ManagedCall call(method);
        call.AddObject(GetScriptingWrapper(&rect));
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
};

ManagedRectTransformNotifications s_Notifications;
} // namespace

void InstallRectTransformNotifications()
{
    RectTransformScriptSeam().Install(&s_Notifications);
}
