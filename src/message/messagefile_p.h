#pragma once

#include <QString>

class Message;

// ".nws" for a news article, ".eml" for mail: the extension of its message file.
QString messageFileExtension(const Message &message);
