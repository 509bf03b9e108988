/*
 * Turns a key press into the text of its combination and shows it in a line edit that accepts no
 * ordinary typing. event() hands each press to keyPressEvent, whose setText emits textChanged when
 * the text differs; that signal is how the shortcut dialog learns of a new key.
 */
#include "toolkit/shortcutlineedit_p.h"

#include <QApplication>
#include <QKeyEvent>

bool isBareModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt;
}

QString capturedKeyText(int key, Qt::KeyboardModifiers modifiers)
{
    // Key code 0 names no key, so it gives no text either.
    if (isBareModifierKey(key) || key == 0)
        return QString();
    const Qt::KeyboardModifiers kept =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    return QKeySequence(QKeyCombination(kept, Qt::Key(key))).toString(QKeySequence::NativeText);
}

hQShortcutLineEdit::hQShortcutLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    showFocus(false);
}

bool hQShortcutLineEdit::event(QEvent *event)
{
    // Keys that are shortcuts elsewhere, and Tab, which would move the focus, must reach
    // keyPressEvent like any other key.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // Called directly because the base class's event() would use Tab for moving the focus
        // first.
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void hQShortcutLineEdit::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    // Pressing Control on the way to Ctrl+S must not wipe the text already shown.
    if (isBareModifierKey(event->key()))
        return;
    setText(capturedKeyText(event->key(), event->modifiers()));
}

void hQShortcutLineEdit::focusInEvent(QFocusEvent *event)
{
    showFocus(true);
    QLineEdit::focusInEvent(event);
}

void hQShortcutLineEdit::focusOutEvent(QFocusEvent *event)
{
    showFocus(false);
    QLineEdit::focusOutEvent(event);
}

void hQShortcutLineEdit::showFocus(bool focused)
{
    QPalette shown = palette();
    // Both colours come from the application's palette, since this widget's own Base colour has
    // already been replaced.
    const QPalette standard = QApplication::palette(this);
    shown.setColor(QPalette::Base, focused ? standard.color(QPalette::Base)
                                           : standard.color(QPalette::Window));
    setPalette(shown);
}
