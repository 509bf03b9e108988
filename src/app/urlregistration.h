#pragma once

class ShellHooks;

// The URL part of the shell record: the saved URLs load at start-up and are written every
// fifth tick and at quit, and command lines and links reach the URL launcher.
void registerURLShellHooks(ShellHooks &hooks);

class MessageArchive;
// A Message-ID's page in the web archive, for the program to install in the accounts' port.
MessageArchive &googleArchiveForAccounts();
