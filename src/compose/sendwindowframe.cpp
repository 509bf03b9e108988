/*
 * Looks after the compose window around the message text: caption, status bar, saved geometry and
 * shortcuts, colours, signature and the change flags. The header values live in recipientFields,
 * headerTexts and sendOptions, while the widgets only show them; saveHeaderFields copies from the
 * widgets and loadHeaderFields copies back. Widgets may be absent, so a null pointer means that
 * the row is not shown and its stored value stays as it is. Code that removes widgets has to save
 * first and clear the pointers afterwards.
 */
#include "compose/sendwindow.h"

#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "filters/mailinglist.h"
#include "message/addresses.h"
#include "message/charsetmenu.h"
#include "message/charsets.h"
#include "message/message.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/addressedit.h"
#include "compose/sendwindowgroupfields_p.h"
#include "toolkit/promptservice.h"
#include "toolkit/hqaction.h"
#include "toolkit/msgbox.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/shortcutfile.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/displayhelpers.h"
#include "viewer/messagehighlighter.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>

namespace {

// configPath changes the path in place. An empty result tells both callers to leave the shortcuts
// alone.
QString sendShortcutPath()
{
    QString path = QStringLiteral("ShortcutsSend");
    if (!configPath(path, false))
        return QString();
    return path;
}

void colourViewport(QTextEdit *editor)
{
    if (!editor)
        return;
    // The palette is copied from the viewport so that only the text and base colours change, and
    // is then set on the editor as well as on its viewport.
    QPalette palette = editor->viewport()->palette();
    palette.setColor(QPalette::Text, QColor::fromRgb(QRgb(Config::getInt(ConfigKey::SendColourFG))));
    palette.setColor(QPalette::Base, QColor::fromRgb(QRgb(Config::getInt(ConfigKey::SendColourBG))));
    editor->viewport()->setPalette(palette);
    editor->setPalette(palette);
}

} // namespace

// Shows the character set as well as the title, so it has to be called whenever charsetMib
// changes.
void SendWindow::updateCaption()
{
    if (charsetStatus)
        charsetStatus->setText(charsetName(sendOptions.charsetMib));
    const char *text = editTemplate ? "Edit template" : composeModeCaption(composeMode);
    setWindowTitle(tr(text) + tr(" - %1").arg(appName()));
}

void SendWindow::slotCharacterSetSelected(int mib)
{
    sendOptions.charsetMib = mib;
    updateCaption();
}

void SendWindow::slotAboutToShowCharacterSetMenu()
{
    // The cast is unchecked: charsetMenu has to be created as a CharsetMenu.
    buildCharsetMenu(static_cast<CharsetMenu *>(charsetMenu), sendOptions.charsetMib, this);
}

bool SendWindow::hasUnsavedChanges() const
{
    return (headerEdit && headerEdit->document()->isModified())
           || (bodyEdit && bodyEdit->document()->isModified()) || modified;
}

// Sets or clears the mark for unsaved changes. Clearing also resets both documents, as either one
// alone would keep hasUnsavedChanges() true; setting leaves them as they are.
void SendWindow::setModified(bool value)
{
    // Has to come before the flags are cleared: this is where an edit is remembered for
    // preSendFacts, which needs to know whether the message was ever touched.
    if (hasUnsavedChanges())
        everModified = true;
    if (!value) {
        if (headerEdit)
            headerEdit->document()->setModified(false);
        if (bodyEdit)
            bodyEdit->document()->setModified(false);
    }
    modified = value;
}

void SendWindow::closeEvent(QCloseEvent *event)
{
    if (hasUnsavedChanges()) {
        const int answer = runButtonPrompt(
            PromptKind::MsgBox, this, QMessageBox::Information,
            tr("You have made changes to this message.\nPlease confirm that you wish to close\n"
               "this message without sending it."),
            tr("&Discard Changes and Close"), tr("&Resume Editing"), QString(), QString(),
            nullptr, 2);
        // Anything but the first button keeps the window open, with the draft and the saved window
        // state untouched.
        if (answer != 1) {
            event->ignore();
            return;
        }
    }
    draftStore.discardUnlessKept();
    saveWindowState();
    event->accept();
}

