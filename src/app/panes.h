#pragma once

#include <QFrame>
#include <QList>
#include <functional>

#include "store/grouptypes.h"
#include "store/listdisplaymode.h"

class Account;
class Group;
class MainWindow;
class Message;
class MsgViewer;
class Overview;
class GroupViewer;

// The three panes of a main window as the window and the new-mail notifier see them. The
// folder and message-list windows and the message viewer derive their widgets from these
// classes and register a factory; until a factory is registered each pane is an empty
// sunken frame that shows no group, holds no message and has nothing selected.

// The folder tree.
class GroupList : public QFrame
{
    Q_OBJECT

public:
    GroupList(QWidget *parent, MainWindow *owner);

    // Selected rows of the given kinds; all false counts every selected row.
    virtual int selectedCount(bool groups, bool accounts, bool roots) const;
    // The group of the first selected row, or null.
    virtual Group *selectedGroup(bool expand) const;
    virtual void selectedGroups(QList<Group *> &groups) const;
    // The message list the tree feeds when a group is chosen in it.
    virtual void setCurrentList(GroupViewer *list);
    virtual GroupViewer *currentList() const;
    // Stores the widths of the tree's columns in the settings.
    virtual void saveColumnWidths();

    // --- File and Tools commands of the main window ---
    // Writes the selected groups into one batch file, asking for the file and the form.
    virtual void exportSelected();
    // Rebuilds each selected group from its bin files; an IMAP group is only marked for the
    // housekeeping repair, which fetches it again. Undelete brings deleted messages back.
    virtual void repairSelected(bool undelete);
    // Asks for the name and place of a new folder, starting at the selected row.
    virtual void createFolder();
    // Renames, or deletes after asking, the selected folders.
    virtual void renameSelected();
    virtual void deleteSelected();
    // The properties of the selection; the folder subscriptions of the selected row's online
    // IMAP account; all groups or only those with unread messages.
    virtual void editProperties();
    virtual void showIMAPFolders();
    virtual void toggleListMode();
    // Marks every message of each selected group read, after asking.
    virtual void markSelectedRead();
    // Selects (or clears) every row.
    virtual void selectAll(bool select);
    // --- end of file and Tools commands ---

    // --- What the window's action state reads ---
    // Whether the keyboard focus lies in the pane or a widget inside it.
    virtual bool hasFocusInside() const;

protected:
    MainWindow *window = nullptr;

private:
    GroupViewer *fedList = nullptr;
};

// One message list: a page of a window's group tabs, a search result list or the list of the
// new-mail pop-up.
class GroupViewer : public QFrame
{
    Q_OBJECT

public:
    GroupViewer(QWidget *parent, bool searchResults, bool inTab, MainWindow *window,
                bool newMailList, bool history);

    // The group shown, null for an empty list.
    virtual Group *group() const;
    // Shows the group in the display mode; forced, the mode is taken as asked. False when
    // nothing changed.
    virtual bool setGroup(Group *group, ListDisplayMode displayMode, bool force);
    virtual int selectedCount() const;
    // Puts the list's counts into the window's resting status text.
    virtual void updateStatus(Group *group);
    // A row of the new-mail list; a standalone summary becomes the list's.
    virtual void addMessage(Overview *summary);
    virtual void clear();

    // --- File and Tools commands of the main window ---
    // Writes the selected messages to a message file or a batch file. The list's selection is
    // not part of this interface, so the list without a subclass exports nothing.
    virtual void exportMessages();
    // --- end of file and Tools commands ---

    // --- Edit and View commands of the main window ---
    virtual void copy();
    virtual void paste();
    virtual void selectAll(bool select);
    virtual void deleteMessages(bool del, bool useWasteBasket);
    virtual void expunge();
    virtual void toggleGroupMode();
    virtual void setGrouping(int grouping);
    virtual void toggleExpandThreads();
    virtual void setThreaded(bool on);
    virtual void selectColumns();
    virtual void saveColumnSettings();
    virtual void resetColumnSettings();
    virtual void refresh();
    virtual bool copyMessagesTo(Group *target, bool move);

    // --- Message commands on the selected messages ---
    // One compose window per selected message in the mode.
    virtual void composeFromSelected(int mode);
    // One selected message in the forward-as-attachment mode, several attached to one mail.
    virtual void forwardAsAttachment();
    virtual void respondWithTemplate(const QString &templateName);
    virtual void bounce();
    // The mark family stops at the first message the store refuses (false then).
    virtual bool markRead(bool value);
    virtual bool markFlagged(bool value);
    virtual bool markReplied(bool value);
    virtual bool markLocked(bool value);
    virtual bool markJunk(bool value);
    virtual bool lockUnread();
    virtual bool resetColour();
    virtual void toggleMarkRead();
    virtual void toggleMarkFlag();
    virtual void markAllRead();
    virtual void uuDecode();
    virtual void yDecode();
    virtual void fetchBody();
    virtual void deriveFilter();
    virtual void deriveList();
    virtual void deriveContact();
    virtual void deriveSender();
    virtual void killSender();
    virtual void killSubject();
    virtual void killDescendants();
    virtual void correctJunk();
    virtual void learnJunk(bool learn);
    virtual void showJunkScore();
    // Acts in the outbox only; the shown group's raw type in every case (None without one).
    virtual GroupType setSendAccount(Account *account);
    // The one selected message, read and parsed; false unless exactly one row is selected.
    virtual bool selectedMessage(Message &out) const;
    // --- end of message commands ---

