#include "Runtime/Foundation/Registry/Seam.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

int CheckRequiredSeams()
{
    int missing = 0;
    ForEachSeam(
        [&missing](const SeamBase& seam)
        {
            if (!seam.IsRequired() || seam.IsInstalled())
                return;
            ++missing;
            ErrorString(FormatString("Required seam %s.%s has no implementation installed", seam.GetOwner(),
                                     seam.GetInterfaceName()));
        });
    return missing;
}
