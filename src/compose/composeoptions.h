#pragma once

// How a message goes out, as the Message and Format menus of its window set it.
struct ComposeOptions
{
    // MIME encoding; without it attachments go yEnc-encoded (news only) or uuencoded.
    bool useMime = true;
    bool useYEnc = false;
    bool sign = false;
    bool encrypt = false;
    bool requestReceipt = false;
    // The user toggled the option in this window: address-book preferences leave it alone,
    // and a draft records an explicit "No".
    bool signSetByUser = false;
    bool encryptSetByUser = false;
    bool receiptSetByUser = false;
    // False adds the no-archive headers.
    bool allowArchiving = true;
    bool highImportance = false;
    bool lowImportance = false;
    // The body is edited and sent as rich text.
    bool richText = false;
    bool wrapEnabled = true;
    int wrapWidth = 76;
    // The text's character set; 0 until the window has chosen one.
    int charsetMib = 0;
};