    // --- What the window's action state reads ---
    virtual bool hasFocusInside() const;
    // Whether the selected messages can go to the clipboard, and the clipboard into the list.
    virtual bool canCopy() const;
    virtual bool canPaste() const;

    // A locked page is never reused for another group and cannot be closed.
    bool isLocked() const { return locked; }
    void setLocked(bool on) { locked = on; }
    // The window's message pane, which shows the message selected in this list.
    MsgViewer *messagePane() const { return pane; }
    void setMessagePane(MsgViewer *viewer) { pane = viewer; }
    bool isInTab() const { return inTab; }
    bool isNewMailList() const { return newMailList; }

protected:
    MainWindow *window = nullptr;

private:
    MsgViewer *pane = nullptr;
    bool locked = false;
    bool inTab = false;
    bool newMailList = false;
};

// The message pane, embedded in a Main window or alone in a message window.
class MsgViewer : public QFrame
{
    Q_OBJECT

public:
    MsgViewer(QWidget *parent, bool embedded, MainWindow *owner);

    // Whether a message is shown (its raw text is not empty).
    virtual bool hasMessage() const;
    virtual Group *group() const;
    virtual int messageNumber() const;
    // A stored message; follow is the list whose order the Go commands use.
    virtual bool openMessage(Group *group, int number, bool reload, GroupViewer *follow,
                             bool keepOrigin, bool setCurrent, bool userAction);
    // A message that belongs to no group (a message file).
    virtual void showMessage(const Message &message);

    // --- What the window's action state reads ---
    virtual bool hasFocusInside() const;
    virtual bool canCut() const;
    virtual bool canCopy() const;
    virtual bool canPaste() const;
    // The message shown is one of the store's (not a message file).
    virtual bool hasStoredMessage() const;
    virtual bool isEditing() const;
    // Whether the Go commands have a list to move along, and threads in it.
    virtual bool canNavigateMessages() const;
    virtual bool canNavigateThreads() const;
    // The shown message: news rather than mail; PGP-signed, as found while it was parsed.
    virtual bool messageIsNews() const;
    virtual bool messageIsSigned() const;

    // --- Commands of the main window on the shown message ---
    virtual bool save();
    virtual void print();
    virtual void printPreview();
    virtual void cut();
    virtual void copy();
    virtual void paste();
    virtual void selectAll(bool select);
    virtual void find(bool again);
    virtual void replace();
    virtual void rewrapParagraph();
    virtual void deleteMessage(bool del, bool useWasteBasket);
    virtual void launchURL();
    // Force false toggles the raw source view.
    virtual void viewSource(bool force);
    virtual void viewImages();
    virtual void previousMessage();
    virtual void nextMessage(bool unreadOnly);
    virtual void previousThread();
    virtual void nextThread(bool skip);
    virtual void copyMessage(Group *target, bool move);
    // Responding, in a compose mode, quoting the selected text.
    virtual void respond(int mode);
    virtual void respondWithTemplate(const QString &name);
    virtual void bounce();
    virtual void cancelMessage();
    virtual void supersedeMessage();
    virtual void setRead(bool read);
    virtual void toggleRead();
    virtual void setFlagged(bool flagged);
    virtual void toggleFlagged();
    virtual void setReplied(bool replied);
    virtual void setLocked(bool locked);
    virtual void setJunk(bool junk);
    virtual void rot13();
    // Toggles editing of the stored message.
    virtual void editMessage();
    virtual void fetchBody();
    virtual void verifySignature();
    virtual void deriveFilter();
    virtual void deriveList();
    virtual void deriveContact();
    virtual void deriveSender();
    virtual void killSender();
    virtual void killSubject();
    virtual void killDescendants();
    virtual void correctJunk();
    virtual void trainJunk(bool learn);
    virtual void showJunkProbability();
    // --- end of commands on the shown message ---

    bool isEmbedded() const { return embedded; }

protected:
    MainWindow *window = nullptr;

private:
    bool embedded = false;
};

// Factories of the real panes. An empty function brings back the empty frame.
using GroupListFactory = std::function<GroupList *(QWidget *parent, MainWindow *owner)>;
using GroupViewerFactory =
    std::function<GroupViewer *(QWidget *parent, bool searchResults, bool inTab, MainWindow *window,
                                bool newMailList, bool history)>;
using MsgViewerFactory =
    std::function<MsgViewer *(QWidget *parent, bool embedded, MainWindow *owner)>;

void setGroupListFactory(GroupListFactory factory);
void setGroupViewerFactory(GroupViewerFactory factory);
void setMsgViewerFactory(MsgViewerFactory factory);
bool hasGroupListFactory();
bool hasGroupViewerFactory();
bool hasMsgViewerFactory();

GroupList *createGroupList(QWidget *parent, MainWindow *owner);
GroupViewer *createGroupViewer(QWidget *parent, bool searchResults, bool inTab,
                               MainWindow *window, bool newMailList, bool history);
MsgViewer *createMsgViewer(QWidget *parent, bool embedded, MainWindow *owner);
