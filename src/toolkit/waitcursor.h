#pragma once

// Shows the busy cursor from construction (with start set) to destruction. Guards nest:
// each pushes at most one application override cursor and pops only what it pushed.
class WaitCursor
{
public:
    explicit WaitCursor(bool start = true);
    ~WaitCursor();

    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    void start();

private:
    bool active = false;
};
