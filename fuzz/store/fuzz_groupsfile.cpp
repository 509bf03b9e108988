// libFuzzer target: any bytes as the groups file "Groups/Index". Parsing never fails, and
// what it read, written back and parsed again, gives the same entries: a name or text
// field that cannot survive the round trip would be lost at the next save. The writer
// leaves TABs and line ends out of the verbatim fields, so those are compared without.
#include "store/groupsfile.h"

#include <cstdint>
#include <cstdlib>

namespace {

QString kept(QString text)
{
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    GroupsFileContents contents = parseGroupsFile(bytes);
    for (GroupsFileEntry &entry : contents.entries) {
        entry.columnString = kept(entry.columnString);
        entry.sortString = kept(entry.sortString);
        entry.grouping = kept(entry.grouping);
    }
    const QByteArray written = groupsFileBytes(contents);
    const GroupsFileContents again = parseGroupsFile(written);
    if (!again.endMark || again.lastGroupId != contents.lastGroupId
        || again.entries.size() != contents.entries.size())
        abort();
    for (qsizetype i = 0; i < contents.entries.size(); ++i) {
        if (!(contents.entries.at(i) == again.entries.at(i)))
            abort();
    }
    if (groupsFileBytes(again) != written)
        abort();
    return 0;
}
