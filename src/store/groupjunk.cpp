#include "store/group.h"

#include "message/message.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/storehooks.h"

int Group::junkProbability(int number)
{
    if (number == 0)
        return 0;
    Message message(messageData(number), this, number);
    if (message.rawData().isEmpty())
        return 0;
    const StoreHooks &hooks = storeHooks();
    if (!hooks.junkProbability)
        return 0;
    // A message the classifier learned from would score against its own tokens; it is taken
    // out for the score and learned again after.
    const bool learned = indexIsLearned(this, number);
    const bool junk = this == junkGroup;
    if (learned && hooks.junkUnlearn)
        hooks.junkUnlearn(message, junk);
    const int probability = hooks.junkProbability(message);
    if (learned && hooks.junkLearn)
        hooks.junkLearn(message, junk);
    return probability;
}
