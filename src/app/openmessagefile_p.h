#pragma once

#include <QString>

// Shows the message file (".eml", ".nws" or any text holding one message) in a new message
// window of its own, deleted when the user closes it. A file that cannot be read gives the
// warning "Unable to read file" and no window.
void openMessageFile(const QString &path);
