/*
 * Defines the seam through which loading reaches scripting, with its null implementation.
 */
#include "Runtime/Persistence/Serialize/LoadingScriptInterface.h"

SORVI_DEFINE_SEAM(LoadingScriptSeam, LoadingScriptInterface, NullLoadingScriptInterface, Persistence, kRequired)
