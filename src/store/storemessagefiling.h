#pragma once

class MessageFiling;
// The store's side of the message library's batch imports and drags: filing messages and
// articles, saving the groups, group ids; for the program to install in the messages' port.
MessageFiling &storeForMessageFiles();
