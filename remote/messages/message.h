#pragma once
// What every generated message class needs: the base classes and the member types of the fields
// that are not in a header of their own (binary blocks and lists, memory streams).
#include "remote/messages/message_base.h"

#include "lib_base/memstream.h"
#include "lib_comm/binaryfields.h"
