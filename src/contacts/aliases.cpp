#include "contacts/aliases.h"

#include "contacts/contact.h"
#include "contacts/contactstore.h"
#include "message/addresses.h"
#include "toolkit/util/showmessage.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

namespace {

// Aliases come from the user's own book, but imports fill aliases and addresses from other
// programs' files: a chain deep enough to exhaust the stack, or aliases that each name
// another alias twice (doubling the text at every level), must not hang or crash the field
// that expands them. Beyond these bounds an entry stays as typed.
constexpr int maximumDepth = 64;
constexpr int maximumExpansions = 100000;

int depth = 0;
int expansions = 0;

void showLoopMessage()
{
    showMessageTo(QApplication::activeWindow(), MessageInformation, "%s",
                  "One or more of your aliases refers to itself\n(possibly through other "
                  "aliases).  The alias\nhas not been expanded any further.");
}

} // namespace

QString expandAliases(const QString &text, bool top)
{
    if (text.isEmpty())
        return QString();
    // Every mark is false between expansions: registration clears it and each contact's own
    // expansion clears it again when it ends, so a top-level call needs no pass over the book.
    if (top) {
        depth = 0;
        expansions = 0;
    }
    QStringList contributions;
    for (const QString &entry : splitAddressList(text)) {
        Contact *c = findContactByAlias(entry.trimmed());
        if (!c || (!c->isDistributionList() && c->emailAddress().isEmpty())
            || depth >= maximumDepth || expansions >= maximumExpansions) {
            contributions << entry.trimmed();
            continue;
        }
        if (c->visited) {
            showLoopMessage();
            continue;
        }
        c->visited = true;
        ++expansions;
        if (c->isDistributionList()) {
            contributions << readDistributionList(c->listFileName());
        } else {
            const QString address = c->emailAddress();
            ++depth;
            const QString expanded = expandAliases(address, false);
            --depth;
            if (expanded != address) {
                contributions << expanded;
            } else if (!address.contains(QLatin1Char(',')) && !c->fullName(false).isEmpty()) {
                contributions << c->sendingAddress(false).trimmed();
            } else {
                contributions << address.trimmed();
            }
        }
        c->visited = false;
    }
    return contributions.join(QStringLiteral(", "));
}

QString readDistributionList(const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageInformation, "Unable to expand distribution list");
        return QString();
    }
    QString text = QString::fromLocal8Bit(file.readAll());
    text.remove(QLatin1Char('\r'));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral(", "));
}

bool addAddressesToContacts(const QString &text)
{
    for (const QString &entry : splitAddressList(text)) {
        const QString name = extractRealName(entry, false, true);
        const QString address = extractAddress(entry, false);
        if (address.isEmpty() || findContactByAddress(address))
            continue;
        new Contact(name, address, QString(), true);
    }
    return true;
}
