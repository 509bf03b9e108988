#pragma once

#include <QString>
#include <functional>

class QWidget;

// Levels of the one-button message box; any other value shows nothing.
enum MessageLevel { MessageInformation = 1, MessageWarning = 2, MessageCritical = 3 };

// The program-wide sinks for one-button reports. The format is a printf format of at most
// 1023 bytes after formatting; variable texts (paths, server replies) go in as arguments,
// never as the format.
void showMessage(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void showMessageTo(QWidget *parent, int level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The seam every report passes through: the default shows a modal box; tests install a
// recorder so that nothing blocks. An empty handler restores the default.
using MessageHandler = std::function<void(QWidget *parent, int level, const QString &text)>;
void setMessageHandler(MessageHandler handler);
