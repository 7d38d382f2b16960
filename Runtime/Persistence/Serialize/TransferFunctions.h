#pragma once

// Every transfer kind, for the source files that implement object transfers
// (SORVI_IMPLEMENT_OBJECT_SERIALIZE).
#include "Runtime/Persistence/Serialize/BinaryReadTransfer.h"
#include "Runtime/Persistence/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Persistence/Serialize/RemapTransfer.h"
#include "Runtime/Persistence/Serialize/TransferProtocol.h"
#include "Runtime/Persistence/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Persistence/Serialize/TypeTreeReadTransfer.h"
