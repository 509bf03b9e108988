#include "toolkit/util/showmessage.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdarg>
#include <cstdio>

namespace {

MessageHandler &installedHandler()
{
    static MessageHandler handler;
    return handler;
}

void showMessageBox(QWidget *parent, int level, const QString &text)
{
    const QString caption = QGuiApplication::applicationDisplayName();
    switch (level) {
    case MessageInformation:
        QMessageBox::information(parent, caption, text);
        break;
    case MessageWarning:
        QMessageBox::warning(parent, caption, text);
        break;
    case MessageCritical:
        QMessageBox::critical(parent, caption, text);
        break;
    default:
        break;
    }
}

void deliver(QWidget *parent, int level, const char *format, va_list args)
{
    if (level < MessageInformation || level > MessageCritical)
        return;
    // Each call owns its buffer: a box shown from a timer while another waits cannot
    // change the waiting box's text.
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    const QString text = QString::fromLocal8Bit(buffer);
    if (installedHandler())
        installedHandler()(parent, level, text);
    else
        showMessageBox(parent, level, text);
}

} // namespace

void showMessage(int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    deliver(nullptr, level, format, args);
    va_end(args);
}

void showMessageTo(QWidget *parent, int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    deliver(parent, level, format, args);
    va_end(args);
}

void setMessageHandler(MessageHandler handler)
{
    installedHandler() = std::move(handler);
}
