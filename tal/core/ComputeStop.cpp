// The program-wide compute-stop flag; one thread reads and writes it, so it needs no lock.
#include "tal/core/ComputeStop.h"

namespace tal {

namespace {
int stopFlag = 0;
}

void setComputeStop(int flag) {
    stopFlag = flag;
}
int computeStopFlag() {
    return stopFlag;
}

} // namespace tal
