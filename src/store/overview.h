#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class Group;
class Overview;
class SummaryTable;

// Summaries in thread or list order. They are not owned by the list.
using OverviewList = QList<Overview *>;

// A short summary of one stored message: the texts of its Overview line and the numbers,
// dates and size of its index record. A group's cache owns its summaries; a standalone
// one belongs to whoever asked for it.
class Overview
{
public:
    Overview(Group *group, int number, const QString &messageId, const QDateTime &sent,
             const QString &from, const QString &subject, const QString &references,
             qint64 storedSeconds, qint64 receivedSeconds, const QString &to,
             const QString &newsgroups, int size);
    // The summary of the new-mail notifier: sender and subject only.
    Overview(Group *group, int number, const QString &from, const QString &subject);

    // The texts are public fields; date is the sent date under the list's name for it.
    QDateTime date() const { return sent; }

    void setSubject(const QString &text) { subject = text; }
    void setFrom(const QString &text) { from = text; }
    void setMessageId(const QString &text) { messageId = text; }
    void setReferences(const QString &text) { references = text; }
    void setTo(const QString &text) { to = text; }
    void setNewsgroups(const QString &text) { newsgroups = text; }
    void setSent(const QDateTime &when) { sent = when; }
    void setStored(const QDateTime &when) { stored = when; }
    void setReceived(const QDateTime &when) { received = when; }

    // Read from the message's index record through the installed record hook; 0 without
    // group, number or hook.
    int score() const;
    int colour() const;
    // The cached junk percentage, asked of the group (through its hook) the first time.
    int junkProbability();

    Group *group = nullptr;
    int number = 0;
    // Beside the number, where it fills the padding: a large group holds one summary a
    // message.
    bool standalone = false;
    QString messageId;
    QString subject;
    QString from;
    QString references;
    QString to;
    QString newsgroups;
    QDateTime sent;
    QDateTime stored;
    QDateTime received;
    int size = 0;
    int junkPercent = -1;
    Overview *parent = nullptr;
    OverviewList children;
    Overview *rootMark = nullptr;
    // A handle on an entry of a group's summary table (the table owns it), null for a
    // summary of its own.
    SummaryTable *summaryTable = nullptr;
    quint32 tableEntry = 0;
};

// Display order of summaries: subjects as compareSubjects orders them, then the earlier
// sent date first.
bool overviewLessThan(const Overview *a, const Overview *b);

// Splits one Overview line into its texts. Fields 6 and 8 are passed over; missing fields
// leave their outputs empty. With truncate the subject, sender, recipients and newsgroups
// are cut to 256 characters for display. Never fails: a damaged line gives what it has.
bool parseOverviewLine(const QString &line, QString *number, QString *subject, QString *from,
                       QString *messageId, QString *references, QString *to,
                       QString *newsgroups, bool truncate);

// The decimal number at the start of a line, 0 when it does not start with one.
int overviewLineNumber(const QString &line);
int overviewLineNumber(QByteArrayView line);

// The texts of one Overview line that a summary keeps.
struct OverviewTexts
{
    QString subject;
    QString from;
    QString messageId;
    QString references;
    QString to;
    QString newsgroups;
};

// Senders, recipients and newsgroups repeat through a group (a mailing list's address, a
// newsgroup's name): while a group opens, equal field bytes share one decoded text.
class OverviewTextPool
{
public:
    QString text(QByteArrayView field, bool truncate);

private:
    QHash<QByteArrayView, QString> texts;
};

// parseOverviewLine of the line's UTF-8 decoding, read straight from the bytes of the
// Overview file: only the fields kept are decoded. A pool given must not outlive the bytes
// its texts were read from, and serves lines parsed with one truncate setting.
void parseOverviewBytes(QByteArrayView line, OverviewTexts *texts, bool truncate,
                        OverviewTextPool *pool = nullptr);

// One field of an Overview line (2 the subject, 3 the sender, 4 the Message-ID, 5 the
// references, 7 the recipients, 9 the newsgroups) read from the line's bytes, as
// parseOverviewLine of its UTF-8 decoding gives it without truncate; empty when missing.
QString overviewLineField(QByteArrayView line, int position);
// Fields 1 to 9 of a line that holds a TAB, as views into it, into fields; what follows a
// ninth TAB is passed over. Returns how many fields the line has, at most 9.
constexpr int overviewLineFieldCount = 9;
int splitOverviewLineFields(QByteArrayView line, QByteArrayView (&fields)[overviewLineFieldCount]);
// One field of a line as the file's bytes hold it, decoded and unescaped as the text path does.
QString overviewFieldText(QByteArrayView field);
// The bytes of that field, still escaped, in a line that holds a TAB (a line without one
// is an older writer's, its separators escaped too); empty when missing.
QByteArrayView overviewLineFieldBytes(QByteArrayView line, int position);

// The record's score and colour, and the junk filter's percentage, of a stored message
// through the hooks below (0 without group, number or hook), for summaries kept otherwise
// than as Overview objects.
int summaryScore(Group *group, int number);
int summaryColour(Group *group, int number);
int summaryJunkPercent(Group *group, int number);

// Hooks the group store installs; unset they give 0.
struct OverviewRecordFields
{
    int score = 0;
    int colour = 0;
};
using OverviewRecordLookup = std::function<bool(Group *, int number, OverviewRecordFields *)>;
void setOverviewRecordLookup(OverviewRecordLookup lookup);
using OverviewJunkLookup = std::function<int(Group *, int number)>;
void setOverviewJunkLookup(OverviewJunkLookup lookup);
bool hasOverviewRecordLookup();
bool hasOverviewJunkLookup();
