/*
 * Orders contacts by surname and then first name, or by first name alone when the setting asks for
 * it. compareContacts collates two contacts directly, while contactSortKeys prepares collation
 * keys that compareSortKeys can compare many times over. Both start from the same lower-cased
 * names and share one collator, so they agree.
 */
#include "contacts/contact.h"
#include "contacts/contactstore.h"
#include "toolkit/settings/config.h"

#include <QCollator>

namespace {

struct SortKeys
{
    QString name;
    QString surname;
};

SortKeys sortKeys(const Contact *c, bool byFirstName)
{
    SortKeys keys;
    QString name = c->fullName(false);
    if (name.isEmpty())
        name = c->organisation();
    keys.surname = c->surname();
    if (keys.surname.isEmpty() && !c->isFolder() && !byFirstName) {
        // Both words in the first name: the last one sorts as the surname.
        const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
        // "Mary Ann Smith" splits at the last blank, index 8, into surname "Smith" and name "Mary
        // Ann". A single word becomes the surname and leaves the name empty.
        if (blank < 0) {
            keys.surname = name;
        } else {
            keys.surname = name.mid(blank + 1);
            keys.name = name.left(blank);
        }
    } else {
        keys.name = c->firstName();
    }
    keys.name = keys.name.toLower();
    keys.surname = keys.surname.toLower();
    return keys;
}

// The collation of the user's locale, as localeAwareCompare uses it; sort keys made with it
// order exactly as its comparisons do.
QCollator &collator()
{
    static QCollator shared{QLocale()};
    return shared;
}

} // namespace

ContactSortKeys contactSortKeys(const Contact *contact)
{
    const bool byFirstName = Config::getBool(ConfigKey::SortByFirstName);
    const SortKeys keys = sortKeys(contact, byFirstName);
    return {collator().sortKey(keys.name), collator().sortKey(keys.surname), byFirstName};
}

int compareSortKeys(const ContactSortKeys &a, const ContactSortKeys &b)
{
    // Only a's flag is read, so both keys must have been made under the same setting.
    if (a.byFirstName)
        return a.name.compare(b.name);
    const int bySurname = a.surname.compare(b.surname);
    return bySurname != 0 ? bySurname : a.name.compare(b.name);
}

int compareContacts(Contact *a, Contact *b)
{
    a = resolveLink(a);
    b = resolveLink(b);
    // Compared after links are resolved, so a link equals its target, and two missing contacts are
    // equal. A single missing one sorts first.
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    const bool byFirstName = Config::getBool(ConfigKey::SortByFirstName);
    const SortKeys left = sortKeys(a, byFirstName);
    const SortKeys right = sortKeys(b, byFirstName);
    if (byFirstName)
        return collator().compare(left.name, right.name);
    const int bySurname = collator().compare(left.surname, right.surname);
    return bySurname != 0 ? bySurname : collator().compare(left.name, right.name);
}