void SendWindow::createStatusBar()
{
    statusLabel = new QLabel(tr("Ready"), this);
    statusBar()->addWidget(statusLabel, 1);
    charsetStatus = new QLabel(this);
    // A fixed width keeps the status bar from shifting when a name of another length is shown.
    charsetStatus->setFixedWidth(charsetStatus->fontMetrics().horizontalAdvance(
                                    QStringLiteral("WWWWWWWWWWWWW")) + 8);
    charsetStatus->setText(QString());
    statusBar()->addPermanentWidget(charsetStatus);
    // A QLabel has no click signal, so eventFilter watches its mouse presses.
    charsetStatus->installEventFilter(this);
}

bool SendWindow::eventFilter(QObject *object, QEvent *event)
{
    if (object == charsetStatus && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::RightButton && charsetMenu) {
            // The menu is filled before it pops up so that it reflects the current character set.
            // Returning true ends the event here; all others go on to the base class.
            slotAboutToShowCharacterSetMenu();
            charsetMenu->popup(press->globalPosition().toPoint());
            return true;
        }
    }
    return hQMainWindow::eventFilter(object, event);
}

void SendWindow::saveWindowState()
{
    // The state is binary, so it is stored as Base64 text. The version number 0 has to match the
    // one in restoreWindowState, or Qt refuses the state.
    Config::setString(ConfigKey::WindowStateSend, QString::fromLatin1(saveState(0).toBase64()));
    // pos() and size() are the counterparts of the move() and resize() used when restoring.
    Config::setRect(ConfigKey::WindowSizeSend, QRect(pos(), size()));
    const QString path = sendShortcutPath();
    if (!path.isEmpty())
        saveShortcuts(path, sharedShortcuts());
}

void SendWindow::restoreWindowState()
{
    const QRect saved = Config::getRect(ConfigKey::WindowSizeSend);
    // A saved position that is no longer on a screen, say after a monitor was unplugged, is
    // ignored unless the user has turned the correction off.
    if (saved.isValid()
        && (Config::getBool(ConfigKey::DontCorrectWindowPositions) || isOnScreen(saved))) {
        resize(saved.size());
        move(saved.topLeft());
        restoreState(QByteArray::fromBase64(Config::getString(ConfigKey::WindowStateSend).toLatin1()), 0);
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Two thirds of the screen, but at most 600 wide: an area of 1920 by 1040 gives 1280, cut
        // to 600, by 693.
        const int width = qMin(available.width() * 2 / 3, 600);
        const int height = available.height() * 2 / 3;
        resize(width, height);
        move((available.width() - width) / 2, (available.height() - height) / 2);
    }
    const QString path = sendShortcutPath();
    if (!path.isEmpty()) {
        QMap<QString, QKeySequence> &shortcuts = sharedShortcuts();
        // Cleared first so that no entry from before the load is left in the shared map.
        // applyShortcuts is then given a copy, which later changes to the map do not reach.
        shortcuts.clear();
        loadShortcuts(path, shortcuts);
        const QMap<QString, QKeySequence> loaded = shortcuts;
        applyShortcuts(loaded);
    }
}

void SendWindow::applySettings()
{
    const bool colouring = Config::getBool(ConfigKey::ReadUseColouring);
    if (bodyEdit && !sendOptions.richText && bodyHighlighter) {
        // A null document detaches the highlighter, which turns colouring off. Rich text is left
        // out because its formatting belongs to the message.
        bodyHighlighter->setDocument(colouring ? bodyEdit->document() : nullptr);
    }
    if (headerEdit && headerHighlighter)
        headerHighlighter->setDocument(colouring ? headerEdit->document() : nullptr);
    colourViewport(bodyEdit);
    colourViewport(headerEdit);
}

void SendWindow::applySettingsToAll()
{
    for (SendWindow *window : openWindows())
        window->applySettings();
}

// Copies the widgets into the stored values. A row without a widget keeps its old value, so hiding
// a row does not empty the header behind it.
void SendWindow::saveHeaderFields()
{
    if (fieldWidgets.fromCombo)
        recipientFields.from = fieldWidgets.fromCombo->currentText();
    if (fieldWidgets.subjectEdit)
        headerTexts.subject = fieldWidgets.subjectEdit->text();
    if (fieldWidgets.toEdit)
        recipientFields.to = fieldWidgets.toEdit->addresses(true);
    if (fieldWidgets.ccEdit)
        recipientFields.cc = fieldWidgets.ccEdit->addresses(true);
    if (fieldWidgets.bccEdit)
        recipientFields.bcc = fieldWidgets.bccEdit->addresses(true);
    if (fieldWidgets.fileInEdit)
        recipientFields.fileInGroup = groupFieldFirstGroup(fieldWidgets.fileInEdit);
    if (fieldWidgets.replyToCombo)
        recipientFields.replyTo = fieldWidgets.replyToCombo->currentText();
    if (fieldWidgets.followupToEdit)
        recipientFields.followupTo = groupFieldText(fieldWidgets.followupToEdit);
    if (fieldWidgets.newsgroupsEdit)
        recipientFields.newsgroups = groupFieldText(fieldWidgets.newsgroupsEdit);
    if (actionSet.highImportance)
        sendOptions.highImportance = actionSet.highImportance->isChecked();
    if (actionSet.lowImportance)
        sendOptions.lowImportance = actionSet.lowImportance->isChecked();
    if (actionSet.requestReceipt)
        sendOptions.requestReceipt = actionSet.requestReceipt->isChecked();
    if (actionSet.allowArchiving)
        sendOptions.allowArchiving = actionSet.allowArchiving->isChecked();
}

