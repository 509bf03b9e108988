#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

// Levels of the one-button message box; any other value shows nothing.
enum MessageLevel { MessageInformation = 1, MessageWarning = 2, MessageCritical = 3 };

// The program-wide sinks for one-button reports. The format is a printf format of at most
// 1023 bytes after formatting; variable texts (paths, server replies) go in as arguments,
// never as the format. Texts and arguments are local 8-bit (UTF-8) bytes.
void showMessage(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void showMessageTo(QWidget *parent, int level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The formatted bytes cut to 1023 bytes without a partial UTF-8 sequence at the cut.
QByteArray cutMessageText(const char *formatted, int fullLength);

// Reports reach the prompt service (toolkit/promptservice.h) as PromptKind::Message. This is
// the older, narrower seam over it: a handler installed here receives the reports while every
// other prompt goes on to the service that was in charge before. An empty handler removes it.
using MessageHandler = std::function<void(QWidget *parent, int level, const QString &text)>;
void setMessageHandler(MessageHandler handler);
