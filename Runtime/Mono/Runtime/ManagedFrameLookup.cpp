// The call-stack printer's names of managed frames: the method, its full
// name, its image and (with debug information) its source line, for an
// address inside code the runtime compiled.
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Shell/Linux/CallStackPrinter.h"

namespace
{
class ManagedFrames final : public ManagedFrameLookupInterface
{
public:
    // The texts stay valid until the next look-up, which the printer copies
    // before it asks again.
    bool LookupManagedFrame(uintptr_t address, ManagedFrameInfo& frame) override
    {
        m_Info = ManagedAddressInfo();
        if (!DescribeManagedAddress(reinterpret_cast<void*>(address), m_Info))
            return false;
        frame.methodName = m_Info.methodName.CStr();
        frame.fullName = m_Info.fullMethodName.CStr();
        frame.assemblyDescription = m_Info.imageName.CStr();
        frame.sourceFile = m_Info.sourceFile.Empty() ? nullptr : m_Info.sourceFile.CStr();
        frame.line = m_Info.line;
        return true;
    }

private:
    ManagedAddressInfo m_Info;
};
ManagedFrames s_ManagedFrames;
} // namespace

void InstallManagedFrameLookup()
{
    ManagedFrameLookupSeam().Install(&s_ManagedFrames);
}
