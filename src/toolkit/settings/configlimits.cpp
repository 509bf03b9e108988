/*
 * Judges whether the text of a setting can be taken, without storing or changing anything.
 * takeLines in config.cpp calls configValueFits before takeValue, and a false answer leaves the
 * key at its current value. The key's type picks the check: a number must lie in the range
 * configRange gives, a boolean must be one of two words, and text is limited in length, with
 * number lists and work times also parsed piece by piece.
 */
#include "toolkit/settings/configlimits_p.h"

#include <QString>

namespace {

// Decimal digits with an optional "-", as the file writes numbers; false for anything
// else or a number beyond 64 bits' worth of digits.
bool decimalNumber(QStringView text, qint64 *value)
{
    qsizetype at = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (negative)
        ++at;
    // Refuses an empty text and a lone "-". Eighteen digits stay below 10^18, so the sum in the
    // loop cannot overflow 64 bits; leading zeros count as digits too.
    if (at == text.size() || text.size() - at > 18)
        return false;
    qint64 number = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c - u'0');
    }
    *value = negative ? -number : number;
    return true;
}

bool numberWithin(QStringView text, qint64 minimum, qint64 maximum)
{
    qint64 value = 0;
    return decimalNumber(text, &value) && value >= minimum && value <= maximum;
}

// The integer lists of geometry, splitters, column widths and tabs: empty pieces are
// skipped by their reader, every other one is a 32-bit number.
bool integerList(QStringView text)
{
    // "10,,-5" passes as 10 and -5, and an empty text passes as a list of none. "1, 2" fails,
    // because the space is not a digit.
    for (const QStringView piece : text.tokenize(u',', Qt::SkipEmptyParts)) {
        if (!numberWithin(piece, INT32_MIN, INT32_MAX))
            return false;
    }
    return true;
}

// "CalendarWorkTimes": ";"-separated days of "-"-separated times of day written as hours
// times 100 plus minutes; the reader takes four digits at most for a time.
bool workTimes(QStringView text)
{
    // Empty days are kept as tokens but hold no times, so "900-1230;;800-1200" passes; "900-12000"
    // fails on its five-digit time.
    for (const QStringView day : text.tokenize(u';')) {
        for (const QStringView time : day.tokenize(u'-', Qt::SkipEmptyParts)) {
            if (!numberWithin(time, 0, 9999))
                return false;
        }
    }
    return true;
}

// Text keys whose value must parse as integers. A list key not named here would be accepted as
// free text of any content within the length limit.
bool isIntegerList(ConfigKey key)
{
    switch (key) {
    case ConfigKey::GroupListWidths:
    case ConfigKey::GroupTabs:
    case ConfigKey::WindowSplitter1:
    case ConfigKey::WindowSplitter2:
    case ConfigKey::WindowSizeAddressBook:
    case ConfigKey::WindowSizeAddressPicker:
    case ConfigKey::WindowSizeCalendar:
    case ConfigKey::WindowSizeGroupList:
    case ConfigKey::WindowSizeGroupPicker:
    case ConfigKey::WindowSizeGroupViewer:
    case ConfigKey::WindowSizeMain:
    case ConfigKey::WindowSizeMsgViewer:
    case ConfigKey::WindowSizeSend:
        return true;
    default:
        return false;
    }
}

constexpr qint64 colourMaximum = 0xFFFFFF;

} // namespace

ConfigRange configRange(ConfigKey key)
{
    // Goes by the stored name and comes before the switch, so a colour key needs no case of its
    // own. Both ends are allowed: 16777215 fits, 16777216 does not.
    if (QByteArrayView(configKeyInfo(key).storedName).contains("Colour"))
        return {0, colourMaximum};
    switch (key) {
    case ConfigKey::AutoOpenGroup:
    case ConfigKey::InheritFolder:
    case ConfigKey::InheritList:
    case ConfigKey::InheritMailbox:
    case ConfigKey::InheritNewsgroup:
        return {0, INT32_MAX};
    case ConfigKey::BayesMaxTokens:
        return {0, 100000000};
    case ConfigKey::BayesRequiredMessages:
        return {0, 1000};
    case ConfigKey::BayesThreshold:
    case ConfigKey::CompressionThreshold:
        return {0, 100};
    case ConfigKey::FetchConcurrency:
        return {0, 1000};
    case ConfigKey::MaxSMTPRecipients:
        return {1, 1000};
    case ConfigKey::NewNewsgroupArticles:
        return {0, 100000};
    case ConfigKey::MainLogSize:
    case ConfigKey::TrimLogs:
        return {0, 1000000};
    case ConfigKey::ReadWrapWidth:
    case ConfigKey::SendWrapWidth:
        return {1, 10000};
    case ConfigKey::RememberPassphrases:
    case ConfigKey::SendAutoSaveInterval:
        return {0, 10000};
    case ConfigKey::ImageCacheSize:
        return {0, INT32_MAX};
    case ConfigKey::ImageFetchConcurrency:
    case ConfigKey::POPTimeout:
        // A minimum of 1 makes a stored 0 count as a value that does not fit.
        return {1, INT32_MAX};
    case ConfigKey::LastTidy:
        return {0, 99991231};
    default:
        return {};
    }
}

bool configValueFits(ConfigKey key, QStringView value)
{
    switch (configKeyInfo(key).type) {
    case ConfigType::Integer: {
        const ConfigRange range = configRange(key);
        return numberWithin(value, range.minimum, range.maximum);
    }
    case ConfigType::Boolean:
        // The match is exact, including case. takeValue reads everything but "true" as false, so
        // without this test "True" would silently switch a setting off.
        return value == u"true" || value == u"false";
    case ConfigType::Text:
        // Checked before the list parsers, so it limits lists and work times as well as free text.
        if (value.size() > configTextLimit)
            return false;
        if (isIntegerList(key))
            return integerList(value);
        if (key == ConfigKey::CalendarWorkTimes)
            return workTimes(value);
        return true;
    }
    return false;
}
