#pragma once

#include <QKeySequence>
#include <QLineEdit>

// The key a press stands for in the shortcut editor: the key with the held Control, Shift
// and Alt (Meta and keypad states are left out), as native text. Empty for a press of the
// bare Shift, Control or Alt key, which only starts a combination.
bool isBareModifierKey(int key);
QString capturedKeyText(int key, Qt::KeyboardModifiers modifiers);

// A field that takes one key combination instead of typed text: every key, Tab, Return,
// Escape and Backspace included, replaces the whole text with its key text. Its background
// is the window colour until it has the focus, then the editing colour.
class hQShortcutLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit hQShortcutLineEdit(QWidget *parent);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showFocus(bool focused);
};
