/*
 * Edits one filter clause in a modeless dialog. The place chosen decides both the clause's field
 * name and the page of the value stack that is shown; the constructor spreads an existing clause
 * over the controls, and clause() reads them back by the same mapping. accept() checks that the
 * chosen place has a usable value before it emits the clause with the row it came from. That row,
 * the chosen account and the chosen identity can disappear while the dialog is open, so their
 * pointers are cleared or checked again before use.
 */
#include "filterwindows/filterclauseeditor_p.h"

#include "filterwindows/filtercriterialist_p.h"
#include "filterwindows/flagedit_p.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "folders/groupedit.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/accountedit.h"
#include "toolkit/hqbuttongroupbox.h"
#include "toolkit/identityedit.h"
#include "toolkit/util/showmessage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

struct PlaceRow
{
    const char *label;
    const char *field; // null: the header-name combo's text
};

// Indexed by FilterClauseEditor::Place, whose values are also the button ids, so the rows must
// keep the order of that enum: row 5 is SubjectPlace and gives "Subject". The labels are only
// marked here; tr() translates them when the buttons are made.
const PlaceRow placeRows[FilterClauseEditor::PlaceCount] = {
    {QT_TRANSLATE_NOOP("FilterClauseEditor", "In the message's &account"), "Account"},
    {QT_TRANSLATE_NOOP("FilterClauseEditor", "In the message's &identity"), "Identity"},
    {QT_TRANSLATE_NOOP("FilterClauseEditor", "In the message's &group"), "Group"},
    {QT_TRANSLATE_NOOP("FilterClauseEditor", "In the message's status &flags"), "X-Orvane-Flags"},
    {QT_TRANSLATE_NOOP("FilterClauseEditor", "Anywhere in the message &body"), "Body"},
    {QT_TRANSLATE_NOOP("FilterClauseEditor", "In the &subject of the message"), "Subject"},
    {QT_TRANSLATE_NOOP("FilterClauseEditor", "In the name and &e-mail address of the message sender"), "From"},
    {QT_TRANSLATE_NOOP("FilterClauseEditor", "Anywhere in the message &header"), "Header"},
    {QT_TRANSLATE_NOOP("FilterClauseEditor", "In a s&pecific header field"), nullptr},
};

// Suggestions only: the combo is editable, so a clause may name a header that is not listed.
const char *const headerNames[] = {
    "CC",       "Followup-To",    "Lines",         "List-ID",       "List-Post",   "Mailing-List",
    "Newsgroups", "Organization", "References",    "Reply-To",      "Resent-CC",   "Resent-Sender",
    "Resent-Subject", "Resent-To", "Return-Path",  "Score",         "Sender",      "Size",
    "To",       "X-BeenThere",    "X-Envelope-To",
};

} // namespace

