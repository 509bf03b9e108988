// libFuzzer target: "Accounts/Index" of arbitrary bytes is read as at start-up; what is
// written back must read back as the same accounts, and reading never writes the file.
#include "fuzzhome.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsfile.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

// Flattens the store into one string per account, in store order, so two states compare with a
// plain !=. The strings are copies and outlive the accounts they describe. Only these five values
// are compared; a change in another account field goes unnoticed.
QStringList describe()
{
    QStringList out;
    for (const Account *account : accountStore().accounts())
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(account->name())
                   .arg(account->id())
                   .arg(accountTypeNumber(account->type()))
                   .arg(account->flags())
                   .arg(account->hierarchyDelimiter());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzhome::enter();
    const QString path = configDirectory() + QStringLiteral("/Accounts/Index");
    // A backup left over from an earlier input must not play a part in this one.
    QFile::remove(path + QStringLiteral(".backup"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        // The inner scope closes the file, and so flushes it, before readAccounts() opens the same
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    // The result is ignored because arbitrary bytes may well be refused; either way the file must
    // still hold exactly the input.
    readAccounts(false);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
        __builtin_trap();
    file.close();

    accountStore().setDirty(true);
    if (writeAccounts()) {
        const QStringList first = describe();
        if (!readAccounts(false) || describe() != first)
            __builtin_trap();
    }
    // The store outlives this call and libFuzzer runs many inputs in one process, so accounts,
    // last id and dirty flag are all put back.
    deleteAllAccounts();
    accountStore().setLastId(0);
    accountStore().setDirty(false);
    return 0;
}
