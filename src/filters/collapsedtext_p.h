#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

// Finds a clause value in a message text as if the text had first been simplified (runs of
// white space one blank, none at either end) and both were compared ignoring case, without
// making the simplified copy of a body that may run to megabytes.
class CollapsedTextFinder
{
public:
    explicit CollapsedTextFinder(QStringView needle);
    // The same answer as text.simplified().contains(needle, Qt::CaseInsensitive).
    bool foundIn(QStringView text) const;
    // A word without white space, case-folded, that every text the needle is found in
    // holds: the needle itself, or for one of several words its longest word. Empty when
    // there is none.
    QString requiredWord() const;

private:
    bool containsFromAsciiStart(QStringView text) const;

    // The needle case-folded, one UTF-16 unit per place, and its failure table.
    QString folded;
    QList<qsizetype> fallback;
    bool hasSpace = false;
    bool asciiStart = false;
    // For a value of several words, its longest word: a text without it cannot hold the
    // value, and most texts are ruled out by that quick search alone.
    std::shared_ptr<const CollapsedTextFinder> longestWord;
};
