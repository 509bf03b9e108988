#pragma once

class Lifecycle;

// The saved URLs load at start-up and are written every fifth tick and at quit.
void registerURLLifecycle(Lifecycle &hooks);

class MessageArchive;
// A Message-ID's page in the web archive, for the program to install in the accounts' port.
MessageArchive &googleArchiveForAccounts();
