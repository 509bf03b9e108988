#pragma once

#include <QString>

class SendWindow;

// A new mail (no source message, group or quoted text) addressed to the text, shown. The
// one place the address book makes a compose window.
SendWindow *openComposeWindow(const QString &to);
