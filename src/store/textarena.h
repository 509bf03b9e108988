#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

// Where a text stands in its arena: the block in the high bits, the place in the block in
// the low ones. 0 is the empty text.
using TextRef = quint32;

// Texts as UTF-8, one after another behind their lengths, in blocks of a megabyte: a large
// group's summaries keep their texts here, not in a string object apiece (an allocation
// each, and twice the bytes as UTF-16). A block never moves, so a text's bytes stay where
// they are for the arena's life.
class TextArena
{
public:
    TextArena();
    ~TextArena();
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;

    // The new text's place; false in ok (and 0) once the arena's four gigabytes are used up.
    TextRef add(QByteArrayView text, bool *ok = nullptr);
    QByteArrayView view(TextRef ref) const;
    QString text(TextRef ref) const { return QString::fromUtf8(view(ref)); }
    // Bytes held in blocks, used or not.
    qint64 heldBytes() const;
    void clear();
    // Room for about so many bytes of texts, advised for huge pages while untouched: the
    // blocks that follow are carved from it until it is used up. Nothing for a few
    // megabytes; the room stays untouched, and so not resident, until the texts come.
    void reserve(qsizetype bytes);

private:
    static constexpr int placeBits = 20;
    static constexpr qsizetype blockSize = qsizetype(1) << placeBits;
    static constexpr qsizetype mostBlocks = qsizetype(1) << (32 - placeBits);

    char *startBlock(qsizetype size);

    std::vector<char *> blocks;
    std::vector<qsizetype> blockSizes;
    qsizetype used = 0;
    // Blocks of their own, and the reserved room with how many of its blocks are given out.
    std::vector<std::unique_ptr<char[]>> ownBlocks;
    std::unique_ptr<char[]> room;
    char *roomStart = nullptr;
    qsizetype roomBlocks = 0;
    qsizetype roomBlocksUsed = 0;
};

// The arena's texts that repeat through a group (a sender, a mailing list's address, a
// thread's subject) kept once: an open-addressing table of the texts already added. A
// kind of text that seldom repeats stops being looked up, so that a group of unique
// subjects pays no table for them.
class TextPool
{
public:
    // Kinds of text counted apart for the give-up rule.
    enum Kind { Subject, Sender, Recipients, Newsgroups, KindCount };

    explicit TextPool(TextArena *arena);
    void reserve(qsizetype distinct);
    TextRef add(QByteArrayView text, Kind kind, bool *ok = nullptr);
    TextRef add(QByteArrayView text, size_t hash, Kind kind, bool *ok = nullptr);
    static size_t hashOf(QByteArrayView text);
    // Slots held by the table.
    qsizetype slotCount() const { return qsizetype(buckets.size()); }
    void clear();

private:
    struct Slot
    {
        quint32 tag = 0;
        TextRef ref = 0;
    };
    void grow();

    TextArena *arena;
    std::vector<Slot> buckets;
    qsizetype count = 0;
    struct Tally
    {
        qint64 looked = 0;
        qint64 found = 0;
        bool given = false;
    };
    Tally tallies[KindCount];
};
