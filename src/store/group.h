#pragma once

#include "store/binfile.h"
#include "store/grouptypes.h"
#include "store/indexrecord.h"
#include "store/listdisplaymode.h"
#include "store/overview.h"
#include "store/overviewfile.h"
#include "store/summaryviews.h"
#include "store/threading.h"

#include "message/message.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class Account;
class QPixmap;
class QWidget;
class GroupViewer;
class GroupOpening;
class Identity;

// A copy waiting for the body of a header-only message.
struct PendingCopy
{
    class Group *source = nullptr;
    int number = 0;
    class Group *target = nullptr;
    bool move = false;
};

// What a group starts with besides its name and type: the fields of its line in the groups
// file, or none for a new group (id 0).
struct GroupSettings
{
    int id = 0;
    int messageCount = 0;
    int unreadCount = 0;
    int highestNumber = 0;
    Account *account = nullptr;
    int lowestNumber = 0;
    int tidyDays = 0;
    int flaggedCount = 0;
    quint32 flags = 0;
    int parentId = 0;
    Identity *identity = nullptr;
    int tidyTargetId = 0;
    QString columnString;
    QString arrivalSound;
    QString sortString;
    QString signatureName;
    QString grouping;
    int deadlineOffset = 0;
    QString extraText;
};

// One container of messages: a local folder, a mailbox, a special folder, an IMAP folder,
// a mailing-list folder or a newsgroup. Its files live in "Groups/<id>" of the
// configuration directory.
class Group : public QObject, public BinOwner
{
    Q_OBJECT

public:
    // A new group: a new id, the defaults of its type, its Group file written.
    Group(const QString &name, GroupType type, Group *parent = nullptr);
    // The groups-file reader's constructor; id 0 behaves like the short one.
    Group(const QString &name, GroupType type, const GroupSettings &settings);
    ~Group() override;

    // --- Names, paths, look-ups -----------------------------------------------------
    // With display, the name the folder tree shows; with withParents, prefixed by the
    // parents' names joined by " / ".
    QString name(bool display = true, bool withParents = false) const;
    QString directory() const;
    QString filePath(const QString &file) const;
    QString binPath(int bin) const;

    Account *account() const;
    Identity *identity() const;
    QString columns() const;
    QString sortOrder() const;

    GroupType effectiveType(bool rawType = false) const;
    bool isMailingList(bool byTypeOnly = false) const;
    QString icon(bool ignoreList = false) const;
    // Null when the type has no icon.
    QPixmap *pixmap(int size, bool ignoreList = false) const;

    bool isImap() const { return type == GroupType::IMAPInbox || type == GroupType::IMAPFolder; }
    bool isFolder() const { return type == GroupType::Folder || type == GroupType::IMAPFolder; }
    bool isNewsgroup() const { return type == GroupType::Newsgroup; }
    bool isMailGroup() const;
    bool canBeRenamed() const;
    bool isReadingGroup() const;
    static bool canReceiveMessages(GroupType type);

    bool hasFlag(quint32 mask) const { return (flags & mask) != 0; }
    void setFlag(quint32 mask, bool on);
    void setNewArrivals(bool on);
    void setType(GroupType newType);
    void setParentGroup(Group *parent);
    void setTidyTarget(Group *target);
    void setHighestUid(quint32 uid);
    bool isDescendantOf(const Group *group) const;
    void copySettings(const Group *model);

    // The update notice: the message lists refresh the message (0 = the whole group),
    // then groupUpdated.
    void notifyUpdated(int number);

    bool writeGroupFile();
    bool writeImapFile();
    bool readImapFile();

    // --- BinOwner -----------------------------------------------------------------
    bool isImapGroup() const override { return isImap(); }
    void markNeedsRepair(bool writeGroupsNow) override;
    bool knownDamaged() const override { return hasFlag(GroupFlag::NeedsRepair); }

    // --- Storing (defined in groupstoring.cpp) -----------------------------------------
    // The new number, -1 when a newsgroup already holds the article, 0 on failure.
    int storeMessage(Message &message, int number);
    int storeMessageData(const QByteArray &raw, bool headerOnly, Account *account, int serverId,
                         int number, bool read, bool replied, bool flagged, int score, int colour,
                         bool junk);
    bool appendMessage(Message &message);
    bool appendMessageToServer(Message &message);
    bool openBin(int bin, bool write);
    bool writeMessageToBin(const QByteArray &raw, IndexRecord &record);
    bool openOverviewFile();
    bool appendOverviewLine(const IndexRecord &record, const QString &line);
    // Cuts the bin the record names back to the record's offset (its entry was the last).
    bool cutBinEntry(const IndexRecord &record);
    // Takes back the message the last store put in, when the flush that was to make it
    // durable failed: its record, Overview line and bin entry go as if it had never been
    // stored (its number is not given out again). A record already in the Index file is
    // removed like any other. False when there is no such message.
    bool withdrawStoredMessage(int number);
    bool closeOverviewFile();
    // Flushes the index (flushIndex), then closes the bin and Overview files unless they
    // were opened for writing less than 6 seconds ago and force is false.
    bool flush(bool force);
    // Puts everything stored so far on the disk (the index flushed with force), leaving the
    // files open for the next store: a fetch's batch ends with it.
    bool saveStored();

