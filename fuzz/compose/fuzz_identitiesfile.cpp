// libFuzzer target: arbitrary bytes read as an identities file, ids repaired, written back
// and read again; the second reading must give the same identities.
#include "compose/identitiesfile_p.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(data), qsizetype(size));
    IdentitiesFileContents contents = parseIdentitiesFile(text);
    // Ids read from the file may be zero or repeated. With two entries of id 3, for instance, one
    // has to get another id here, or the loop below aborts.
    repairIdentityIds(contents);
    QSet<int> ids;
    for (const IdentityEntry &entry : std::as_const(contents.entries)) {
        if (entry.id == 0 || ids.contains(entry.id))
            abort();
        ids.insert(entry.id);
    }
    // The file text is put together here: the last id on its own line, one line per identity, then
    // the "end" line that endSeen looks for. No line break is added after an entry, so
    // identityFileLine() has to supply it.
    QString written = QString::number(contents.lastIdentityId) + QLatin1Char('\n');
    for (const IdentityEntry &entry : std::as_const(contents.entries))
        written += identityFileLine(entry);
    written += QStringLiteral("end\n");
    // This result is not repaired again: the ids must survive the round trip as they were written.
    const IdentitiesFileContents again = parseIdentitiesFile(written);
    if (!again.endSeen || again.entries.size() != contents.entries.size()
        || again.lastIdentityId != contents.lastIdentityId)
        abort();
    // Entries are compared by position, so a changed order fails too; the size check above keeps
    // both at(i) calls in range.
    for (qsizetype i = 0; i < again.entries.size(); ++i) {
        const IdentityEntry &a = contents.entries.at(i);
        const IdentityEntry &b = again.entries.at(i);
        if (a.id != b.id || a.name != b.name || a.email != b.email || a.flags != b.flags
            || a.hostName != b.hostName || a.pgpUserId != b.pgpUserId
            || a.sentMailFolder != b.sentMailFolder)
            abort();
    }
    return 0;
}