void SendWindow::loadHeaderFields()
{
    // The fields hold a single line, so line breaks become blanks.
    auto oneLine = [](QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    if (fieldWidgets.fromCombo)
        fieldWidgets.fromCombo->setEditText(oneLine(recipientFields.from));
    if (fieldWidgets.subjectEdit)
        fieldWidgets.subjectEdit->setText(oneLine(headerTexts.subject));
    if (fieldWidgets.toEdit)
        fieldWidgets.toEdit->lineEdit()->setText(oneLine(recipientFields.to));
    if (fieldWidgets.ccEdit)
        fieldWidgets.ccEdit->lineEdit()->setText(oneLine(recipientFields.cc));
    if (fieldWidgets.bccEdit)
        fieldWidgets.bccEdit->lineEdit()->setText(oneLine(recipientFields.bcc));
    if (fieldWidgets.fileInEdit)
        setGroupFieldGroup(fieldWidgets.fileInEdit, recipientFields.fileInGroup);
    if (fieldWidgets.replyToCombo)
        fieldWidgets.replyToCombo->setEditText(oneLine(recipientFields.replyTo));
    if (fieldWidgets.followupToEdit)
        setGroupFieldText(fieldWidgets.followupToEdit, oneLine(recipientFields.followupTo));
    if (fieldWidgets.newsgroupsEdit)
        setGroupFieldText(fieldWidgets.newsgroupsEdit, oneLine(recipientFields.newsgroups));
    auto check = [](hQAction *action, bool on) {
        if (action) {
            // setChecked would emit toggled; with signals blocked, loading a value does not look
            // like a click by the user.
            const QSignalBlocker blocker(action);
            action->setChecked(on);
        }
    };
    check(actionSet.highImportance, sendOptions.highImportance);
    check(actionSet.lowImportance, sendOptions.lowImportance);
    check(actionSet.requestReceipt, sendOptions.requestReceipt);
    check(actionSet.allowArchiving, sendOptions.allowArchiving);
}

// Takes the optional rows out of the window while their values live on in the stored fields, from
// which loadHeaderFields can fill new widgets.
void SendWindow::removeAdvancedRows()
{
    // Has to come first: the text is gone once the widgets are deleted.
    saveHeaderFields();
    for (QWidget *row : {static_cast<QWidget *>(fieldWidgets.bccEdit), fieldWidgets.replyToBox})
        detachFromWidgets(row);
    if (fieldWidgets.fileInEdit)
        detachFromWidgets(groupFieldWidget(fieldWidgets.fileInEdit));
    if (fieldWidgets.followupToEdit)
        detachFromWidgets(groupFieldWidget(fieldWidgets.followupToEdit));
    // Deleting a null pointer does nothing, so only the group fields, whose widget has to be asked
    // for, need a test.
    delete fieldWidgets.bccEdit;
    if (fieldWidgets.fileInEdit)
        delete groupFieldWidget(fieldWidgets.fileInEdit);
    if (fieldWidgets.followupToEdit)
        delete groupFieldWidget(fieldWidgets.followupToEdit);
    delete fieldWidgets.replyToBox;
    delete fieldWidgets.bccLabel;
    delete fieldWidgets.fileInLabel;
    delete fieldWidgets.followupToLabel;
    delete fieldWidgets.replyToLabel;
    // The pointers are dangling by now, and saveHeaderFields takes any pointer that is not null
    // for a live widget.
    fieldWidgets.forgetAdvancedRows();
}

// Reads the edited header text back into the stored values. Fields it does not assign, such as the
// file-in group, the references and the archive flag, keep what they had.
void SendWindow::parseHeaderText(const QByteArray &headers)
{
    // The added line breaks make sure that the header block is closed by a blank line.
    const Message message(headers + "\n\n");
    recipientFields.from = message.header(QStringLiteral("From"));
    headerTexts.subject = message.header(QStringLiteral("Subject"));
    recipientFields.to = message.header(QStringLiteral("To"));
    recipientFields.cc = message.header(QStringLiteral("Cc"));
    recipientFields.bcc = message.header(QStringLiteral("Bcc"));
    recipientFields.replyTo = message.header(QStringLiteral("Reply-To"));
    recipientFields.followupTo = message.header(QStringLiteral("Followup-To"));
    recipientFields.newsgroups = message.header(QStringLiteral("Newsgroups"));
    // Case and blanks do not matter: " High" sets the high flag. Any other value, such as
    // "normal", clears both flags.
    const QString importance = message.header(QStringLiteral("Importance")).toLower().remove(QLatin1Char(' '));
    sendOptions.highImportance = importance == QLatin1String("high");
    sendOptions.lowImportance = importance == QLatin1String("low");
    sendOptions.requestReceipt = !message.receiptAddress().isEmpty();
}

// Only drops pointers and deletes nothing. With keepEditors the header rows are forgotten while
// the editors and the layout around them stay known.
void SendWindow::forgetHeaderWidgets(bool keepEditors)
{
    fieldWidgets = SendWindowHeaderFields();
    if (!keepEditors) {
        headerBox = nullptr;
        headerGrid = nullptr;
        splitter = nullptr;
        attachmentList.forgetEditors();
        bodyEdit = nullptr;
        headerEdit = nullptr;
        centralBox = nullptr;
        headerArea = nullptr;
    }
}

void SendWindow::setSignature(Identity *identity, const QString &signature, bool withTagline)
{
    // Taken before the text changes, because a new signature should not by itself count as an
    // unsaved change.
    const bool wasChanged = hasUnsavedChanges();
    QString text = signature;
    if (!text.isEmpty()) {
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        // The line "-- " with its trailing blank is the usual mark of a signature. Without an
        // identity it is added too; an empty signature gets none.
        if (!identity || identity->useSeparator())
            text.prepend(QStringLiteral("-- \n"));
    }
    if (withTagline && identity) {
        QString tagline = identity->randomTagline();
        if (!tagline.isEmpty()) {
            if (!tagline.endsWith(QLatin1Char('\n')))
                tagline += QLatin1Char('\n');
            text += tagline;
        }
    }
    bodyEdit->replaceSignature(text);
    // Puts back the answer hasUnsavedChanges() gave before: true is stored in the flag, and false
    // also clears both documents.
    modified = false;
    setModified(wasChanged);
    if (!wasChanged)
        bodyEdit->document()->setModified(false);
}

// The id is the position of the entry in the signature menu. The identity is looked up from the
// address now in the From field, so a change made there counts at once.
void SendWindow::slotSigSelected(int id)
{
    if (!fieldWidgets.fromCombo || id == -1 || !signatureMenu)
        return;
    Identity *chosen = identityByAddress(extractAddress(fieldWidgets.fromCombo->currentText()));
    const QList<QAction *> entries = signatureMenu->actions();
    if (!chosen || id < 0 || id >= entries.size())
        return;
    // The ampersand marks the shortcut letter in menu text and is not part of the signature's
    // name.
    setSignature(chosen, chosen->readSignature(entries.at(id)->text().remove(QLatin1Char('&'))),
                 chosen->appendTagline());
}

// One group with the flag is enough. Both arguments may be null, and so may entries of the list.
bool SendWindow::anyGroupForbidsArchiving(Group *group, const QList<Group *> *groups)
{
    if (group && group->hasFlag(GroupFlag::NoArchive))
        return true;
    if (groups)
        for (Group *each : *groups)
            if (each && each->hasFlag(GroupFlag::NoArchive))
                return true;
    return false;
}

bool SendWindow::isMailingListAddress(const QString &addresses)
{
    return findMailingListForAddresses(addresses) != nullptr;
}

QFont SendWindow::sendFont()
{
    QFont font;
    font.fromString(Config::getString(ConfigKey::SendFont));
    return font;
}

// Adds the bit to the mask that checkBeforeSending reads, leaving earlier choices in place: 5 with
// bit 2 becomes 7.
void SendWindow::disableWarning(quint32 bit)
{
    Config::setInt(ConfigKey::DisabledWarnings,
                   Config::getInt(ConfigKey::DisabledWarnings) | qint32(bit));
}