    // --- Summaries -------------------------------------------------------------------
    bool readOverviewLines(QStringList &lines);
    // Shows the group in the list: its summaries are read (once for every list showing it)
    // and handed to the list. A large group opens in slices from the event loop: this then
    // returns at once, the list gets its summaries later (or, should the files prove
    // damaged, the store's viewerOpenFailed), and isOpening() holds meanwhile.
    bool open(GroupViewer *viewer, ListDisplayMode mode);
    // One list fewer shows the group; the list given no longer waits for a sliced open.
    void close(GroupViewer *viewer = nullptr);
    bool isOpening() const { return opening != nullptr; }
    // Runs a sliced open to its end now, for work that needs the whole group as it is.
    void settleOpening();
    // A list's first screen while a sliced open runs (GroupOpening): false and null when
    // none can be had now.
    bool forEachFirstScreenMessage(ListDisplayMode mode,
                                   const std::function<void(int number, const IndexRecord &record)> &each) const;
    Overview *firstScreenSummary(int number) const;
    void fillViewer(GroupViewer *viewer, ListDisplayMode mode);
    bool addOverview(const QString &line, bool notify, GroupViewer *viewer = nullptr,
                     Overview *existing = nullptr);
    Overview *overview(int number, bool truncate);
    bool updateOverview(int number, const QString &line);
    Overview *overviewById(const QString &messageId) const;
    void clearOverviewCache();

    // --- Messages (local routes) -------------------------------------------------------
    bool deleteMessage(int number, bool useWasteBasket, bool localOnly = false,
                       bool quiet = false);
    void messageRemoved(const IndexRecord *record);
    bool setRead(int number, bool read, bool localOnly = false);
    bool setFlagged(int number, bool flagged, bool localOnly = false);
    bool hasMessage(int number);

    // --- Fields, in the groups file's terms ---------------------------------------------
    int id = 0;
    QString rawName;
    GroupType type = GroupType::None;
    int messageCount = 0;
    int unreadCount = 0;
    int lowestNumber = 0;
    int highestNumber = 0;
    int accountId = 0;
    int tidyDays = 0;
    int flaggedCount = 0;
    quint32 flags = 0;
    int parentId = 0;
    int tidyTargetId = 0;
    int identityId = 0;
    QString columnString;
    QString sortString;
    QString signatureName;
    QString arrivalSound;
    QString grouping;
    int deadlineOffset = 0;
    QString extraText;
    int openCount = 0;
    quint32 uidValidity = 0;
    quint32 highestUid = 0;
    // Made in this run and not yet in a groups file that reached the disk.
    bool unlisted = false;
    // The last flush failed and was reported.
    bool flushFailureReported = false;
    // This run has looked for what a store cut short by the last run left behind.
    bool interruptedStoreChecked = false;
    // A compaction of the group is under way (the window is served between its bins).
    bool compacting = false;
    // Index files written for the group in this run: records read from the file before
    // the count last moved may be older than the file.
    quint64 indexWrites = 0;

    // The summary cache while a message list shows the group: its table (none before the
    // first open), and the cache as callers reach it, by number and Message-ID and in
    // display order.
    std::unique_ptr<SummaryTable> summaries;
    GroupSummaries overviews{this};
    SummaryOrder threadOrder{this};
    bool cacheBuilt = false;

    QList<PendingCopy> pendingCopies;

    // The open of a large group under way, a slice of it per turn of the event loop.
    std::unique_ptr<GroupOpening> opening;

