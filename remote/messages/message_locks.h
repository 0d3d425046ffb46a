#pragma once
// The locks that the message base classes share (internal to this folder).
#include <mutex>

namespace messagelocks {
// Batch chains and the messages' batch pointers, across all batches. Recursive: a batch's
// destructor may see a chained message removed on its own thread.
std::recursive_mutex& batches();
// The binding between hooks and their pending sent messages.
std::mutex& pending();
} // namespace messagelocks
