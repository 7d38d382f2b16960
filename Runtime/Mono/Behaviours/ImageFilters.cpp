/*
 * Defines the seam through which script image filters reach their cameras.
 */
#include "Runtime/Mono/Behaviours/ImageFilters.h"

SORVI_DEFINE_SEAM(ImageFilterSeam, ImageFilterInterface, NullImageFilterInterface, Mono, OptionalUntil(Rendering))
