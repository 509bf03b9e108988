#include "contacts/contact.h"
#include "contacts/contactstore.h"
#include "toolkit/settings/config.h"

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

} // namespace

int compareContacts(Contact *a, Contact *b)
{
    a = resolveLink(a);
    b = resolveLink(b);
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
        return QString::localeAwareCompare(left.name, right.name);
    const int bySurname = QString::localeAwareCompare(left.surname, right.surname);
    return bySurname != 0 ? bySurname : QString::localeAwareCompare(left.name, right.name);
}
