#pragma once

class QTimer;
class SendWindow;

// A compose window's one copy in the Drafts group, and the timer that saves it now and
// then. A save replaces the copy before; sending removes it; closing removes it unless it
// is to be kept (the user chose "Save as Draft", or the window re-edits that very draft).
class ComposeDrafts
{
public:
    explicit ComposeDrafts(SendWindow &window);
    ComposeDrafts(const ComposeDrafts &) = delete;
    ComposeDrafts &operator=(const ComposeDrafts &) = delete;

    // The copy's number in the Drafts group; 0 for none.
    int number() const { return draftNumber; }
    bool keeps() const { return keepDraft; }
    // Null while autosave is off.
    QTimer *autoSaveTimer() const { return timer; }

    // An autosave reports nothing and leaves the window's modified state alone.
    void save(bool autosave);
    // "Save as Draft": saved, and kept when the window closes.
    void defer();
    // A window re-editing a stored draft takes it as its own copy.
    void adopt(int number);

    // Started at the "SendAutoSaveInterval" setting (seconds; 0: no autosave).
    void startAutoSave();
    void rescheduleAutoSave();
    void stopAutoSave();

    // The window closes without sending.
    void discardUnlessKept();
    // The message went: its draft goes, and nothing is left to remove at closing.
    void removeSent();

private:
    SendWindow &window;
    int draftNumber = 0;
    bool keepDraft = false;
    QTimer *timer = nullptr;
};
