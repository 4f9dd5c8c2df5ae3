// The program-wide compute-stop flag that compute loops test between their steps.
#pragma once

// Any value other than 0 means "stop". The compute of a run stores 0 at its start.

namespace tal {
void setComputeStop(int flag);
int computeStopFlag();

} // namespace tal