// A null row means a new clause, which starts as And, looking in the body. For the first clause
// the And/Or box is left out, so both radio pointers stay null and have to be tested before use.
FilterClauseEditor::FilterClauseEditor(FilterClauseListItem *editedRow, QWidget *parent, bool firstClause)
    : QDialog(parent), row(editedRow), first(firstClause)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(tr("Edit Filter Clause"));
    auto *layout = new QVBoxLayout(this);

    auto *look = new hQButtonGroupBox(tr("Look for Value"), this);
    places = look->buttonGroup();
    for (int i = 0; i < PlaceCount; ++i) {
        auto *button = new QRadioButton(tr(placeRows[i].label), look);
        places->addButton(button, i);
        look->buttonColumn()->addWidget(button);
    }
    headerName = new QComboBox(look);
    headerName->setEditable(true);
    for (const char *name : headerNames)
        headerName->addItem(QString::fromLatin1(name));
    // Adding the first item to an empty combo selects it; -1 clears that, so accept() can notice
    // when no header was given.
    headerName->setCurrentIndex(-1);
    auto *headerRow = new QHBoxLayout;
    headerRow->addSpacing(20);
    headerRow->addWidget(headerName, 1);
    look->buttonColumn()->addLayout(headerRow);
    layout->addWidget(look);

    if (!first) {
        auto *box = new QGroupBox(tr("Interaction with Earlier Clauses"), this);
        auto *column = new QVBoxLayout(box);
        andChoice = new QRadioButton(
            tr("This and earlier clauses must be satisfied for an overall match (And)"), box);
        orChoice = new QRadioButton(tr("Either this or an earlier clause can be satisfied (Or)"), box);
        column->addWidget(andChoice);
        column->addWidget(orChoice);
        layout->addWidget(box);
    }

    auto *comparison = new QGroupBox(tr("Type of Comparison"), this);
    auto *comparisonRow = new QHBoxLayout(comparison);
    operatorChoice = new QComboBox(comparison);
    operatorChoice->addItems(operatorNames());
    auto *matchLabel = new QLabel(tr("&Match if field"), comparison);
    matchLabel->setBuddy(operatorChoice);
    comparisonRow->addWidget(matchLabel);
    comparisonRow->addWidget(operatorChoice, 1);
    comparisonRow->addWidget(new QLabel(tr("the entered value"), comparison));
    layout->addWidget(comparison);

    auto *valueBox = new QGroupBox(tr("Value to Match"), this);
    auto *valueLayout = new QVBoxLayout(valueBox);
    stack = new QStackedWidget(valueBox);
    groupChooser = new GroupEdit(GroupPickerMode::PickGroup, QList<GroupType>(), stack);
    accountChooser = new AccountEdit(true, stack);
    identityChooser = new IdentityEdit(true, stack);
    flagChooser = new FlagEdit(stack);
    value = new QLineEdit(stack);
    for (QWidget *page : {static_cast<QWidget *>(groupChooser), static_cast<QWidget *>(accountChooser),
                          static_cast<QWidget *>(identityChooser), static_cast<QWidget *>(flagChooser),
                          static_cast<QWidget *>(value)})
        stack->addWidget(page);
    stack->setCurrentWidget(value);
    valueLayout->addWidget(stack);
    layout->addWidget(valueBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &FilterClauseEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    if (row) {
        const FilterClause clause = row->clause();
        if (!first) {
            if (clause.conjunction == FilterConj::And)
                andChoice->setChecked(true);
            else if (clause.conjunction == FilterConj::Or)
                orChoice->setChecked(true);
        }
        // Groups, accounts and identities are kept as ids in decimal text, so a clause for group
        // 42 has the value "42" and the group is looked up again here.
        if (clause.field == QLatin1String("Group")) {
            places->button(GroupPlace)->setChecked(true);
            // Emptied first, so a group that no longer exists leaves nothing chosen and accept()
            // asks for another.
            groupChooser->setGroupList({});
            if (Group *group = findGroupById(clause.value.toInt()))
                groupChooser->setGroup(group);
            groupChooser->updateDisplay();
        } else if (clause.field == QLatin1String("X-Orvane-Flags")) {
            places->button(FlagsPlace)->setChecked(true);
            flagChooser->setFlags(clause.value);
        } else if (clause.field == QLatin1String("Account")) {
            places->button(AccountPlace)->setChecked(true);
            accountChooser->setAccount(findAccount(clause.value.toInt()));
        } else if (clause.field == QLatin1String("Identity")) {
            places->button(IdentityPlace)->setChecked(true);
            identityChooser->setIdentity(identityById(clause.value.toInt()));
        } else {
            // Starts as the specific header, so a field that no fixed row names, such as
            // "List-ID", goes to the header combo. The search covers rows 4 to 7: the four before
            // them were handled above, and the last has a null field.
            int found = SpecificHeaderPlace;
            for (int i = BodyPlace; i < SpecificHeaderPlace; ++i) {
                if (clause.field == QLatin1String(placeRows[i].field))
                    found = i;
            }
            places->button(found)->setChecked(true);
            if (found == SpecificHeaderPlace)
                headerName->setEditText(clause.field);
            value->setText(clause.value);
        }
        // The operator counts from 1 and the combo from 0; clause() adds the 1 back, so the names
        // must stay in the order of the operator values.
        operatorChoice->setCurrentIndex(clause.op - 1);
    } else {
        if (andChoice)
            andChoice->setChecked(true);
        places->button(BodyPlace)->setChecked(true);
    }
    connect(look, qOverload<int>(&hQButtonGroupBox::buttonClicked), this,
            &FilterClauseEditor::slotFieldButtonChanged);
    // The connection is made after the controls are set, so the value page and the header combo
    // are brought into line once by hand.
    slotFieldButtonChanged();
}

