/*
 * Declares the subscription dialog and the tree entries its lists hold. One class serves two kinds
 * of window: a null account makes it the newsgroup window, any other account its folder window,
 * and the commands branch on that. Entries keep no pointer to a store group; they carry a full
 * name, and groupOf() looks the group up when a command needs it. The text lines behind the lists
 * are kept beside case-folded copies, and the two have to change together.
 */
#pragma once

#include <QCollatorSortKey>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTreeWidgetItem>

#include <optional>

class Account;
class Group;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class SubsWindow;

// One entry of a subscription list: a folder or newsgroup line, or a hierarchy node added
// only to hold the entries below it (not listed).
class SubsWindowItem : public QTreeWidgetItem
{
public:
    SubsWindowItem(SubsWindow *window, const QString &fullName, const QString &description,
                   const QString &shortName, bool listed, SubsWindowItem *parentEntry);

    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem &other) const override;
    bool isSubscribed() const;
    bool isInbox() const;

    // Zero means no status is known. markSubscribed() reads the other bits only when
    // GroupFlag::StatusKnown is set here.
    int statusFlags = 0;
    SubsWindow *window;
    // The name that identifies the group: groupOf() searches by it and slotGroupDeleted() compares
    // it with the group's rawName.
    QString fullName;
    QString description;
    QString shortName;
    // When false, the news window's commands pass over the entry. A folder window still lets it be
    // subscribed, and its group is then flagged NewSubscription.
    bool listed;
    SubsWindowItem *parentEntry;

private:
    const QCollatorSortKey &sortKey() const;
    // Mutable so that the const sortKey() can store it, and optional because a QCollatorSortKey
    // cannot be default-constructed.
    mutable std::optional<QCollatorSortKey> key;
};

// The newsgroup subscription window (one for all news accounts) or the folder subscription
// window of one IMAP account.
class SubsWindow : public QDialog
{
    Q_OBJECT

public:
    SubsWindow(Account *account, QWidget *parent = nullptr);
    ~SubsWindow() override;

    static SubsWindow *showSubscriptions(Account *account, QWidget *parent);
    static void listFetched(Account *account);
    static void refreshNewsgroups(Group *group);
    static SubsWindow *find(Account *account);
    static SubsWindow *newsWindow();
    static const QList<SubsWindow *> &openWindows();

    bool loadLists();
    void fillLists(const QString &filter, bool subscribedOnly);

    Account *folderAccount() const { return account; }
    bool isNewsWindow() const { return !account; }
    QTreeWidget *allView() const { return allList; }
    QTreeWidget *subscribedView() const { return subscribedList; }
    // Can be null, so test it before use as slotCatchup() and slotReset() do.
    QTreeWidget *newView() const { return newList; }
    QTabWidget *tabWidget() const { return tabs; }
    QLineEdit *filterField() const { return filterEdit; }
    QLineEdit *addField() const { return addEdit; }
    QPushButton *refetchButton() const { return resetButton; }
    const QStringList &allEntries() const { return allLines; }
    const QStringList &newEntries() const { return newLines; }
    // The store's group of an entry; created when asked.
    Group *groupOf(const SubsWindowItem *entry, bool create) const;

public slots:
    void accept() override;
    void slotToggleSubscribe(QTreeWidgetItem *item);
    void slotCurrentChanged(QTreeWidgetItem *item);
    void slotCatchup();
    void slotReset();
    void slotSubscribe();
    void slotUnsubscribe();
    void slotShowClicked();
    void slotAddGroup();
    void slotGroupDeleted(Group *group);

private:
    QTreeWidget *makeList(bool rootDecoration);
    bool loadCache(const QString &file, bool newOnly, QStringList &lines);
    void fillFromLines(QTreeWidget *list, const QStringList &lines, const QStringList &folded,
                       const QString &filter);
    // Call it after changing allLines or newLines; otherwise the filter tests folded text of lines
    // that are gone.
    void foldLines();
    SubsWindowItem *addItem(const QString &delimiter, QList<QTreeWidgetItem *> &top,
                            SubsWindowItem *previous, const QString &fullName,
                            const QString &description, bool listed);
    // The entries belong to the tree, so the pointers must not be kept across a refill or a group
    // deletion.
    QList<SubsWindowItem *> selectedEntries() const;
    void markSubscribed(SubsWindowItem *entry, Group *group);
    // True means the user has already been told why, so the caller only has to stop.
    bool filterRefuses(Group *group);
    // Deletes the group, so do not use the pointer afterwards.
    void unsubscribe(Group *group);
    void repaintLists();

    Account *account;
    QTreeWidget *allList = nullptr;
    QTreeWidget *subscribedList = nullptr;
    QTreeWidget *newList = nullptr;
    QTabWidget *tabs = nullptr;
    QLineEdit *filterEdit = nullptr;
    QLineEdit *addEdit = nullptr;
    QPushButton *resetButton = nullptr;
    QString delimiter;
    QString filterText;
    QStringList allLines;
    QStringList newLines;
    // The lines case-folded once per load, for the filter's quick test.
    QStringList foldedAll;
    QStringList foldedNew;
};
