/*
 * Edits one filter action: a combo box picks its type, and a stack of input widgets shows the one
 * that fits the type's argument. The member type is the shared state: slotActionChanged() sets it
 * from the combo index, and loading, argument() and accept() choose the widget by it. The
 * constructor fills the widgets from the edited row, argument() reads them back as text, and
 * accept() checks that text before it sends actionChanged. A new action type needs a case in each
 * of these switches.
 */
#include "filterwindows/filteractioneditor_p.h"

#include "filterwindows/filteractionlist_p.h"

#include "folders/groupedit.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/addressedit.h"
#include "toolkit/colouredit.h"
#include "toolkit/fileedit.h"
#include "toolkit/sampleedit.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/templateedit.h"
#include "toolkit/util/showmessage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

using enum FilterActionType;

namespace {

// Gives the argument's label untranslated, or null for actions that take none. The texts are only
// marked for translation here, in the context tr() uses in this class, and are translated in
// slotActionChanged().
const char *labelFor(FilterActionType type)
{
    switch (type) {
    case CopyTo: case MoveTo: return QT_TRANSLATE_NOOP("FilterActionEditor", "Group:");
    case IncreaseBy: case DecreaseBy: case MultiplyBy: case DivideBy: case SetTo:
        return QT_TRANSLATE_NOOP("FilterActionEditor", "Value:");
    case Colour: return QT_TRANSLATE_NOOP("FilterActionEditor", "Colour:");
    case PlaySample: return QT_TRANSLATE_NOOP("FilterActionEditor", "Sample:");
    case AddHeader: case AddToAddressBook: return QT_TRANSLATE_NOOP("FilterActionEditor", "Header:");
    case AppendFile: return QT_TRANSLATE_NOOP("FilterActionEditor", "File:");
    case ExtractAttachments: return QT_TRANSLATE_NOOP("FilterActionEditor", "Extract To:");
    case Reply: return QT_TRANSLATE_NOOP("FilterActionEditor", "Template:");
    case Forward: case ForwardAttachment: case Bounce: return QT_TRANSLATE_NOOP("FilterActionEditor", "Address:");
    case None: case Junk: case Delete: case MarkRead: case MarkUnread: case MarkReplied:
    case MarkUnreplied: case MarkFlagged: case MarkUnflagged:
        return nullptr;
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new type lacks a case.
    return nullptr;
}

} // namespace

FilterActionEditor::FilterActionEditor(FilterActionListItem *editedRow, QWidget *parent)
    : QDialog(parent), row(editedRow)
{
    // The dialog deletes itself once closed, so it must be created with new and not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The user can go on working in other windows while it is open, so the edited row may
    // disappear; slotRowRemoved() deals with that.
    setModal(false);
    setWindowTitle(tr("Edit Filter Action"));
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(tr("Action To Perform"), this);
    auto *grid = new QVBoxLayout(box);
    auto *actionRow = new QHBoxLayout;
    combo = new QComboBox(box);
    combo->setEditable(false);
    // The entries must stand in the order of FilterActionType from value 1 on, since the type is
    // worked out from the index alone.
    combo->addItems(actionDescriptions());
    auto *actionLabel = new QLabel(tr("Action:"), box);
    actionLabel->setBuddy(combo);
    actionRow->addWidget(actionLabel);
    actionRow->addWidget(combo, 1);
    grid->addLayout(actionRow);

    auto *argumentRow = new QHBoxLayout;
    label = new QLabel(box);
    stack = new QStackedWidget(box);
    file = new FileEdit(defaultDirectory(), tr("Text Files (*.txt);;All Files (*)"), QString(), stack);
    header = new QLineEdit(stack);
    score = new QSpinBox(stack);
    // The spin box holds values to this range: a stored 2000000 is shown, and saved again, as
    // 1000000.
    score->setRange(-1000000, 1000000);
    score->setSingleStep(1);
    group = new GroupEdit(GroupPickerMode::PickGroup,
                          {GroupType::Folder, GroupType::Mailbox, GroupType::Inbox, GroupType::SentMail,
                           GroupType::SentNews, GroupType::WasteBasket, GroupType::Drafts,
                           GroupType::JunkFolder, GroupType::MailingListFolder},
                          stack);
    colour = new ColourEdit(stack);
    sample = new SampleEdit(QString(), stack);
    // A blank page for actions without an argument, so that no input of the previous type stays in
    // view.
    empty = new QLabel(stack);
    address = new AddressEdit(tr("Address"), QString(), stack);
    templateChooser = new TemplateEdit(stack);
    directory = new DirEdit(defaultDirectory(), QString(), stack);
    // Each page has to be in the stack before setCurrentWidget() can show it. The casts give the
    // list a single element type, which the loop needs.
    for (QWidget *page : {static_cast<QWidget *>(file), static_cast<QWidget *>(header),
                          static_cast<QWidget *>(score), static_cast<QWidget *>(group),
                          static_cast<QWidget *>(colour), static_cast<QWidget *>(sample),
                          static_cast<QWidget *>(empty), static_cast<QWidget *>(address),
                          static_cast<QWidget *>(templateChooser), static_cast<QWidget *>(directory)})
        stack->addWidget(page);
    argumentRow->addWidget(label);
    argumentRow->addWidget(stack, 1);
    grid->addLayout(argumentRow);
    layout->addWidget(box);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &FilterActionEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated is sent for the user's choices only, not for setCurrentIndex(), which is why the
    // constructor calls slotActionChanged() itself.
    connect(combo, &QComboBox::activated, this, &FilterActionEditor::slotActionChanged);

    // Without a row a new action is being made: the first entry is chosen and the inputs keep
    // their defaults.
    if (!row) {
        combo->setCurrentIndex(0);
        slotActionChanged(0);
        return;
    }
    const FilterAction action = row->action();
    // Index is type value minus one, held to the entries there are: with 20 entries, value 3 gives
    // 2, value 0 gives -1 and becomes 0, and value 25 gives 24 and becomes 19.
    const int index = qBound(0, int(action.type) - 1, int(combo->count()) - 1);
    combo->setCurrentIndex(index);
    // Has to come before the switch, which goes by the member type set in this call.
    slotActionChanged(index);
    const QString text = action.argument();
    switch (type) {
    case CopyTo: case MoveTo:
        // The argument is the group's id as text. When no group has that id the picker is left
        // without a choice, and accept() refuses until one is made.
        if (Group *found = findGroupById(text.toInt()))
            group->setGroup(found);
        group->updateDisplay();
        break;
    case IncreaseBy: case DecreaseBy: case MultiplyBy: case DivideBy: case SetTo:
        // Text that is not a number reads as 0.
        score->setValue(text.toInt());
        break;
    case Colour:
        colour->setColour(text.toInt());
        break;
    case PlaySample:
        sample->setText(text);
        break;
    case AppendFile:
        file->setText(text);
        break;
    case ExtractAttachments:
        directory->setText(text);
        break;
    case AddHeader: case AddToAddressBook:
        header->setText(text);
        break;
    case Reply:
        templateChooser->setTemplateName(text);
        break;
    case Forward: case ForwardAttachment: case Bounce:
        address->lineEdit()->setText(text);
        break;
    case None: case Junk: case Delete: case MarkRead: case MarkUnread: case MarkReplied:
    case MarkUnreplied: case MarkFlagged: case MarkUnflagged:
        break;
    }
}

// Keeps type, label and visible page in step. Pages are only switched, not cleared, so a value
// typed for one type is still there when the user comes back to it.
void FilterActionEditor::slotActionChanged(int index)
{
    type = FilterActionType(index + 1);
    const char *text = labelFor(type);
    // Types without an argument clear the label, or the previous type's would stay.
    label->setText(text ? tr(text) : QString());
    switch (type) {
    case CopyTo: case MoveTo: stack->setCurrentWidget(group); break;
    case Colour: stack->setCurrentWidget(colour); break;
    case PlaySample: stack->setCurrentWidget(sample); break;
    case AddHeader: case AddToAddressBook: stack->setCurrentWidget(header); break;
    case AppendFile: stack->setCurrentWidget(file); break;
    case ExtractAttachments: stack->setCurrentWidget(directory); break;
    case Reply: stack->setCurrentWidget(templateChooser); break;
    case Forward: case ForwardAttachment: case Bounce: stack->setCurrentWidget(address); break;
    case IncreaseBy: case DecreaseBy: case MultiplyBy: case DivideBy: case SetTo:
        stack->setCurrentWidget(score);
        break;
    case None: case Junk: case Delete: case MarkRead: case MarkUnread: case MarkReplied:
    case MarkUnreplied: case MarkFlagged: case MarkUnflagged:
        stack->setCurrentWidget(empty);
        break;
    }
}

void FilterActionEditor::slotRowRemoved(QTreeWidgetItem *removed)
{
    // Compares pointers only and does not look into the removed item. The row is forgotten before
    // closing, and as close() does not go through accept(), no change is sent for it.
    if (row && removed == row) {
        row = nullptr;
        close();
    }
}

// The reverse of the constructor's loading: reads the input of the current type only, so values
// left on other pages are dropped. An empty result is what accept() tests for where an argument is
// required.
QString FilterActionEditor::argument() const
{
    switch (type) {
    case CopyTo: case MoveTo: {
        const QList<Group *> groups = group->groups();
        // Only the first chosen group counts, stored by its id.
        return groups.isEmpty() ? QString() : QString::number(groups.first()->id);
    }
    case IncreaseBy: case DecreaseBy: case MultiplyBy: case DivideBy: case SetTo:
        return QString::number(score->value());
    case Colour: return QString::number(colour->colour());
    case PlaySample: return sample->text();
    case AddHeader: case AddToAddressBook: return header->text();
    case AppendFile: return file->text();
    case ExtractAttachments: return directory->text();
    case Reply: return templateChooser->templateName();
    case Forward: case ForwardAttachment: case Bounce: return address->addresses(false);
    case None: case Junk: case Delete: case MarkRead: case MarkUnread: case MarkReplied:
    case MarkUnreplied: case MarkFlagged: case MarkUnflagged:
        return QString();
    }
    return QString();
}

// The argument goes in as a list of one, even for types without an argument, where it is an empty
// string.
FilterAction FilterActionEditor::action() const
{
    return FilterAction{type, {argument()}};
}

// Runs on OK. When the argument does not fit the type, the user is told why and the dialog stays
// open with the input kept; otherwise the action is sent and the dialog closes.
void FilterActionEditor::accept()
{
    // Returns nothing, so "return refuse(...)" shows the message and leaves accept() in one
    // statement.
    const auto refuse = [this](const QString &text) {
        showMessageTo(this, MessageInformation, "%s", text.toUtf8().constData());
    };
    const QString text = argument();
    switch (type) {
    case CopyTo: case MoveTo:
        if (text.isEmpty())
            return refuse(tr("You have not specified a group"));
        break;
    case PlaySample:
        if (text.isEmpty())
            return refuse(tr("You have not specified a sound sample"));
        break;
    case AddHeader:
        // Needs a colon followed by a space: "X-Mark: yes" passes, "X-Mark:yes" does not.
        if (!text.contains(QLatin1String(": ")))
            return refuse(tr("You have not specified a valid header"));
        break;
    case AppendFile:
        if (text.isEmpty())
            return refuse(tr("You have not specified a file name"));
        break;
    case ExtractAttachments:
        if (text.isEmpty())
            return refuse(tr("You have not specified a directory"));
        break;
    // Unlike AddHeader this accepts any text that is not empty, with no colon required.
    case AddToAddressBook:
        if (text.isEmpty())
            return refuse(tr("You have not specified a valid header"));
        break;
    case Reply:
        if (text.isEmpty())
            return refuse(tr("You have not specified a template"));
        break;
    case Forward: case ForwardAttachment: case Bounce:
        if (text.isEmpty())
            return refuse(tr("You have not specified an e-mail address"));
        break;
    // These take no argument, or one from a spin box or colour input that is passed on unchecked.
    case None: case Junk: case Delete: case IncreaseBy: case DecreaseBy: case MultiplyBy: case DivideBy:
    case SetTo: case MarkRead: case MarkUnread: case MarkReplied: case MarkUnreplied: case MarkFlagged:
    case MarkUnflagged: case Colour:
        break;
    }
    // Sent before the dialog closes. The row is null for a new action, which is how a receiver can
    // tell adding from changing.
    emit actionChanged(row, action());
    QDialog::accept();
}