QRadioButton *FilterClauseEditor::placeButton(int index) const
{
    return static_cast<QRadioButton *>(places->button(index));
}

// The button ids are Place values; QButtonGroup gives -1 when no button is checked, which clause()
// treats as a specific header.
int FilterClauseEditor::place() const
{
    return places->checkedId();
}

void FilterClauseEditor::slotFieldButtonChanged()
{
    const int chosen = place();
    headerName->setEnabled(chosen == SpecificHeaderPlace);
    switch (chosen) {
    case GroupPlace: stack->setCurrentWidget(groupChooser); break;
    case FlagsPlace: stack->setCurrentWidget(flagChooser); break;
    case AccountPlace: stack->setCurrentWidget(accountChooser); break;
    case IdentityPlace: stack->setCurrentWidget(identityChooser); break;
    default: stack->setCurrentWidget(value); break;
    }
}

void FilterClauseEditor::slotRowRemoved(QTreeWidgetItem *removed)
{
    // The removed row is only compared, and the pointer is cleared before closing so that nothing
    // after this can pass a deleted row to the list.
    if (row && removed == row) {
        row = nullptr;
        close();
    }
}

Account *FilterClauseEditor::chosenAccount() const
{
    // The chooser keeps a plain pointer: the account counts only while the list still has it.
    Account *chosen = accountChooser->account();
    return chosen && accountStore().accounts().contains(chosen) ? chosen : nullptr;
}

// Gives 0 for no identity or for one that has since been removed, which accept() refuses. The list
// is searched by address before id() is called, so a stale pointer is not followed.
int FilterClauseEditor::chosenIdentityId() const
{
    Identity *identity = identityChooser->identity();
    return identity && identities().list.contains(identity) ? identity->id() : 0;
}

FilterClause FilterClauseEditor::clause() const
{
    FilterClause result;
    result.conjunction = !first && orChoice && orChoice->isChecked() ? FilterConj::Or : FilterConj::And;
    const int chosen = place();
    // The table has no name for a specific header, and a missing choice of -1 must not be used as
    // an index.
    result.field = chosen == SpecificHeaderPlace || chosen < 0 ? headerName->currentText()
                                                               : QString::fromLatin1(placeRows[chosen].field);
    switch (chosen) {
    case AccountPlace: {
        Account *found = chosenAccount();
        result.value = QString::number(found ? found->id() : 0);
        break;
    }
    case IdentityPlace:
        result.value = QString::number(chosenIdentityId());
        break;
    case GroupPlace: {
        const QList<Group *> groups = groupChooser->groups();
        // The chooser picks one group but answers with a list, so the first entry is the choice,
        // and 0 stands for none.
        result.value = QString::number(groups.isEmpty() ? 0 : groups.first()->id);
        break;
    }
    case FlagsPlace:
        result.value = flagChooser->flags();
        break;
    default:
        result.value = value->text();
        break;
    }
    result.op = operatorChoice->currentIndex() + 1;
    return result;
}

// Tests only what the chosen place needs, not what the hidden pages hold. The first failed test
// shows its message and leaves the dialog open with nothing emitted.
void FilterClauseEditor::accept()
{
    const auto refuse = [this](const QString &text) {
        showMessageTo(this, MessageInformation, "%s", text.toUtf8().constData());
    };
    const int chosen = place();
    if (chosen == SpecificHeaderPlace && headerName->currentText().trimmed().isEmpty())
        return refuse(tr("You have not specified a header field"));
    if (chosen == GroupPlace && groupChooser->groups().isEmpty())
        return refuse(tr("You have not specified a group to match"));
    if (chosen == AccountPlace && !chosenAccount())
        return refuse(tr("You have not specified an account to match"));
    if (chosen == IdentityPlace && chosenIdentityId() == 0)
        return refuse(tr("You have not specified an identity to match"));
    if (chosen == FlagsPlace && flagChooser->flags().isEmpty())
        return refuse(tr("You have not specified any flags to match"));
    // Covers the five places from the body to the specific header, the ones that use the text
    // field; spaces alone count as no value.
    if (chosen >= BodyPlace && value->text().trimmed().isEmpty())
        return refuse(tr("You have not specified a value to match"));
    // The list decides by the row whether to update or append; it is null for a new clause.
    emit clauseChanged(row, clause());
    QDialog::accept();
}
