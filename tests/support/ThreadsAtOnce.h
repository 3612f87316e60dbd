// Several host threads let loose on the plug-in at the same moment.
#pragma once

#include <functional>

namespace support {

// Starts count threads, holds them until all are running, releases them at
// once and waits for all; work gets the thread's number from 0.
void RunOnThreadsAtOnce(int count, const std::function<void(int)>& work);

}  // namespace support
