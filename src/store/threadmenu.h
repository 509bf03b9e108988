#pragma once

#include <QMenu>
#include <QPointer>
#include <QStringList>

#include <functional>

class Group;

// Item ids of the thread menu that are not entries.
namespace ThreadMenuId {
enum : int {
    ShowParentDisabled = 0x7fffff01,
    Ancestors = 0x7fffff02,
    Siblings = 0x7fffff03,
    Replies = 0x7fffff04,
};
}

// The popup of a displayed message's thread: its parent, ancestors, siblings and replies.
// Each selectable item's id (QAction::data) is its 1-based place in entries(): a number of
// a message in the same group, or the Message-ID of one stored elsewhere or not at all.
class GroupThreadMenu : public QMenu
{
    Q_OBJECT

public:
    // references: the message's referenced Message-IDs in header order.
    GroupThreadMenu(Group *group, int number, const QStringList &references,
                    QWidget *parent = nullptr);
    ~GroupThreadMenu() override;

    // Shows the menu; true with the chosen message. A Message-ID stored nowhere is asked of
    // the news servers and gives false.
    bool exec(const QPoint &point, Group *&group, int &number);
    // What choosing the item with that id gives, as exec does it.
    bool choose(int id, Group *&group, int &number);

    const QStringList &entries() const { return entryTexts; }

private:
    QAction *addEntry(QMenu *menu, const QString &entry, const QString &label);

    QPointer<Group> group;
    QStringList entryTexts;
};

// Whether a thread menu of the message would offer anything.
bool hasThreadRelatives(Group *group, int number, const QStringList &references);

// Asks the news accounts for an article by Message-ID; installed by the accounts, unset
// while there are none.
using MessageFetchRequest = std::function<void(const QString &messageId, QWidget *parent)>;
void setMessageFetchRequest(const MessageFetchRequest &request);
bool hasMessageFetchRequest();
