/*
 * Keeps one table for the whole program from account type number to client factory; registering a
 * type again replaces its factory, and an unregistered type yields an empty function that callers
 * must test.
 */
#include "accounts/transferclients.h"

#include <QHash>

namespace {

QHash<qint32, TransferClientFactory> &clientFactories()
{
    static QHash<qint32, TransferClientFactory> factories;
    return factories;
}

} // namespace

void registerTransferClient(AccountType accountType, TransferClientFactory factory)
{
    clientFactories().insert(accountTypeNumber(accountType), std::move(factory));
}

TransferClientFactory transferClientFactory(AccountType accountType)
{
    return clientFactories().value(accountTypeNumber(accountType));
}

void clearTransferClientsForTesting()
{
    clientFactories().clear();
}
