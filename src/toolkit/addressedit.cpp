/*
 * An address line with a button that opens a picker, where aliases are expanded through
 * addressChoices(). Edits reach listeners as addressesChanged, which the line emits and
 * AddressEdit passes on, or which AddressEdit emits itself when the picker reports a selection.
 */
#include "toolkit/addressedit.h"

#include "toolkit/changebutton_p.h"
#include "toolkit/fieldports.h"

#include <QHBoxLayout>

AddressLineEdit::AddressLineEdit(QWidget *parent) : QLineEdit(parent) {}

// With apply false, the expansion is only returned: the line keeps the typed text and nothing is
// emitted.
QString AddressLineEdit::expandAddresses(bool apply)
{
    const QString expansion = addressChoices()->expandAliases(text());
    if (apply) {
        setText(expansion);
        emit addressesChanged(expansion);
    }
    return expansion;
}

void AddressLineEdit::focusOutEvent(QFocusEvent *event)
{
    if (expandOnFocusOut)
        setText(addressChoices()->expandAliases(text()));
    QLineEdit::focusOutEvent(event);
    // Listeners get the expanded addresses even when expandOnFocusOut is off and the line still
    // shows the aliases.
    emit addressesChanged(addressChoices()->expandAliases(text()));
}

AddressEdit::AddressEdit(bool expandOnFocusOut, bool compact, bool bareAddresses,
                         const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent), pickerTitle(title), bare(bareAddresses), line(new AddressLineEdit(this)),
      button(new ChangeButton(compact, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(compact ? 1 : 6);
    line->setText(text);
    line->expandOnFocusOut = expandOnFocusOut;
    layout->addWidget(line);
    layout->addWidget(button);
    QWidget::setFocusProxy(button);
    connect(line, &AddressLineEdit::addressesChanged, this, &AddressEdit::addressesChanged);
    connect(button, &QPushButton::clicked, this, &AddressEdit::slotSelectAddresses);
}

AddressEdit::AddressEdit(const QString &title, const QString &text, QWidget *parent)
    : AddressEdit(true, false, false, title, text, parent)
{
}

QString AddressEdit::addresses(bool update)
{
    return line->expandAddresses(update);
}

void AddressEdit::connectTextChanged()
{
    // The unique connection makes repeated calls harmless. Signals sent this way carry the text as
    // typed, without expansion.
    connect(line, &QLineEdit::textChanged, this, &AddressEdit::addressesChanged,
            Qt::UniqueConnection);
}

void AddressEdit::setFocus()
{
    // The focus proxy is the button, so this goes to the line directly to let the user type.
    line->setFocus();
}

void AddressEdit::slotSelectAddresses()
{
    QWidget *picker = addressChoices()->createAddressPicker(this, pickerTitle,
                                                            line->expandAddresses(false), bare);
    if (!picker)
        return;
    // The picker lives on as a window of its own; the field keeps no pointer to it.
    connect(picker, SIGNAL(selectionChanged(QString)), this, SLOT(slotAddressesChanged(QString)));
    picker->show();
}

void AddressEdit::slotAddressesChanged(const QString &text)
{
    // After connectTextChanged(), a setText() that alters the line already emits addressesChanged,
    // so listeners then hear of one selection twice.
    line->setText(text);
    emit addressesChanged(text);
}
