#pragma once

// What an IMAP client object is for, fixed by the operation that starts it.
enum class IMAPMode : int { None = 0, List = 1, Fetch = 2, Kept = 3 };

// The response state machine's states; each is named by what the client last sent.
enum class IMAPState : int {
    Disconnected = 0,
    Connecting = 1,
    Connected = 2,
    Idle = 3,
    LoggingIn = 4,
    Listing = 5,
    ListingDelimiter = 6,
    ListingSubscribed = 7,
    Selecting = 8,
    Searching = 9,
    FetchingUids = 10,
    MarkingDeleted = 11,
    FetchingMessage = 12,
    MessageReceived = 13,
    FetchingFlags = 14,
    FetchingFlagsForCommand = 15,
    FetchingFlagsForBody = 16,
    LoggingOut = 17,
    SelectingForBody = 18,
    FetchingBody = 19,
    BodyReceived = 20,
    Polling = 21,
    RunningCommand = 22,
    SelectingForCommand = 23,
    Closing = 24,
    Appending = 25,
    Expunging = 26,
    CheckingFolder = 27,
    StartingTls = 28,
    // CAPABILITY, asked when the greeting did not say, and again after STARTTLS.
    AskingCapabilities = 29,
};
