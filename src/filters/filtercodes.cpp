/*
 * Converts between the integer codes of a filter's joins, operators, actions and expiry modes and
 * their keywords and labels. A code is the one-based position of a row in its table and 0 means no
 * match, so the order of the rows defines the codes. The templates do the bounds check and the
 * scan, and the public functions bind them to a table. Labels from textAt are translated in the
 * "Filter" context, while keywords stay plain Latin-1.
 */
#include "filters/filter.h"

#include <QCoreApplication>

namespace {

struct CodeWords
{
    const char *keyword;
    const char *text;
};

const CodeWords conjWords[] = {{"And", "  AND"}, {"Or", "    OR"}};

// Codes run from 1 for "><" to 10 for "!~". Clause matching switches on these numbers, so a row
// can't be moved without changing it too.
const CodeWords opWords[] = {
    {"><", "contains"},
    {"<>", "does not contain"},
    {"==", "is equal to"},
    {"!=", "is not equal to"},
    {"<", "is less than"},
    {"<=", "is less than or equal to"},
    {">", "is greater than"},
    {">=", "is greater than or equal to"},
    {"~=", "passes a regular expression match with"},
    {"!~", "fails a regular expression match with"},
};

// Runs parallel to opWords: code 3 is "==" there and "is equal to" here. A change of order or
// length must be made in both.
const char *const clauseFormats[] = {
    "%s '%s' contains '%s'",
    "%s '%s' does not contain '%s'",
    "%s '%s' is equal to '%s'",
    "%s '%s' is not equal to '%s'",
    "%s '%s' is less than '%s'",
    "%s '%s' is less than or equal to '%s'",
    "%s '%s' is greater than '%s'",
    "%s '%s' is greater than or equal to '%s'",
    "%s '%s' matches regular expression '%s'",
    "%s '%s' does not match regular expression '%s'",
};

// The enum value is cast to int and used as the position, so the rows must follow the numbering of
// FilterActionType.
const CodeWords actionWords[] = {
    {"Junk", "Place message in waste basket"},
    {"Delete", "Delete message"},
    {"CopyTo", "Copy message to '%s'"},
    {"MoveTo", "Move message to '%s'"},
    {"IncreaseBy", "Increase score by '%s'"},
    {"DecreaseBy", "Decrease score by '%s'"},
    {"MultiplyBy", "Multiply score by '%s'"},
    {"DivideBy", "Divide score by '%s'"},
    {"SetTo", "Set score to '%s'"},
    {"MarkRead", "Mark message as read"},
    {"MarkUnread", "Mark message as unread"},
    {"MarkReplied", "Mark message as replied"},
    {"MarkUnreplied", "Mark message as unreplied"},
    {"MarkFlagged", "Flag message"},
    {"MarkUnflagged", "Unflag message"},
    {"Colour", "Colour message '%s'"},
    {"PlaySample", "Play sound '%s'"},
    {"AddHeader", "Add header '%s'"},
    {"AppendFile", "Append to file '%s'"},
    {"ExtractAttachments", "Extract attachments to '%s'"},
    {"AddToAddressBook", "Add to address book from '%s'"},
    {"Reply", "Reply using template '%s'"},
    {"Forward", "Forward to '%s'"},
    {"ForwardAttachment", "Forward as attachment to '%s'"},
    {"Bounce", "Bounce to '%s'"},
};

const CodeWords expiryWords[] = {
    {"Never", "Keep filter forever"},
    {"WhenUnused", "Remove if not matched for"},
    {"AfterTime", "Remove after"},
};

const char *const intervalWords[] = {"Days", "Weeks", "Months"};

QString translatedCode(const char *text)
{
    return QCoreApplication::translate("Filter", text);
}

// N is deduced from the table, so the range check follows when a row is added.
template <std::size_t N>
QString keywordAt(const CodeWords (&table)[N], int value)
{
    return value >= 1 && value <= int(N) ? QString::fromLatin1(table[value - 1].keyword) : QString();
}

template <std::size_t N>
QString textAt(const CodeWords (&table)[N], int value)
{
    return value >= 1 && value <= int(N) ? translatedCode(table[value - 1].text) : QString();
}

// The comparison is exact and heeds case: "Or" gives 2, "or" gives 0. The lookups by code turn 0
// into an empty string.
template <std::size_t N>
int valueOfKeyword(const CodeWords (&table)[N], const QString &text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(table[i].keyword))
            return int(i) + 1;
    }
    return 0;
}

} // namespace

QString conjKeyword(int value) { return keywordAt(conjWords, value); }
QString conjLabel(int value) { return textAt(conjWords, value); }
QString opSymbol(int value) { return keywordAt(opWords, value); }
QString actionKeyword(FilterActionType value) { return keywordAt(actionWords, int(value)); }
QString actionDescriptionFormat(FilterActionType value) { return textAt(actionWords, int(value)); }
QString expiryKeyword(int value) { return keywordAt(expiryWords, value); }
QString expiryLabel(int value) { return textAt(expiryWords, value); }
int conjFromKeyword(const QString &text) { return valueOfKeyword(conjWords, text); }
int opFromSymbol(const QString &text) { return valueOfKeyword(opWords, text); }
FilterActionType actionFromKeyword(const QString &text)
{
    return FilterActionType(valueOfKeyword(actionWords, text));
}
int expiryFromKeyword(const QString &text) { return valueOfKeyword(expiryWords, text); }

QString clauseFormat(int value)
{
    // The limit is the length of clauseFormats written by hand, so it must change with that table.
    return value >= 1 && value <= 10 ? translatedCode(clauseFormats[value - 1]) : QString();
}

QString intervalName(int value)
{
    return value >= 1 && value <= 3 ? translatedCode(intervalWords[value - 1]) : QString();
}

int intervalFromName(const QString &text)
{
    // Compares with the untranslated words, whereas intervalName hands out translated ones.
    for (int i = 0; i < 3; ++i) {
        if (text == QLatin1String(intervalWords[i]))
            return i + 1;
    }
    return 0;
}

QStringList operatorNames()
{
    // Untranslated, in table order: list index plus one is the operator's code.
    QStringList names;
    for (const CodeWords &word : opWords)
        names.append(QString::fromLatin1(word.text));
    return names;
}

QStringList actionDescriptions()
{
    QStringList texts;
    for (const CodeWords &word : actionWords) {
        QString text = QString::fromLatin1(word.text);
        // The suffix with its leading blank is five characters, so "Copy message to '%s'" becomes
        // "Copy message to".
        if (text.endsWith(QLatin1String(" '%s'")))
            text.chop(5);
        texts.append(text);
    }
    return texts;
}
