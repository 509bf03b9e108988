// libFuzzer target: arbitrary bytes read as the Agent newsreader's and the RISC OS edition's
// address-book files; every entry kept has a name (Agent) and no address starting with "#"
// (RISC OS).
#include "contacts/fileimporters_p.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const AgentEntry &entry : parseAgentAddressBook(text)) {
        if (entry.name.isEmpty())
            abort();
    }
    for (const RiscOsEntry &entry : parseRiscOsAddressBook(text)) {
        if (entry.address.startsWith(QLatin1Char('#')) || entry.name != entry.name.trimmed())
            abort();
    }
    return 0;
}
