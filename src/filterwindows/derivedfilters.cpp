/*
 * Turns existing messages into ready-filled filters and opens each in a filter editor.
 * deriveFilter() reduces the headers of several messages to those they have in common and makes
 * clauses of them. The two kill functions build a single clause from one message and share
 * openKillEditor(), which adds the action and the options. Nothing is saved here: the editor
 * receives the values and is shown.
 */
#include "filterwindows/derivedfilters_p.h"

#include "filterwindows/filtereditor_p.h"

#include "filters/filter.h"
#include "message/addresses.h"
#include "message/message.h"
#include "store/group.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/waitcursor.h"

#include <QCoreApplication>
#include <QMap>
#include <QTabWidget>

namespace {

QString derivedText(const char *source)
{
    return QCoreApplication::translate("DerivedFilters", source);
}

// Lines that differ from copy to copy of the same message, or that every message carries.
const QStringList excludedHeaders = {
    QStringLiteral("delivered-to"), QStringLiteral("envelope-to"), QStringLiteral("forwarding-to"),
    QStringLiteral("mime-version"), QStringLiteral("precedence"),  QStringLiteral("received"),
    QStringLiteral("status"),       QStringLiteral("x-envelope-to"), QStringLiteral("x-forwarding-to"),
    QStringLiteral("x-no-archive"),
};

// To kill a message here means to mark it read, not to delete it.
FilterActions markRead()
{
    return {FilterAction{FilterActionType::MarkRead, {QString()}}};
}

// The filter is set for the kind of message it came from, either mail or news but not both, and to
// expire when unused for a week.
void openKillEditor(const QString &name, const FilterClause &clause, bool news, QWidget *parent)
{
    auto *editor = new FilterEditor({.name = name,
                                     .criteria = {clause},
                                     .actions = markRead(),
                                     .receivingMail = !news,
                                     .receivingNews = news,
                                     .expireWhenUnusedForAWeek = true},
                                    parent);
    editor->show();
}

} // namespace

void deriveFilter(const MessageRefList &messages, QWidget *parent)
{
    WaitCursor busy;
    bool mail = false;
    bool news = false;
    bool first = true;
    QMap<QString, QString> common;
    for (const MessageRef &ref : messages) {
        // References without a group are passed over; if none has one, common stays empty and the
        // user gets the notice below.
        if (!ref.group)
            continue;
        const Message message(ref.group->messageData(ref.number), ref.group, ref.number);
        (message.isNews() ? news : mail) = true;
        const QMap<QString, QString> fields = message.headerFields(excludedHeaders);
        // A flag rather than a test for an empty map: when the first two messages share nothing,
        // common is empty, and the third would otherwise fill it again with its own headers.
        if (first) {
            common = fields;
            first = false;
            continue;
        }
        // Keeps a header only if this message has it with the same value, so common can only
        // shrink. erase() returns the next entry, hence no step forward in that branch.
        for (auto it = common.begin(); it != common.end();) {
            const auto found = fields.constFind(it.key());
            if (found == fields.constEnd() || *found != it.value())
                it = common.erase(it);
            else
                ++it;
        }
    }
    FilterClauseList clauses;
    for (auto it = common.cbegin(); it != common.cend(); ++it) {
        // A value of several lines gives one clause for each line: "a" and "b" under one name
        // become two clauses joined by And.
        for (const QString &line : it.value().split(QLatin1Char('\n')))
            clauses << FilterClause{FilterConj::And, it.key(), 3, line};
    }
    if (clauses.isEmpty()) {
        const QString notice =
            derivedText("%1 is unable to find any characteristics that these messages share").arg(appName());
        showMessageTo(parent, MessageInformation, "%s", notice.toUtf8().constData());
        return;
    }
    // A selection of both mail and news messages sets both flags.
    auto *editor = new FilterEditor({.criteria = clauses, .receivingMail = mail, .receivingNews = news}, parent);
    editor->show();
    editor->tabWidget()->setCurrentWidget(editor->criteriaPage());
}

void createKillFilter(const Message &message, const QString &header, bool address, QWidget *parent)
{
    QString value = message.header(header, true);
    if (address)
        value = extractAddress(value);
    // Both values go in with one arg() call, so a "%1" or "%2" inside the header's value stays as
    // it is; chained calls would replace it.
    const QString name = derivedText("Kill if '%1' contains '%2'").arg(header, value);
    openKillEditor(name, FilterClause{FilterConj::And, header, 1, value}, message.isNews(), parent);
}

void createKillDescendantsFilter(const Message &message, QWidget *parent)
{
    // Followups name their ancestors' Message-IDs in References, so this one value covers replies
    // to replies as well.
    const QString messageId = message.header(QStringLiteral("Message-ID"));
    if (messageId.isEmpty())
        return;
    // The text holds "%s", which arg() does not fill, so the ID is put in by replace().
    QString name = derivedText("Kill descendants of '%s'");
    name.replace(QLatin1String("%s"), messageId);
    openKillEditor(name, FilterClause{FilterConj::And, QStringLiteral("References"), 1, messageId},
                   message.isNews(), parent);
}
