/*
 * Creates the shared queue on the first call, initially empty.
 */
#include "toolkit/util/queuederrortexts.h"

ErrorTextQueue &errorTextQueue()
{
    static ErrorTextQueue queue;
    return queue;
}
