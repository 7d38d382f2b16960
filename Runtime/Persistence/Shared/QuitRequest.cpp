/*
 * Defines the quit-request seam as required, with its null implementation.
 */
#include "Runtime/Persistence/Shared/QuitRequest.h"

SORVI_DEFINE_SEAM(QuitRequestSeam, QuitRequestInterface, NullQuitRequestInterface, Persistence, kRequired)
