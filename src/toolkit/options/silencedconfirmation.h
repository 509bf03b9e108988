#pragma once

#include "toolkit/settings/config.h"

#include <QtGlobal>

#include <bit>

// The bits of "DisabledConfirmations", one per question a "Don't ask me this again" box can
// silence. The values are the stored bits; the options dialog's prompt page lists the same.
enum class SilencedConfirmation : quint32 {
    FetchImages = 0x1,               // fetching a message's remote images
    DeleteFolder = 0x2,              // deleting folders
    MarkRead = 0x4,                  // catching up groups, marking a list read
    CancelArticle = 0x8,             // cancelling a news article
    UnsubscribeFolder = 0x10,        // unsubscribing from folders
    DeleteAccount = 0x20,            // deleting accounts
    DeleteContact = 0x40,            // deleting contacts
    DeleteFilter = 0x80,             // deleting filters
    DeleteIdentity = 0x100,          // deleting identities
    DeleteKnownSender = 0x200,       // deleting junk mail addresses
    DeleteMailingList = 0x400,       // deleting mailing lists
    DeletePublicKey = 0x800,         // deleting public keys
    DeleteUrl = 0x1000,              // deleting URLs
    OpenAttachment = 0x2000,         // opening an attachment
    OverwriteFile = 0x4000,          // saving over an existing file
    Expunge = 0x8000,                // expunging deleted messages
    MisleadingLink = 0x20000,        // following a link whose text names another address
    DeleteTemplate = 0x40000,        // deleting templates
    DeleteEvent = 0x80000,           // deleting events and tasks
    DeleteEventCategory = 0x100000,  // deleting event categories
    ActivateNewVersion = 0x200000,   // activating a new version of the program
    UnsubscribeNewsgroup = 0x800000, // unsubscribing from newsgroups
};

// The bit as it sits in the stored word.
constexpr int confirmationBit(SilencedConfirmation confirmation)
{
    return int(confirmation);
}

// The bit's place in the word, as the options dialog's table holds it.
constexpr int silencedConfirmationBitIndex(SilencedConfirmation confirmation)
{
    return std::countr_zero(quint32(confirmation));
}

// Whether the user has silenced the question.
inline bool isConfirmationSilenced(SilencedConfirmation confirmation)
{
    return Config::getInt(ConfigKey::DisabledConfirmations) & confirmationBit(confirmation);
}
