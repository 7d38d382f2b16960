/*
 * Holds the seam code kept out of the header: the runtime's section bounds, the missing-seam error
 * and the recording of installs.
 */
#include "Runtime/Foundation/Registry/Seam.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Registry/RegistrationJournal.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

SeamSection GetRuntimeSeamSection()
{
    return SeamSection{__start_sorvi_seams, __stop_sorvi_seams};
}

void ReportMissingSeam(const SeamBase& seam)
{
    ErrorString(
        FormatString("Required seam %s.%s has no implementation installed", seam.GetOwner(), seam.GetInterfaceName()));
}

void SeamBase::RecordInstallDuringRegistration(void* previous)
{
    // The undo stores directly, so it records nothing itself; it keeps this pointer, so the seam
    // must outlive it.
    if (IsRecordingRegistration())
        RecordRegistrationUndo([this, previous] { m_Installed.store(previous, std::memory_order_release); });
}
