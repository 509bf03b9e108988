#include "store/group.h"

#include "message/message.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/storeports.h"

int Group::junkProbability(int number)
{
    if (number == 0)
        return 0;
    Message message(messageData(number), this, number);
    if (message.rawData().isEmpty())
        return 0;
    JunkLearning &filter = *junkLearning();
    // A message the classifier learned from would score against its own tokens; it is taken
    // out for the score and learned again after.
    const bool learned = indexIsLearned(this, number);
    const bool junk = this == groupStore().junk();
    if (learned)
        filter.unlearn(message, junk);
    const int probability = filter.probability(message);
    if (learned)
        filter.learn(message, junk);
    return probability;
}
