#pragma once

#include "store/overview.h"
#include "store/summarytable.h"

#include <QByteArray>
#include <QByteArrayView>

#include <deque>

// Bytes made for texts that could not be taken from a line as they stand (escaped, cut,
// prefixes taken off): they live here while their views are in use.
class SummaryTextBuffer
{
public:
    QByteArrayView keep(QByteArray bytes);
    void clear() { kept.clear(); }

private:
    std::deque<QByteArray> kept;
};

// The texts of one Overview line's bytes as a group's cache keeps them: parseOverviewLine
// of the line's UTF-8 with truncate, the reply prefixes taken off with stripRe, and the
// message's own id taken out of its references, as UTF-8. Most fields are views into the
// line; the others are made in the buffer. Pure, so helper threads can run it.
SummaryTextBytes summaryTextsOfLine(QByteArrayView line, bool stripRe, SummaryTextBuffer &buffer);

// The subject alone of summaryTextsOfLine, from its field of a line with tabs.
QByteArrayView summarySubjectOfField(QByteArrayView field, bool stripRe, SummaryTextBuffer &buffer);

// Texts already decoded as a cache keeps them, as UTF-8 in the buffer.
SummaryTextBytes summaryTextsOf(const OverviewTexts &texts, SummaryTextBuffer &buffer);

// The subject with every "[Rr][Ee]: *" taken out, as the "StripRe" setting asks.
QByteArray subjectWithoutReplyPrefixes(QByteArrayView subject);
