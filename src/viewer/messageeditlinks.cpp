/*
 * Handles links, keys and focus in the message editor. Hovering looks up the link under the mouse
 * and announces it in the status line; a press remembers the link and the release opens it if it
 * is still the same one. In an editable text the link reacts only with CTRL held, as a plain click
 * has to place the cursor. Links come from an anchor in the document or, failing that, from text
 * that reads like a URL.
 */
#include "viewer/messageedit.h"

#include "accounts/disableconfirmation.h"
#include "app/urllaunch.h"
#include "app/urls.h"
#include "folders/folderports.h"
#include "toolkit/hqpromptbox.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/html.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTextBlock>

namespace {

QString linkStatusText(const QString &link, bool readOnly)
{
    QString text;
    if (link.startsWith(QLatin1String("orvane:")) || link.startsWith(QLatin1String("mailto:"))) {
        // Both prefixes are 7 characters long, so one cut serves either.
        const QString address = link.mid(7);
        const QString name = listContacts()->contactNameForAddress(address);
        text = MessageEdit::tr("send mail to ") + (name.isEmpty() ? address : name);
    } else {
        text = MessageEdit::tr("browse to ") + link;
    }
    return (readOnly ? MessageEdit::tr("Click to ") : MessageEdit::tr("Press CTRL and click to "))
        + text;
}

bool ctrlHeld(const QInputEvent *event)
{
    return event->modifiers() & Qt::ControlModifier;
}

} // namespace

// Walks back from the character at the point to the start of its run of URL characters, then
// measures the URL from there. Returns an empty string where none starts; a scheme prefix is added
// as urlSchemePrefix decides.
QString MessageEdit::plainLinkAt(const QPoint &point) const
{
    const QTextCursor cursor = cursorForPosition(point);
    if (cursor.isNull() || !cursor.block().isValid())
        return QString();
    const QString text = document()->toPlainText();
    int n = cursor.position();
    if (n >= 0 && n < text.size() && isURLChar(text, n, false)) {
        while (n > 0 && isURLChar(text, n - 1, false))
            --n;
    }
    // Steps over a leading "URL:" label, which is not part of the address.
    if (text.mid(n, 4) == QLatin1String("URL:"))
        n += 4;
    const int length = urlLength(text, n);
    if (length == 0)
        return QString();
    const QString url = text.mid(n, length);
    return urlSchemePrefix(url) + url;
}

QString MessageEdit::linkAt(const QPoint &point) const
{
    const QString anchor = anchorAt(point);
    return anchor.isEmpty() ? plainLinkAt(point) : anchor;
}

QString MessageEdit::selectedPlainText() const
{
    QString text = textCursor().selectedText();
    // QTextCursor::selectedText separates paragraphs with U+2029 instead of a line feed.
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    return text;
}

void MessageEdit::mouseMoveEvent(QMouseEvent *event)
{
    // With a button down the user is selecting, so neither pointer shape nor status text changes.
    if (event->buttons() != Qt::NoButton) {
        QTextEdit::mouseMoveEvent(event);
        return;
    }
    const QString link = linkAt(event->position().toPoint());
    viewport()->setCursor(!link.isEmpty() && (isReadOnly() || ctrlHeld(event))
                              ? Qt::PointingHandCursor
                              : Qt::IBeamCursor);
    if (!link.isEmpty()) {
        emit status(linkStatusText(link, isReadOnly()), true);
        // Remembers that the status line holds a link text, so that it is cleared once when the
        // mouse moves off and other status texts are not wiped by every move.
        linkStatusShown = true;
    } else if (linkStatusShown) {
        linkStatusShown = false;
        emit status(QString(), true);
    }
    QTextEdit::mouseMoveEvent(event);
}

void MessageEdit::leaveEvent(QEvent *event)
{
    if (linkStatusShown) {
        linkStatusShown = false;
        emit status(QString(), true);
    }
    QTextEdit::leaveEvent(event);
}

void MessageEdit::mousePressEvent(QMouseEvent *event)
{
    pressedLink = linkAt(event->position().toPoint());
    QTextEdit::mousePressEvent(event);
}

void MessageEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    // Press and release must meet the same link, so dragging from a link to elsewhere opens
    // nothing.
    if (pressedLink.isEmpty() || pressedLink != linkAt(point)
        || !(isReadOnly() || ctrlHeld(event)))
        return;
    const QString link = pressedLink;
    const QUrl target(anchorAt(point));
    const QUrl shown(plainLinkAt(point));
    const bool misleading = !shown.host().isEmpty() && !target.host().isEmpty()
        && shown.host().toLower() != target.host().toLower();
    if (!misleading || isConfirmationSilenced(SilencedConfirmation::MisleadingLink)) {
        launchURL(link, this, nullptr, event);
        return;
    }
    const QString text =
        tr("<p>This link claims to take you to:</p><ul><li>%1</ul><p>but will actually take you "
           "to:</p><ul><li>%2</ul><p>Please confirm that you still wish to follow this link.</p>")
            .arg(escapeHtml(shown.host()), escapeHtml(target.host()));
    bool ticked = false;
    const bool follow = hQPromptBox::confirmWithCheck(this, text, tr("&Follow Link"),
                                                      tr("&Don't Follow Link"),
                                                      tr("Don't ask me this again"), &ticked, 2);
    if (ticked)
        disableConfirmation(SilencedConfirmation::MisleadingLink);
    if (follow)
        launchURL(link, this, nullptr, event);
}

void MessageEdit::keyPressEvent(QKeyEvent *event)
{
    // Keys that reach the end of the text or take all of it see the whole message.
    if (importPending()
        && (event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::MoveToEndOfDocument)
            || event->matches(QKeySequence::SelectEndOfDocument) || event->matches(QKeySequence::Find)
            || event->matches(QKeySequence::FindNext) || event->matches(QKeySequence::FindPrevious)
            || event->matches(QKeySequence::Replace)))
        finishImport();
    // In a read-only text the arrows are handed out as signals and not passed to QTextEdit, so
    // they do not scroll sideways.
    if (isReadOnly() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        if (event->key() == Qt::Key_Left)
            emit leftKeyPressed(shift);
        else
            emit rightKeyPressed(shift);
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void MessageEdit::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    emit gainedFocus();
}

void MessageEdit::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    emit lostFocus();
}
