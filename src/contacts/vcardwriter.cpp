/*
 * Builds the text of one vCard from a contact, as version 2.1 or 3.0. The lines are gathered whole
 * in a list, without line ends; the loop at the end adds the CRLFs and folds long lines for 3.0
 * only. In lines of several components each text goes through escapeText first, and the semicolons
 * between the components are added raw afterwards.
 */
#include "contacts/vcard_p.h"

#include "contacts/contact.h"
#include "toolkit/util/escaping.h"

#include <QStringList>

namespace {

QString esc(const QString &text)
{
    return escapeText(text, QStringLiteral(":;,"), false);
}

// The street lines as one component: its commas separate lines, not components.
QString street(const ContactAddress &block)
{
    // Empty lines are skipped so that no stray comma appears: "Mill House", "" and "High Street"
    // give "Mill House, High Street".
    QStringList lines;
    for (const QString &line : {block.address, block.address2, block.address3}) {
        if (!line.isEmpty())
            lines << line;
    }
    return escapeText(lines.join(QStringLiteral(", ")), QStringLiteral(":;"), false);
}

// The two empty components in front are the post office box and the extended address, so the
// street comes third, as the standard's fixed order requires. The line is written even when the
// address is empty.
QString adrLine(const char *type, const ContactAddress &block)
{
    return QLatin1String("ADR;TYPE=") + QLatin1String(type) + QLatin1String(":;;") + street(block)
        + QLatin1Char(';') + esc(block.town) + QLatin1Char(';') + esc(block.county)
        + QLatin1Char(';') + esc(block.postcode) + QLatin1Char(';') + esc(block.country);
}

void addIfSet(QStringList &lines, const char *prefix, const QString &value)
{
    if (!value.isEmpty())
        lines << QLatin1String(prefix) + esc(value);
}

// Pieces of 75 characters, continuation lines starting with a blank; a pair of surrogates
// stays in one piece, since half of one cannot be written in any encoding.
QString folded(const QString &line)
{
    constexpr qsizetype width = 75;
    if (line.size() <= width)
        return line + QLatin1String("\r\n");
    QString out;
    qsizetype from = 0;
    bool first = true;
    while (from < line.size()) {
        qsizetype length = qMin(width, line.size() - from);
        // A cut right after a high surrogate moves back by one unit, which makes the piece 74
        // units long and starts the next with the whole pair.
        if (from + length < line.size() && line.at(from + length - 1).isHighSurrogate()
            && length > 1)
            --length;
        // The blank comes on top of the width: 160 units give pieces of 75, 75 and 10, written as
        // lines of 75, 76 and 11.
        if (!first)
            out += QLatin1Char(' ');
        out += line.mid(from, length) + QLatin1String("\r\n");
        from += length;
        first = false;
    }
    return out;
}

} // namespace

QString writeVCard(const Contact &contact, bool version21)
{
    const ContactAddress home = contact.homeAddress();
    const ContactAddress work = contact.workAddress();
    QStringList lines;
    // readCards upper-cases this value before comparing it, so the mixed case still marks a card.
    lines << QStringLiteral("BEGIN:vCard");
    lines << (version21 ? QStringLiteral("VERSION:2.1") : QStringLiteral("VERSION:3.0"));
    // Five components by position: surname, first name, an empty one for further names, title, and
    // an empty suffix.
    lines << QLatin1String("N:") + esc(contact.surname()) + QLatin1Char(';')
            + esc(contact.firstName()) + QLatin1String(";;") + esc(contact.title())
            + QLatin1Char(';');
    // simplified() removes the blanks that an empty title or name leaves behind, so no title,
    // "Ann" and "Lee" give "Ann Lee".
    const QString formatted =
        (contact.title() + QLatin1Char(' ') + contact.firstName() + QLatin1Char(' ')
         + contact.surname()).simplified();
    lines << QLatin1String("FN:") + esc(formatted);
    lines << adrLine("home", home);
    lines << adrLine("work", work);
    addIfSet(lines, "TEL;TYPE=home,voice:", home.phone);
    addIfSet(lines, "TEL;TYPE=home,fax:", home.fax);
    addIfSet(lines, "TEL;TYPE=home,cell:", home.mobile);
    addIfSet(lines, "TEL;TYPE=work,voice:", work.phone);
    addIfSet(lines, "TEL;TYPE=work,fax:", work.fax);
    addIfSet(lines, "TEL;TYPE=work,cell:", work.mobile);
    // A distribution list's address is the path of its member file, not a mailbox.
    addIfSet(lines, "EMAIL;TYPE=internet,pref:", contact.emailAddress());
    addIfSet(lines, "EMAIL;TYPE=internet:", home.email);
    addIfSet(lines, "EMAIL;TYPE=internet:", work.email);
    addIfSet(lines, "TITLE:", contact.jobTitle());
    // The department is the second component of ORG, so it is written only together with an
    // organisation.
    if (!contact.organisation().isEmpty())
        lines << QLatin1String("ORG:") + esc(contact.organisation()) + QLatin1Char(';')
                + esc(contact.department());
    // Version 2.1 gets a line for each address that is set, its text unchanged; 3.0 gets a single
    // line, with the work address used only when there is no home one.
    if (version21) {
        if (!home.url.isEmpty())
            lines << QLatin1String("URL;HOME:") + home.url;
        if (!work.url.isEmpty())
            lines << QLatin1String("URL;WORK:") + work.url;
    } else if (!home.url.isEmpty() || !work.url.isEmpty()) {
        lines << QLatin1String("URL:") + esc(home.url.isEmpty() ? work.url : home.url);
    }
    if (!contact.notes().isEmpty()) {
        // Version 2.1 knows no escaped line break: each becomes a blank.
        QString notes = contact.notes();
        if (version21)
            notes.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << QLatin1String("NOTE:") + esc(notes);
    }
    if (contact.birthday().isValid())
        lines << QLatin1String("BDAY:") + contact.birthday().toString(QStringLiteral("yyyy-MM-dd"));
    lines << QStringLiteral("END:vCard");

    QString text;
    for (const QString &line : std::as_const(lines)) {
        if (line.isEmpty())
            continue;
        text += version21 ? line + QLatin1String("\r\n") : folded(line);
    }
    return text;
}
