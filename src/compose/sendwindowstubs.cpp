#include "compose/sendwindow.h"

// Sending, drafts and printing come with the sending work; until then these commands do
// nothing, so no message can be lost half-built.

void SendWindow::slotSend() {}
void SendWindow::slotDefer() {}
void SendWindow::slotPrintPreview() {}
void SendWindow::slotTimeout() {}
