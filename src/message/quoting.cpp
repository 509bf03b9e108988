// Texts put above quoted or saved message text.
#include "message/message.h"

#include "message/addresses.h"
#include "message/dates.h"
#include "toolkit/settings/config.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

// The English source text is the lookup key in the "Message" context and comes back unchanged when
// no translation is found.
QString quotingText(const char *text)
{
    return QCoreApplication::translate("Message", text);
}

} // namespace

// Expands the configured pattern in one pass. Inserted values are not scanned again, so a "%" in a
// sender's name stays as it is. For example "100%% %d" on 5 March gives "100% 5 Mar".
QString Message::attribution(bool personal) const
{
    const QString pattern = Config::getString(personal ? ConfigKey::AttributionTextPersonal
                                                       : ConfigKey::AttributionText);
    // A message without a readable date gives 0: its date and time placeholders stay empty
    // rather than naming the start of 1970.
    const qint64 seconds = date();
    const QDateTime when = seconds ? QDateTime::fromSecsSinceEpoch(seconds).toLocalTime() : QDateTime();
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A "%" at the very end is copied literally, which also keeps the ++i below inside the
        // pattern.
        if (c != QLatin1Char('%') || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        // Steps onto the code letter, so the loop resumes behind it. Case is ignored, and an
        // unknown code vanishes together with its "%".
        switch (pattern.at(++i).toLower().unicode()) {
        case '%': out += QLatin1Char('%'); break;
        case 'd': out += when.toString(QStringLiteral("d MMM")); break;
        case 'e': out += extractAddress(from()); break;
        case 'f': out += from(); break;
        case 'm': out += messageId(); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += extractRealName(from(), false, true); break;
        case 't': out += when.toString(QStringLiteral("h:mm")); break;
        case 'y': out += when.toString(QStringLiteral("d MMM yyyy")); break;
        default: break;
        }
    }
    return out;
}

// The date line is written in every case, the others only when they have a value. Each is already
// closed by a line feed, so the one added at the end makes the blank line that parts this block
// from the text below.
QString Message::quoteHeader() const
{
    QString out = quotingText("Date: %1\n").arg(formatLongDate(date()));
    const struct
    {
        const char *format;
        QString value;
    } lines[] = {{"From: %1\n", from()},
                 {"To: %1\n", to()},
                 {"Cc: %1\n", cc()},
                 {"Newsgroups: %1\n", newsgroups()},
                 {"Subject: %1\n", subject()}};
    for (const auto &line : lines)
        if (!line.value.isEmpty())
            out += quotingText(line.format).arg(line.value);
    return out + QLatin1Char('\n');
}

// Gives label and value pairs, in display order, where quoteHeader() builds finished text.
QList<QPair<QString, QString>> Message::displayHeaders() const
{
    QList<QPair<QString, QString>> pairs;
    pairs.append({quotingText("Date"), formatLongDate(date())});
    const struct
    {
        const char *label;
        QString value;
    } addressed[] = {{"From", from()}, {"To", to()}, {"CC", cc()}, {"Newsgroups", newsgroups()}};
    for (const auto &entry : addressed)
        if (!entry.value.isEmpty())
            pairs.append({quotingText(entry.label), removeQuotes(entry.value)});
    // Kept out of the table above because removeQuotes() is meant for address-like values;
    // quotation marks in a subject have to stay.
    const QString text = subject();
    if (!text.isEmpty())
        pairs.append({quotingText("Subject"), text});
    return pairs;
}
