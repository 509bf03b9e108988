#pragma once

class hQAction;

// The compose window's commands that its menus, toolbars and the body's context menu
// share. Each is null when the window has no such command: Send, Save as Draft and
// Toggle Mail/News when it edits a template.
struct SendWindowActions
{
    hQAction *send = nullptr; // "SendMail" or "PostNews"
    hQAction *saveDraft = nullptr;
    hQAction *saveTemplate = nullptr;
    hQAction *undo = nullptr;
    hQAction *redo = nullptr;
    hQAction *cut = nullptr;
    hQAction *copy = nullptr;
    hQAction *paste = nullptr;
    hQAction *selectAll = nullptr;
    hQAction *clearSelection = nullptr;
    hQAction *swapCase = nullptr;
    hQAction *transpose = nullptr;
    hQAction *snip = nullptr;
    hQAction *print = nullptr;
    hQAction *printPreview = nullptr;
    hQAction *showAdvanced = nullptr;
    hQAction *editHeaders = nullptr;
    hQAction *attachFile = nullptr;
    hQAction *bold = nullptr;
    hQAction *italic = nullptr;
    hQAction *underline = nullptr;
    hQAction *leftJustify = nullptr;
    hQAction *centreJustify = nullptr;
    hQAction *rightJustify = nullptr;
    hQAction *justified = nullptr;
    hQAction *bulletList = nullptr;
    hQAction *numberList = nullptr;
    hQAction *colour = nullptr;
    hQAction *rewrapParagraph = nullptr;
    hQAction *useMime = nullptr;
    hQAction *useUU = nullptr;
    hQAction *useYEnc = nullptr;
    hQAction *highImportance = nullptr;
    hQAction *lowImportance = nullptr;
    hQAction *requestReceipt = nullptr;
    hQAction *allowArchiving = nullptr;
    hQAction *encrypt = nullptr;
    hQAction *sign = nullptr;
    hQAction *toggleMailNews = nullptr;
    hQAction *spellCheck = nullptr;
    hQAction *chooseSig = nullptr;
    hQAction *standardToolbar = nullptr;
    hQAction *formattingToolbar = nullptr;
};
