/*
 * Counts how many junk and good messages each token was learned from, and turns a message's tokens
 * into a junk percentage. Learning, unlearning and correcting change the counts; scoring weighs
 * them against the adjusted message totals and gives 0 until both sides have some. The functions
 * share the one JunkData, and training marks it dirty for the next save. Learning and scoring
 * stamp tokens with the day, by which pruning drops those longest unused.
 */
#include "filters/junkfilter.h"

#include "message/message.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/waitcursor.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

quint32 junkToday()
{
    return quint32(currentTimeSeconds() / 86400);
}

// Without a group, or with number 0, there is no index entry to hold the learned flag, so such a
// message counts again each time it is learned.
bool isStoredMessage(const Message &message)
{
    return message.group && message.number != 0;
}

bool isLearned(const Message &message)
{
    return isStoredMessage(message) && indexIsLearned(message.group, message.number);
}

quint32 lessOne(quint32 value)
{
    return value > 0 ? value - 1 : 0;
}

// The sum is taken in 64 bits so that it cannot wrap, and the result stops at 0: 10 learned, 3
// gained and 5 lost give 8, while 2, 0 and 5 give 0.
quint32 adjustedCount(quint32 learned, quint32 gained, quint32 lost)
{
    return quint64(learned) + gained > lost ? quint32(quint64(learned) + gained - lost) : 0;
}

} // namespace

JunkData &junkData()
{
    static JunkData data;
    return data;
}

JunkState &junkState()
{
    return junkData().state();
}

QSet<QString> &junkIgnoredHeaders()
{
    return junkData().ignoredHeaders();
}

quint32 goodMessageCount(bool adjusted)
{
    const JunkState &s = junkState();
    return adjusted ? adjustedCount(s.goodLearned, s.correctedToGood, s.correctedToJunk) : s.goodLearned;
}

quint32 junkMessageCount(bool adjusted)
{
    const JunkState &s = junkState();
    return adjusted ? adjustedCount(s.junkLearned, s.correctedToJunk, s.correctedToGood) : s.junkLearned;
}

void junkLearn(Message &message, bool junk)
{
    if (isLearned(message))
        return;
    JunkState &s = junkState();
    ++(junk ? s.junkLearned : s.goodLearned);
    const quint32 today = junkToday();
    for (const QString &token : message.junkTokens(junkIgnoredHeaders(), maxTokensLearnedPerMessage)) {
        JunkToken &entry = s.tokens[token];
        ++(junk ? entry.junk : entry.good);
        entry.day = today;
    }
    if (message.group)
        message.group->setLearned(message.number, true);
    junkData().setDirty(true);
}

void junkUnlearn(Message &message, bool junk)
{
    // A stored message that is not learned has nothing to take back. One outside the store cannot
    // be checked, so the caller must know it was learned.
    if (isStoredMessage(message) && !isLearned(message))
        return;
    JunkState &s = junkState();
    quint32 &count = junk ? s.junkLearned : s.goodLearned;
    count = lessOne(count);
    // The tokens learning took, no more.
    for (const QString &token : message.junkTokens(junkIgnoredHeaders(), maxTokensLearnedPerMessage)) {
        // A token pruned since it was learned returns as a zero entry with day 0, which scoring
        // treats as absent and pruning drops first.
        JunkToken &entry = s.tokens[token];
        quint32 &side = junk ? entry.junk : entry.good;
        side = lessOne(side);
    }
    if (message.group)
        message.group->setLearned(message.number, false);
    junkData().setDirty(true);
}

