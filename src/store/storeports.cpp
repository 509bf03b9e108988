#include "store/storeports.h"

// Each port is made as the store's library loads, so the program's start-up check finds it.
namespace {
Port<StoreIdentities> storeIdentitiesPort("StoreIdentities");
Port<MessageFiltering> messageFilteringPort("MessageFiltering");
Port<MailingListFolders> mailingListFoldersPort("MailingListFolders");
Port<JunkLearning> junkLearningPort("JunkLearning");
Port<ListRows> listRowsPort("ListRows");
} // namespace

Port<StoreIdentities> &storeIdentities() { return storeIdentitiesPort; }
Port<MessageFiltering> &messageFiltering() { return messageFilteringPort; }
Port<MailingListFolders> &mailingListFolders() { return mailingListFoldersPort; }
Port<JunkLearning> &junkLearning() { return junkLearningPort; }
Port<ListRows> &listRows() { return listRowsPort; }
