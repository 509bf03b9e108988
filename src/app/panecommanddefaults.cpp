// What the panes do for the main window's commands when no subclass does it: the empty
// frames hold nothing to act on.
#include "app/panes.h"

// These bodies must exist although they do nothing: the functions are virtual but not pure, which
// lets createGroupList make a plain GroupList when no factory is registered.
void GroupList::editProperties() {}
void GroupList::showIMAPFolders() {}
void GroupList::toggleListMode() {}
void GroupList::markSelectedRead() {}
void GroupList::selectAll(bool) {}

// A subclass inherits the empty body of each command it does not override, so a forgotten override
// or a mismatched signature shows up as a command that silently does nothing, unless the override
// keyword catches it.
void GroupViewer::copy() {}
void GroupViewer::paste() {}
void GroupViewer::selectAll(bool) {}
void GroupViewer::deleteMessages(bool, bool) {}
void GroupViewer::expunge() {}
void GroupViewer::toggleGroupMode() {}
void GroupViewer::setGrouping(int) {}
void GroupViewer::toggleExpandThreads() {}
void GroupViewer::setThreaded(bool) {}
void GroupViewer::selectColumns() {}
void GroupViewer::saveColumnSettings() {}
void GroupViewer::resetColumnSettings() {}
void GroupViewer::refresh() {}
// Neither the target nor the move flag is looked at; false tells the caller that no message was
// copied or moved.
bool GroupViewer::copyMessagesTo(Group *, bool) { return false; }
void GroupViewer::composeFromSelected(int) {}
void GroupViewer::forwardAsAttachment() {}
void GroupViewer::respondWithTemplate(const QString &) {}
void GroupViewer::bounce() {}
// The result of the mark family is success, not the new state: markRead(false) gives false here
// because nothing was marked, just as markRead(true) does.
bool GroupViewer::markRead(bool) { return false; }
bool GroupViewer::markFlagged(bool) { return false; }
bool GroupViewer::markReplied(bool) { return false; }
bool GroupViewer::markLocked(bool) { return false; }
bool GroupViewer::markJunk(bool) { return false; }
bool GroupViewer::lockUnread() { return false; }
bool GroupViewer::resetColour() { return false; }
void GroupViewer::toggleMarkRead() {}
void GroupViewer::toggleMarkFlag() {}
void GroupViewer::markAllRead() {}
void GroupViewer::uuDecode() {}
void GroupViewer::yDecode() {}
void GroupViewer::fetchBody() {}
void GroupViewer::deriveFilter() {}
void GroupViewer::deriveList() {}
void GroupViewer::deriveContact() {}
void GroupViewer::deriveSender() {}
void GroupViewer::killSender() {}
void GroupViewer::killSubject() {}
void GroupViewer::killDescendants() {}
void GroupViewer::correctJunk() {}
void GroupViewer::learnJunk(bool) {}
void GroupViewer::showJunkScore() {}
// None matches group(), which gives null in the plain list; the account is ignored.
GroupType GroupViewer::setSendAccount(Account *) { return GroupType::None; }
// The caller's message is left untouched, so the result has to be checked before the message is
// used.
bool GroupViewer::selectedMessage(Message &) const { return false; }

// False reports that nothing was saved, in line with hasMessage, which is false for the plain
// viewer.
bool MsgViewer::save() { return false; }
void MsgViewer::print() {}
void MsgViewer::printPreview() {}
void MsgViewer::cut() {}
void MsgViewer::copy() {}
void MsgViewer::paste() {}
void MsgViewer::selectAll(bool) {}
void MsgViewer::find(bool) {}
void MsgViewer::replace() {}
void MsgViewer::rewrapParagraph() {}
void MsgViewer::deleteMessage(bool, bool) {}
void MsgViewer::launchURL() {}
void MsgViewer::viewSource(bool) {}
void MsgViewer::viewImages() {}
void MsgViewer::previousMessage() {}
void MsgViewer::nextMessage(bool) {}
void MsgViewer::previousThread() {}
void MsgViewer::nextThread(bool) {}
void MsgViewer::copyMessage(Group *, bool) {}
void MsgViewer::respond(int) {}
void MsgViewer::respondWithTemplate(const QString &) {}
void MsgViewer::bounce() {}
void MsgViewer::cancelMessage() {}
void MsgViewer::supersedeMessage() {}
// Unlike the list's mark functions these setters return nothing, so a caller cannot learn from the
// call whether a message was changed.
void MsgViewer::setRead(bool) {}
void MsgViewer::toggleRead() {}
void MsgViewer::setFlagged(bool) {}
void MsgViewer::toggleFlagged() {}
void MsgViewer::setReplied(bool) {}
void MsgViewer::setLocked(bool) {}
void MsgViewer::setJunk(bool) {}
void MsgViewer::rot13() {}
void MsgViewer::editMessage() {}
void MsgViewer::fetchBody() {}
void MsgViewer::verifySignature() {}
void MsgViewer::deriveFilter() {}
void MsgViewer::deriveList() {}
void MsgViewer::deriveContact() {}
void MsgViewer::deriveSender() {}
void MsgViewer::killSender() {}
void MsgViewer::killSubject() {}
void MsgViewer::killDescendants() {}
void MsgViewer::correctJunk() {}
void MsgViewer::trainJunk(bool) {}
void MsgViewer::showJunkProbability() {}
