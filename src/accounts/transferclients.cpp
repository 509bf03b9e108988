#include "accounts/transferclients.h"

#include <QHash>

namespace {

QHash<qint32, TransferClientFactory> &clientFactories()
{
    static QHash<qint32, TransferClientFactory> factories;
    return factories;
}

} // namespace

void registerTransferClient(qint32 accountType, TransferClientFactory factory)
{
    clientFactories().insert(accountType, std::move(factory));
}

TransferClientFactory transferClientFactory(qint32 accountType)
{
    return clientFactories().value(accountType);
}

void clearTransferClientsForTesting()
{
    clientFactories().clear();
}
