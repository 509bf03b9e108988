#pragma once

// At start-up: every online IMAP account checks that its folders still exist.
void checkImapFolders();