    // The one bin file kept open between stores, its number and whether it is open for
    // appending; and the Overview file kept open for appending.
    std::unique_ptr<QFile> openBinFile;
    int openBinNumber = -1;
    bool openBinWritable = false;
    std::unique_ptr<OverviewFile> overviewFile;
    // When a file was last opened for writing, seconds since 1970.
    qint64 filesOpenedAt = 0;
    // A bin or the Overview file was created since the index was last written: the
    // directory's entries must reach the disk with it.
    bool filesCreated = false;

signals:
    void messageFetched(Group *group, int number, Message message);
    void groupUpdated(Group *group, int number);
    void groupCleared(Group *group);
    void groupTypeUpdated(Group *group);
    void groupDeleted(Group *group);
    void groupColumnsChanged(Group *group);
    void groupReparented(Group *group, Group *parent);
    void messageAdded(Group *group, int number);
    void messageAdded(Group *group, Overview *overview);
    void messagePreDeleted(Group *group, int number);
    void messageDeleted(Group *group, int number);

private:
    void openingFinished(bool ok, const QList<GroupViewer *> &unfilled);

    void initialise(bool isNew, Account *account, Identity *identity);
    void applyTypeDefaults();

    // "Groups/<id>", made on first use; every store asks for it.
    mutable QString directoryPath;

    // --- Copy, move, delete, flags and reading: group*.cpp ---------------------------
public:
    // groupcopy.cpp: the new number in the target, -1 when queued, 0 on failure.
    int copyMessage(int number, Group *target, bool move);
    // groupdelete.cpp
    bool expunge(bool useWasteBasket);
    bool checkUnlocked(int number, QWidget *parent = nullptr);
    bool setOriginalGroup(int number, const Group *group);
    // groupflags.cpp; the setters answer false when the record is missing.
    bool setReplied(int number, bool replied, bool localOnly = false);
    bool setJunk(int number, bool junk, bool localOnly = false);
    bool setDeleted(int number, bool deleted, bool localOnly = false);
    bool setLearned(int number, bool learned);
    bool setLocked(int number, bool locked);
    bool lockUnread(int number);
    bool markAllRead(bool alsoUnflag);
    bool setDeadline(int number, quint32 deadline);
    // Each value >= 0 that differs replaces its count.
    void setCounts(int total, int unread, int flagged);
    Account *messageAccount(int number);
    int serverId(int number);
    QList<int> messageNumbers(const Account *account);
    QMap<int, int> messageNumberMap(const Account *account);
    bool moveToBin(int number, int bin);
    bool rewriteBinHeader(const IndexRecord &record);
    bool writeBinHeader(QFile &device, const IndexRecord &record);
    bool openBinForUpdate(int bin, QFile &file);
    // groupread.cpp
    QByteArray messageData(int number, bool quiet = false);
    // groupjunk.cpp: the junk filter's percentage for the stored message (0 for none).
    int junkProbability(int number);
    bool fetchMessage(int number);
    bool replaceMessage(int number, const QByteArray &raw, bool updateOverview);

public slots:
    // Answers of the kept connection (keptconnection.h).
    void slotMessageCopied(Group *group, int number, Group *target, bool move);
    void slotMessageAppended(Group *group, int number, Group *target, bool move);
    void slotMessageFetched(Group *group, int number, QByteArray &raw);

private:
    // An IMAP group of an enabled account, not asked for the local state only: the change
    // goes to the server and the bit follows its answer.
    bool onServerRoute(bool localOnly) const;
    bool emitStoredCopy(int number);

    // --- Tidy, compaction and repair: groupcompaction.cpp, grouprepair.cpp, tidy.cpp ---
public:
    // Removes or moves the messages stored before the tidy cutoff, then compacts.
    bool tidy();
    // Compacts bins 0 to 31, one at a time, serving the window's events between two bins.
    bool compact();
    // The disk-usage figures: bytes the index accounts for, bytes of the bin files, and
    // the raw size of the messages. 64-bit: 32 bins can hold more than 2 GiB.
    void diskUsage(qint64 &indexedBytes, qint64 &fileBytes, qint64 &fullBytes);
    // Rebuilds Index and Overview from the bin files.
    bool repair(bool quiet, bool undelete);
    // Emptying and deleting (groupclear.cpp), which the tidy and the repair of IMAP groups
    // rest on. Deleting destroys the group object unless it is the waste basket.
    bool clear(bool removeFiles);
    bool deleteGroup(bool useWasteBasket, bool localOnly);

    // --- Rename, clear and delete: group*.cpp (grouprename.cpp, threadmenu.cpp) ---
public:
    // Unless local, refused when a group of the same type and account has the name; an IMAP
    // group is renamed on the server first and locally when the server has answered.
    bool rename(const QString &newName, bool local, bool renameChildren);
    // The UIDs held belong to the old UIDVALIDITY, so the group is emptied.
    void setUidValidity(quint32 value);
    // Shows the thread menu of message number; true with the chosen message in group and
    // number.
    bool showThreadMenu(Group *&group, int &number, const QStringList &references,
                        const class QPoint &point, class QWidget *parent);
};
