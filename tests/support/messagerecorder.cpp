/*
 * Collects reports through a message handler that captures this, so the destructor replaces it
 * with an empty handler, not with any earlier one.
 */
#include "messagerecorder.h"

#include "toolkit/util/showmessage.h"

#include <QStringList>

MessageRecorder::MessageRecorder()
{
    setMessageHandler([this](QWidget *, int level, const QString &text) {
        recorded.append({level, text});
    });
}

MessageRecorder::~MessageRecorder()
{
    setMessageHandler({});
}

QStringList MessageRecorder::texts() const
{
    QStringList list;
    for (const Report &report : recorded)
        list << report.text;
    return list;
}
