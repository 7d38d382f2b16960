#pragma once

// Every transfer kind, for the source files that implement object transfers
// (SORVI_IMPLEMENT_OBJECT_SERIALIZE).
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/RemapTransfer.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
