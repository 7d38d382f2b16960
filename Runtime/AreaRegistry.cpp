// The registry list: each area's registration function, called level by
// level in the areas' order (SORVI_AREAS in the top CMakeLists.txt, from
// which SorviAreaList.inc is written). This is the one place that orders how
// the areas install what they give each other.
#include "Runtime/Foundation/Registry/AreaRegistry.h"

#define SORVI_AREA(Name) void Register##Name##Area(RegistrationLevel level);
#include "SorviAreaList.inc"
#undef SORVI_AREA

void RegisterAreasAtLevel(RegistrationLevel level)
{
#define SORVI_AREA(Name) Register##Name##Area(level);
#include "SorviAreaList.inc"
#undef SORVI_AREA
}
