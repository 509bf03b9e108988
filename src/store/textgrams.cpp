#include "store/textgrams.h"

#include "message/message.h"
#include "message/mimestructure.h"
#include "message/searchtext.h"

#include <QChar>

#include <algorithm>

namespace {

quint32 gramKey(TextField field, char16_t a, char16_t b, char16_t c)
{
    // Three ASCII units are the key itself; others are mixed into the keys above them.
    if ((a | b | c) < 0x80)
        return (quint32(field) << 21 | quint32(a) << 14 | quint32(b) << 7 | quint32(c)) + 1;
    quint64 x = (quint64(field) << 48) | (quint64(a) << 32) | (quint64(b) << 16) | quint64(c);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return quint32(x) | 0x80000000u;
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
    // The product's high bits, which every bit of the key reaches.
    size_t at = size_t((quint64(key) * 0x9E3779B97F4A7C15ULL) >> 40) & mask;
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

void GramCollector::take(std::vector<quint32> &keys)
{
    keys.clear();
    keys.reserve(filled.size());
    for (const quint32 at : filled) {
        keys.push_back(table[at]);
        table[at] = 0;
    }
    filled.clear();
}

std::vector<quint32> valueGrams(QStringView value, TextField field)
{
    std::vector<quint32> keys;
    forEachGram(value, field, [&keys](quint32 key) { keys.push_back(key); });
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

bool messageTexts(Message &message, MessageTexts &texts)
{
    texts = MessageTexts();
    // Message::searchTexts' text alone, without the copies of the header block, the part
    // headers and the body it makes beside it: this runs for every message stored.
    if (!message.mimeStructure() && !message.parseMIME(false, false))
        return false;
    const MIMEStructure *mime = message.mimeStructure();
    if (!mime)
        return false;
    const int count = int(mime->parts.size());
    for (int number = 1; number <= count; ++number) {
        const MIMEPart part = mime->part(number);
        if (isSearchedTextKind(part.kind)) {
            texts.body += MIMEStructure::partText(mime->parsedContent, part, true);
            texts.body += QLatin1Char('\n');
        }
    }
    texts.subject = message.header(QStringLiteral("Subject"));
    texts.from = message.header(QStringLiteral("From"));
    texts.to = message.header(QStringLiteral("To"));
    return true;
}

void textGrams(const MessageTexts &texts, std::vector<quint32> &keys)
{
    // The collector's table is kept from message to message: most of a message's work is
    // the insertion of its grams, not the table's setting up.
    static thread_local GramCollector collector;
    collector.add(texts.body, TextField::Body);
    collector.add(texts.subject, TextField::Subject);
    collector.add(texts.from, TextField::From);
    collector.add(texts.to, TextField::To);
    collector.take(keys);
}

bool messageGrams(Message &message, std::vector<quint32> &keys)
{
    keys.clear();
    MessageTexts texts;
    if (!messageTexts(message, texts))
        return false;
    textGrams(texts, keys);
    return true;
}
