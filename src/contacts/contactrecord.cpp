/*
 * Re-breaks the street lines of a record's home and work address.
 */
#include "contacts/contactrecord_p.h"

#include <QStringList>

namespace {

void reflow(ContactAddress &block)
{
    QString joined = block.address + QLatin1Char('\n') + block.address2 + QLatin1Char('\n')
        + block.address3;
    joined.remove(QLatin1Char('\r'));
    QStringList lines = joined.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // "a\n\nb", "c" and "d" become "a", "b" and "c, d"; a missing line becomes empty.
    block.address = lines.value(0);
    block.address2 = lines.value(1);
    block.address3 = lines.size() > 2 ? lines.mid(2).join(QStringLiteral(", ")) : QString();
}

} // namespace

void ContactRecord::reflowAddressLines()
{
    reflow(home);
    reflow(work);
}