void junkCorrect(Message &message, bool junk)
{
    // With nothing learned yet there is no wrong side to undo, so the correction becomes ordinary
    // learning.
    if (isStoredMessage(message) && !isLearned(message)) {
        junkLearn(message, junk);
        return;
    }
    JunkState &s = junkState();
    // The learned totals stay as they are and the adjusted counts apply the move: 10 good learned
    // and one correction to junk read as 9 good.
    ++(junk ? s.correctedToJunk : s.correctedToGood);
    for (const QString &token : message.junkTokens(junkIgnoredHeaders(), maxTokensLearnedPerMessage)) {
        JunkToken &entry = s.tokens[token];
        if (junk) {
            entry.good = lessOne(entry.good);
            ++entry.junk;
        } else {
            ++entry.good;
            entry.junk = lessOne(entry.junk);
        }
    }
    junkData().setDirty(true);
}

int junkProbabilityOfTokens(const QStringList &tokens, bool wantList, QList<JunkTokenScore> &list,
                            bool strongOnly)
{
    if (wantList)
        list.clear();
    const double J = junkMessageCount(true);
    const double G = goodMessageCount(true);
    if (J == 0 || G == 0 || tokens.isEmpty())
        return 0;
    JunkState &s = junkState();
    const quint32 today = junkToday();
    double pJunk = 1;
    double pGood = 1;
    // The p of every token used, in order, for the logarithms should a product underflow.
    QVarLengthArray<double, 512> used;
    for (const QString &token : tokens) {
        // Scoring looks up without inserting: an absent token acts as a zero-count one.
        auto entry = s.tokens.find(token);
        const bool empty = entry == s.tokens.end() || (entry->good == 0 && entry->junk == 0);
        if (empty) {
            // An unknown token with a star falls back on what follows the first star: "x*word" is
            // scored with the counts of "word", yet listed under its full name.
            const qsizetype star = token.indexOf(QLatin1Char('*'));
            if (star < 0)
                continue;
            entry = s.tokens.find(token.mid(star + 1));
            if (entry == s.tokens.end() || (entry->good == 0 && entry->junk == 0))
                continue;
        }
        entry->day = today;
        const double good = entry->good;
        const double junk = entry->junk;
        double p;
        if (good == 0) {
            p = 0.99;
        } else if (junk == 0) {
            p = 0.01;
        } else {
            // Rates are per message, so unequal totals do not tilt the result. With J 100, G 200,
            // junk 10 and good 5, the rates are 0.1 and 0.025, q is 0.8 and p is 12.096 / 15.16,
            // about 0.80. The added constants draw rarely seen tokens towards 0.6, and the clamps
            // keep p off 0 and 1, so the logarithms below stay finite.
            const double rJ = junk >= J ? 1 : junk / J;
            const double rG = good >= G ? 1 : good / G;
            const double q = std::clamp(rJ / (rJ + rG), 0.01, 0.99);
            const double n = good + junk;
            p = std::clamp((q * n + 0.096) / (n + 0.16), 0.01, 0.99);
        }
        // Strong means p at or outside 0.07 and 0.93; a p that is one of them exactly can
        // come out a rounding step inside (0.9299999999999999), which still counts.
        if (strongOnly && 0.43 - std::fabs(0.5 - p) > 1e-9)
            continue;
        used.append(p);
        if (wantList)
            list.append(JunkTokenScore{int(p * 100), token});
        pJunk *= p;
        pGood *= 1 - p;
    }
    // No token was strong enough, so all are tried; the second call passes false and cannot
    // recurse again.
    if (used.isEmpty())
        return strongOnly ? junkProbabilityOfTokens(tokens, wantList, list, false) : 0;
    // N counts every token given, also those skipped above. With two tokens at 0.99, S is about
    // 0.99 and H about 0.01, for a score near 99; equal S and H give 50.
    const double N = double(tokens.size());
    double S;
    double H;
    // A product below the smallest normal double has lost its precision (or is 0): the
    // sums of logarithms give the same roots without it.
    if (pGood < DBL_MIN || pJunk < DBL_MIN) {
        double logJunk = 0;
        double logGood = 0;
        for (const double p : used) {
            logJunk += std::log(p);
            logGood += std::log(1 - p);
        }
        S = 1 - std::exp(logGood / N);
        H = 1 - std::exp(logJunk / N);
    } else {
        S = 1 - std::pow(pGood, 1 / N);
        H = 1 - std::pow(pJunk, 1 / N);
    }
    return int(((S - H) / (S + H) + 1) * 50);
}

