// libFuzzer target: arbitrary bytes read as a MailingLists file; the lists written back and
// read again must keep their texts and flags.
#include "filters/mailinglist.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(data), qsizetype(size));
    const MailingListsFileContents contents = parseMailingListsText(text);
    mailingListStore().setLastId(contents.lastId);
    for (const MailingListLine &l : contents.lines) {
        // Id -1 keeps the list out of the counter; no group or filter exists here.
        MailingList *list = new MailingList(-1, l.name, l.address, l.subscribe, l.unsubscribe, nullptr,
                                            nullptr, l.flags, l.subjectTag);
        list->stripSubjectTag(l.name);
    }
    const MailingListsFileContents again = parseMailingListsText(mailingListsFileText());
    deleteAllMailingLists();
    if (!again.endSeen || again.lines.size() != contents.lines.size())
        abort();
    for (qsizetype i = 0; i < again.lines.size(); ++i) {
        const MailingListLine &a = contents.lines.at(i);
        const MailingListLine &b = again.lines.at(i);
        if (a.name != b.name || a.address != b.address || a.subscribe != b.subscribe
            || a.unsubscribe != b.unsubscribe || a.flags != b.flags || a.subjectTag != b.subjectTag)
            abort();
    }
    return 0;
}
