#include "toolkit/util/showmessage.h"

#include "toolkit/promptservice.h"

#include <QGuiApplication>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr int bufferSize = 1024;

class MessageHandlerService : public PromptService
{
public:
    MessageHandlerService(MessageHandler handler, PromptService *previous)
        : handler(std::move(handler)), previous(previous)
    {
    }

    PromptAnswer answer(const PromptRequest &request) override
    {
        if (request.kind == PromptKind::Message && handler) {
            handler(request.parent, request.level, request.text);
            return {};
        }
        return previous ? previous->answer(request) : defaultPromptService().answer(request);
    }

    MessageHandler handler;
    PromptService *previous;
};

MessageHandlerService *&handlerService()
{
    static MessageHandlerService *service = nullptr;
    return service;
}

void deliver(QWidget *parent, int level, const char *format, va_list args)
{
    if (level < MessageInformation || level > MessageCritical)
        return;
    // Each call owns its buffer: a box shown from a timer while another waits cannot
    // change the waiting box's text.
    char buffer[bufferSize];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    PromptRequest request;
    request.kind = PromptKind::Message;
    request.parent = parent;
    request.level = level;
    request.caption = QGuiApplication::applicationDisplayName();
    // Callers pass local 8-bit names, so the bytes are decoded as such, not as Latin-1.
    request.text = QString::fromLocal8Bit(cutMessageText(buffer, length < 0 ? 0 : length));
    promptService().answer(request);
}

} // namespace

QByteArray cutMessageText(const char *formatted, int fullLength)
{
    QByteArray bytes(formatted, qMin(fullLength, bufferSize - 1));
    if (fullLength <= bytes.size())
        return bytes;
    // The cut may fall inside a multi-byte character; its lead byte and the continuation
    // bytes before the cut would decode to a replacement character, so they go.
    int lead = bytes.size() - 1;
    while (lead >= 0 && lead > bytes.size() - 4 && (uchar(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    if (lead < 0)
        return bytes;
    const uchar first = uchar(bytes[lead]);
    int needed = 1;
    if ((first & 0xE0) == 0xC0)
        needed = 2;
    else if ((first & 0xF0) == 0xE0)
        needed = 3;
    else if ((first & 0xF8) == 0xF0)
        needed = 4;
    if (bytes.size() - lead < needed)
        bytes.truncate(lead);
    return bytes;
}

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
    MessageHandlerService *&current = handlerService();
    if (current) {
        // Put back whatever was in charge below the handler. When a service installed later
        // still holds the seam and forwards to this one, it stays as a plain pass-through.
        if (&promptService() == current) {
            setPromptService(current->previous);
            delete current;
        } else {
            current->handler = nullptr;
        }
        current = nullptr;
    }
    if (!handler)
        return;
    PromptService *previous = setPromptService(nullptr);
    current = new MessageHandlerService(std::move(handler), previous);
    setPromptService(current);
}
