#pragma once
// The binary member types of message fields: tBinBlock (one block) and tBinaryList (a list of
// binary buffers that owns them, from the base library).
#include "lib_base/binarybuffer.h"
#include "lib_comm/binblock.h"
