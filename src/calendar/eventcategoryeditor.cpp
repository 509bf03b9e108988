/*
 * Edits one category's name and colour, or collects them for a new one. The constructor fills the
 * fields from the category, and nothing is written back until accept has passed its checks on the
 * name. The category can be deleted while the dialog is open, so slotCategoryDestroyed drops the
 * pointer and sets gone, which accept tests first.
 */
#include "calendar/eventcategorymanager_p.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/eventcategory_p.h"
#include "calendar/eventeditor_p.h"
#include "toolkit/colouredit.h"
#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/util/showmessage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

void report(QWidget *parent, int level, const QString &text)
{
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    showMessageTo(parent, level, "%s", text.toLocal8Bit().constData());
}

} // namespace

EventCategoryEditor::EventCategoryEditor(EventCategory *category, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      editedCategory(category)
{
    setWindowTitle(tr("Category Properties"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    nameField = new QLineEdit(this);
    colourField = new ColourEdit(this);
    auto *nameLabel = new QLabel(tr("&Name:"), this);
    nameLabel->setBuddy(nameField);
    auto *colourLabel = new QLabel(tr("&Colour:"), this);
    colourLabel->setBuddy(colourField);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameField, 0, 1);
    grid->addWidget(colourLabel, 1, 0);
    grid->addWidget(colourField, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(new hQWindowLine(this));
    okButton = addDialogButtonRow(this, layout).ok;
    if (category) {
        nameField->setText(category->name());
        // rgb() carries an opaque alpha in its top byte; the mask drops it, turning 0xff3366cc
        // into 0x3366cc.
        colourField->setColour(int(category->colour().rgb() & 0xffffff));
    }
    connect(&calendarNotifier(), &CalendarNotifier::categoryDestroyed, this,
            &EventCategoryEditor::slotCategoryDestroyed);
}

void EventCategoryEditor::accept()
{
    // editedCategory is null by now, which further down would mean a new category, so this test
    // must come first.
    if (gone) {
        report(this, MessageWarning,
               tr("This category has been removed; your changes to it cannot be saved."));
        reject();
        return;
    }
    const QString name = nameField->text();
    if (name.isEmpty()) {
        report(this, MessageInformation, tr("You haven't entered a name for this category"));
        return;
    }
    const EventCategory *same = eventCategory(name);
    // Saving under an unchanged name finds the edited category itself, which is no clash.
    if (same && same != editedCategory) {
        report(this, MessageInformation, tr("A category already exists with that name"));
        return;
    }
    const QColor colour = QColor::fromRgb(QRgb(colourField->colour()));
    if (editedCategory) {
        editedCategory->setName(name);
        editedCategory->setColour(colour);
        refreshCategoryChoosers();
        if (EventCategoryManager *manager = EventCategoryManager::instance()) {
            // The row reads its category when it paints; this also sorts it into place.
            if (EventCategoryListItem *row = manager->findItem(editedCategory))
                row->refresh();
        }
    } else {
        // The constructor puts the category in the store and tells the choosers and the manager,
        // so the refresh calls of the other branch are not needed.
        editedCategory = new EventCategory(0, name, colour);
    }
    QDialog::accept();
}

void EventCategoryEditor::slotCategoryDestroyed(EventCategory *category)
{
    if (category != editedCategory || !category)
        return;
    editedCategory = nullptr;
    gone = true;
}
