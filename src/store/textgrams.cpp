#include "store/textgrams.h"

#include "message/message.h"

#include <QChar>

#include <algorithm>

namespace {

quint32 gramKey(TextField field, char16_t a, char16_t b, char16_t c)
{
    quint64 x = (quint64(field) << 48) | (quint64(a) << 32) | (quint64(b) << 16) | quint64(c);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    // 0 marks an empty slot of the collector.
    const quint32 key = quint32(x);
    return key == 0 ? 1 : key;
}

// The unit as a gram holds it, or 0 where a gram cannot go across it.
char16_t gramUnit(char16_t c)
{
    if (c < 0x80) {
        if (c == u' ' || (c >= u'\t' && c <= u'\r'))
            return 0;
        return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    }
    if (QChar::isSurrogate(c) || QChar::isSpace(c))
        return 0;
    return QChar::toCaseFolded(c);
}

template <typename Visit>
void forEachGram(QStringView text, TextField field, Visit visit)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    char16_t first = 0;
    char16_t second = 0;
    int run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = gramUnit(units[i]);
        if (unit == 0) {
            run = 0;
            continue;
        }
        if (run >= 2)
            visit(gramKey(field, first, second, unit));
        first = second;
        second = unit;
        ++run;
    }
}

} // namespace

void GramCollector::insert(quint32 key)
{
    const size_t mask = table.size() - 1;
    size_t at = (key * 2654435761u) & mask;
    while (table[at] != 0) {
        if (table[at] == key)
            return;
        at = (at + 1) & mask;
    }
    table[at] = key;
    filled.push_back(quint32(at));
    if (filled.size() * 2 > table.size())
        grow();
}

void GramCollector::grow()
{
    std::vector<quint32> keys;
    keys.reserve(filled.size());
    for (const quint32 at : filled)
        keys.push_back(table[at]);
    table.assign(table.size() * 2, 0);
    filled.clear();
    for (const quint32 key : keys)
        insert(key);
}

void GramCollector::add(QStringView text, TextField field)
{
    forEachGram(text, field, [this](quint32 key) { insert(key); });
}

void GramCollector::takeSorted(std::vector<quint32> &keys)
{
    keys.clear();
    keys.reserve(filled.size());
    for (const quint32 at : filled) {
        keys.push_back(table[at]);
        table[at] = 0;
    }
    filled.clear();
    std::sort(keys.begin(), keys.end());
}

std::vector<quint32> valueGrams(QStringView value, TextField field)
{
    std::vector<quint32> keys;
    forEachGram(value, field, [&keys](quint32 key) { keys.push_back(key); });
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

bool messageGrams(Message &message, std::vector<quint32> &keys)
{
    QByteArray headers;
    QByteArray partHeaders;
    QString text;
    QByteArray body;
    keys.clear();
    if (!message.searchTexts(headers, partHeaders, text, body))
        return false;
    // The collector's table is kept from message to message: most of a message's work is
    // the insertion of its grams, not the table's setting up.
    static thread_local GramCollector collector;
    collector.add(text, TextField::Body);
    // The values a clause on these fields reads without a summary (Message::header).
    collector.add(message.header(QStringLiteral("Subject")), TextField::Subject);
    collector.add(message.header(QStringLiteral("From")), TextField::From);
    collector.add(message.header(QStringLiteral("To")), TextField::To);
    collector.takeSorted(keys);
    return true;
}
