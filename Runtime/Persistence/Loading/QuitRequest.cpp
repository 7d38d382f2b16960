/*
 * Defines QuitRequestSeam for QuitRequestInterface, with NullQuitRequestInterface as its null
 * type.
 */
#include "Runtime/Persistence/Loading/QuitRequest.h"

SORVI_DEFINE_SEAM(QuitRequestSeam, QuitRequestInterface, NullQuitRequestInterface, Persistence, kRequired)