int junkProbability(Message &message, bool wantList, QList<JunkTokenScore> &list, bool strongOnly)
{
    if (wantList)
        list.clear();
    if (junkMessageCount(true) == 0 || goodMessageCount(true) == 0)
        return 0;
    return junkProbabilityOfTokens(message.junkTokens(junkIgnoredHeaders()), wantList, list, strongOnly);
}

int junkScore(Message &message)
{
    QList<JunkTokenScore> unused;
    return junkProbability(message, false, unused, true);
}

void resetJunkData()
{
    JunkState &s = junkState();
    // The file version survives the reset, and the ignored headers, held outside JunkState, are
    // untouched.
    const quint32 version = s.version;
    s = JunkState();
    s.version = version;
    junkData().setDirty(true);
}

// Start with more false, then keep calling with more still true until it comes back false. The
// position is static, so only one walk can be under way, and a new start drops the old one.
void nextJunkToken(QString &token, int &good, int &junk, bool &more)
{
    // The walk goes over the tokens sorted at its start; training in between may add tokens
    // (not walked) or a reset remove them (skipped), without disturbing the walk.
    static QStringList order;
    static qsizetype position = 0;
    const QHash<QString, JunkToken> &tokens = junkState().tokens;
    if (!more) {
        order = tokens.keys();
        std::sort(order.begin(), order.end());
        position = 0;
    } else {
        ++position;
    }
    for (; position < order.size(); ++position) {
        const auto entry = tokens.constFind(order.at(position));
        if (entry == tokens.constEnd())
            continue;
        token = entry.key();
        good = int(entry->good);
        junk = int(entry->junk);
        more = true;
        return;
    }
    order.clear();
    token.clear();
    good = junk = 0;
    more = false;
}

void pruneJunkTokens()
{
    WaitCursor busy;
    pruneJunkTokensQuietly();
}

void pruneJunkTokensQuietly()
{
    QHash<QString, JunkToken> &tokens = junkState().tokens;
    const qint64 limit = Config::getInt(ConfigKey::BayesMaxTokens);
    const qint64 n = tokens.size();
    if (n < limit)
        return;
    const quint32 today = junkToday();
    QMap<quint32, qint64> perDay;
    quint32 oldest = today;
    for (const JunkToken &entry : std::as_const(tokens)) {
        ++perDay[entry.day];
        if (entry.day != 0 && entry.day < oldest)
            oldest = entry.day;
    }
    // Doomed days: day 0, then whole days from the oldest while three quarters remain.
    QSet<quint32> doomed{0};
    qint64 doomedCount = perDay.value(0);
    const double keep = 0.75 * double(limit);
    quint32 d = oldest;
    quint32 lastDay = 0;
    bool haveLast = false;
    // With a limit of 1000, 1000 tokens and 100 on each old day, two days go (leaving 900, then
    // 800) and the third stays, since 700 is below 750.
    if (double(n - doomedCount) > keep && d < today) {
        while (true) {
            const qint64 dayCount = perDay.value(d);
            lastDay = d;
            haveLast = true;
            if (double(n - doomedCount - dayCount) < keep)
                break;
            doomed.insert(d);
            doomedCount += dayCount;
            haveLast = false;
            ++d;
            if (d >= today)
                break;
        }
    }
    // When no day 0 entry went and the oldest day alone is too big to drop within that bound, it
    // is dropped anyway, so the table still shrinks. If every token was stamped today, nothing is
    // erased.
    if (doomedCount == 0) {
        doomed.clear();
        if (haveLast)
            doomed.insert(lastDay);
    }
    for (auto it = tokens.begin(); it != tokens.end();) {
        if (doomed.contains(it->day))
            it = tokens.erase(it);
        else
            ++it;
    }
    junkData().setDirty(true);
}
