#pragma once

class MessageGroups;
// The store's groups as a message reads its stored copy, its account, its kind and its
// cross-posts; for the program to install in the messages' port.
MessageGroups &storeForMessages();
