/*
 * Defines the UserListSeam() accessor through which animation code reaches user lists.
 */
#include "Runtime/Animation/UserListSeam.h"

SORVI_DEFINE_SEAM(UserListSeam, UserListInterface, NullUserListInterface, Animation, kRequired)
