#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class Message;

struct JunkToken
{
    quint32 good = 0;
    quint32 junk = 0;
    // Days since 1970 of the last use; 0 = never stamped.
    quint32 day = 0;
};

struct JunkTokenScore
{
    int percent = 0;
    QString token;
};

// The classifier's program-wide state, read from and written to "Bayes".
struct JunkState
{
    quint32 version = 2;
    quint32 goodLearned = 0;
    quint32 junkLearned = 0;
    quint32 correctedToJunk = 0;
    quint32 correctedToGood = 0;
    quint32 junkByAdaptive = 0;
    quint32 junkByBasic = 0;
    // Hashed: training looks up every token of every message; the file and the walk sort.
    QHash<QString, JunkToken> tokens;
};

// The classifier's state, the headers its tokens leave out ("BayesIgnore") and whether
// "Bayes" must be saved.
class JunkData
{
public:
    JunkState &state() { return classifier; }
    QSet<QString> &ignoredHeaders() { return ignored; }
    bool isDirty() const { return dirty; }
    void setDirty(bool on) { dirty = on; }

private:
    JunkState classifier;
    QSet<QString> ignored;
    bool dirty = false;
};

// The program's one junk classifier, and its two parts.
JunkData &junkData();
JunkState &junkState();
QSet<QString> &junkIgnoredHeaders();

void junkLearn(Message &message, bool junk);
void junkUnlearn(Message &message, bool junk);
void junkCorrect(Message &message, bool junk);
int junkProbability(Message &message, bool wantList, QList<JunkTokenScore> &list, bool strongOnly);
int junkScore(Message &message);
// The probability of a token list against the state, as junkProbability computes it.
int junkProbabilityOfTokens(const QStringList &tokens, bool wantList, QList<JunkTokenScore> &list,
                            bool strongOnly);
quint32 goodMessageCount(bool adjusted);
quint32 junkMessageCount(bool adjusted);
void resetJunkData();
void nextJunkToken(QString &token, int &good, int &junk, bool &more);
void pruneJunkTokens();
// The same pruning without the busy cursor, as each save does it.
void pruneJunkTokensQuietly();

// A message trains the table with at most this many distinct tokens, its first ones: one
// message of a million distinct words would otherwise swell the table (and each save) for
// good. Real mail stays far below it.
constexpr int maxTokensLearnedPerMessage = 20000;

// The "Bayes" bytes: version 2, the counters and the entries in descending token order.
QByteArray bayesFileBytes(const JunkState &state);
// False when the stream failed part way (the state then holds no tokens).
// bytesAfter, when given, gets the number of bytes behind the stream's end: a file that
// has some was written over or appended to and does not become the backup.
bool parseBayesBytes(const QByteArray &bytes, JunkState &state, qsizetype *bytesAfter = nullptr);

// Start-up and the periodic save of Senders, Bayes and BayesIgnore. The periodic save (now
// false) writes "Bayes" on a thread of its own and returns at once, its failure reported
// when it is collected; with now set (quit) it returns when the file is written.
bool loadJunkData();
bool saveJunkData(bool now = false);
// Collects a save under way: at once when it has finished, else only with wait set. False
// when it failed (the state is dirty again and the warning shown).
bool finishJunkSave(bool wait);
