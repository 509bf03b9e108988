// libFuzzer target: arbitrary article bytes through the parts of storing that read them
// without a store: the cross-post header put in, the attachments mark, the newsgroup names.
#include "store/storing.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray line = "Xref: orvane a.b:1 c.d:2";

    QByteArray article = raw;
    insertXref(article, line);
    // The line always lands whole; with a header block a second insert replaces it instead
    // of adding another.
    if (!article.contains(line))
        std::abort();
    if (raw.contains("\n\n")) {
        QByteArray again = article;
        insertXref(again, line);
        if (again != article)
            std::abort();
    }

    const qsizetype split = raw.indexOf('\n');
    const QString contentType = QString::fromLatin1(split < 0 ? raw : raw.left(split));
    hasAttachments(contentType, raw);

    for (const QString &name : newsgroupNames(QString::fromUtf8(raw))) {
        if (name.isEmpty() || name != name.trimmed() || name.contains(QLatin1Char(',')))
            std::abort();
    }
    return 0;
}
