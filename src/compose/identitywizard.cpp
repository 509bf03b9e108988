/*
 * Asks for the details of a new identity page by page and creates it when the wizard is accepted.
 * The constructor builds the six pages and gives the name and address pages a test that decides
 * whether the user may go on. Edits to those fields rerun the tests, and showPage prepares each
 * page as it comes up, including the suggested signature and the closing summary. createIdentity
 * is the entry point: it runs the wizard, reads the fields through the accessors and frees the
 * wizard afterwards.
 */
#include "compose/identitywizard.h"

#include "compose/identity.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Holds the function createIdentity runs in place of exec(). It starts out empty, which tests as
// false, so the real dialog runs unless a hook is set.
std::function<int(IdentityWizard *)> &wizardExecHook()
{
    static std::function<int(IdentityWizard *)> hook;
    return hook;
}

QLabel *explanationLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The label may shrink but does not grow wider than its text asks for.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return label;
}

// The layout is installed on the page and returned so that the caller can add its fields below the
// explanation.
QVBoxLayout *pageBox(QWizardPage *page, const QString &explanation)
{
    auto *box = new QVBoxLayout(page);
    box->setSpacing(6);
    box->setContentsMargins(6, 6, 6, 6);
    box->addWidget(explanationLabel(explanation));
    return box;
}

// A labelled field with an example below it, in a two-column grid.
QLineEdit *fieldWithExample(QVBoxLayout *box, const QString &labelText, const QString &example)
{
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    auto *label = new QLabel(labelText);
    auto *edit = new QLineEdit;
    // The buddy makes the label's & shortcut move the focus to the field.
    label->setBuddy(edit);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edit, 0, 1);
    auto *sample = new QLabel(QCoreApplication::translate("IdentityWizard", "For example: ") + example);
    sample->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Row 1, column 1 puts the example under the field and leaves the space below the label empty.
    grid->addWidget(sample, 1, 1);
    // The labels and the field are made without a parent; adding the grid to the page's layout
    // gives them to the page.
    box->addLayout(grid);
    box->addStretch();
    return edit;
}

QFont courierFont()
{
    QFont font(QStringLiteral("Courier"), 9);
    // Where Courier is not installed, the hint asks Qt for another typewriter face.
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

} // namespace

IdentityWizardPage::IdentityWizardPage(const QString &title)
{
    setTitle(title);
}

IdentityWizard::IdentityWizard(QWidget *parent)
    : QWizard(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setWindowTitle(tr("New Identity Wizard"));
    setOption(QWizard::HaveHelpButton, false);
    setOption(QWizard::NoBackButtonOnStartPage, true);

    // The titles must stand in PageId order, because the pages are reached below as
    // pages[NamePage] and so on.
    const QString titles[6] = {tr("Introduction"), tr("Name"), tr("E-mail Address"),
                               tr("Organization"), tr("Signature"), tr("Finish")};
    for (int i = 0; i < 6; ++i)
        pages[i] = new IdentityWizardPage(titles[i]);

    pageBox(pages[IntroductionPage],
            tr("This wizard will take you through the steps of creating an identity.\n\n"
               "An identity is a collection of details, such as your name and e-mail\n"
               "address, that are included in every message you send. You can keep\n"
               "several identities, for example one for personal and one for work\n"
               "messages, and you can create more later.\n\n"
               "Click Next to begin."))
        ->addStretch();

    QVBoxLayout *box = pageBox(pages[NamePage],
                               tr("What name do you wish to be known by for this identity?\n\n"
                                  "This name is shown as the sender of the messages you send\n"
                                  "with this identity. Leave it blank to show only your address."));
    nameEdit = fieldWithExample(box, tr("Na&me:"), tr("Jane Smith"));
    // The name starts as the primary identity's, if there is one. The change signal is connected
    // further down, so this does not trigger a recheck; showPage does one when the page appears.
    if (identities().primary)
        nameEdit->setText(identities().primary->name);

    box = pageBox(pages[AddressPage],
                  tr("What e-mail address should be used by this identity?\n\n"
                     "If you have several addresses, give the one you want to send from.\n"
                     "Replies to messages sent with this identity go to this address."));
    emailEdit = fieldWithExample(box, tr("E-mail &address:"), placeholderAddress());

    box = pageBox(pages[OrganizationPage],
                  tr("What is the organization name for this identity?\n\n"
                     "This is usually your employer or an affiliation. It is optional\n"
                     "and may be left blank."));
    organizationEdit = fieldWithExample(box, tr("&Organization:"), tr("Example Widgets Ltd."));

    box = pageBox(pages[SignaturePage],
                  tr("Do you want to set up a signature for this identity?\n\n"
                     "A signature is text appended to every message you send, usually\n"
                     "your name and contact details. Tick the option below and edit the\n"
                     "suggested signature."));
    auto *signatureBoxLayout = new QVBoxLayout;
    signatureBoxLayout->setSpacing(6);
    signatureCheck = new QCheckBox(tr("I want to &append the following signature to each message I send"));
    signatureEdit = new QPlainTextEdit;
    signatureEdit->setFont(courierFont());
    signatureBoxLayout->addWidget(signatureCheck);
    signatureBoxLayout->addWidget(signatureEdit);
    box->addLayout(signatureBoxLayout);

    box = pageBox(pages[FinishPage],
                  tr("You have now entered all the details for this identity.\n\n"
                     "Please look them over. Click Back to return to earlier pages,\n"
                     "or Finish to create the identity."));
    auto *grid = new QGridLayout;
    const QString rows[4] = {tr("Name:"), tr("E-mail address:"), tr("Organization:"),
                             tr("Append signature:")};
    // The value labels stay empty here; showPage fills them from the fields when the last page
    // comes up, so they show the latest entries.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(rows[i]), i, 0);
        summary[i] = new QLabel;
        grid->addWidget(summary[i], i, 1);
    }
    box->addLayout(grid);
    box->addStretch();
    pages[FinishPage]->setFinalPage(true);

    // The address has not been asked for on the name page, so the sample address stands in and
    // only the name decides. The address page then tests both as entered. The tests read the
    // fields when they run, so a recheck is enough after an edit.
    pages[NamePage]->setCompleteTest(
        [this] { return isValidFrom(nameEdit->text(), placeholderAddress()); });
    pages[AddressPage]->setCompleteTest(
        [this] { return isValidFrom(nameEdit->text(), emailEdit->text()); });

    // The array index is also the page's id in the wizard, which is what lets showPage turn the id
    // back into a PageId.
    for (int i = 0; i < 6; ++i)
        setPage(i, pages[i]);
    setStartId(IntroductionPage);

    connect(nameEdit, &QLineEdit::textChanged, this, &IdentityWizard::nameChanged);
    connect(emailEdit, &QLineEdit::textChanged, this, &IdentityWizard::emailChanged);
    connect(this, &QWizard::currentIdChanged, this, &IdentityWizard::showPage);
}

QString IdentityWizard::placeholderAddress()
{
    return QStringLiteral("jane.smith@example.com");
}

QString IdentityWizard::name() const
{
    return nameEdit->text();
}

QString IdentityWizard::email() const
{
    return emailEdit->text();
}

QString IdentityWizard::organization() const
{
    return organizationEdit->text();
}

// Empty both when the box is not ticked and when it is ticked over an empty text; callers treat
// the two alike as no signature.
QString IdentityWizard::signature() const
{
    return signatureCheck->isChecked() ? signatureEdit->toPlainText() : QString();
}

void IdentityWizard::nameChanged()
{
    pages[NamePage]->recheck();
}

void IdentityWizard::emailChanged()
{
    pages[AddressPage]->recheck();
}

// Runs at each page change, on the way back as well as forward, so its steps must bear repeating.
void IdentityWizard::showPage(int id)
{
    switch (PageId(id)) {
    case NamePage:
        nameChanged();
        nameEdit->setFocus();
        break;
    case AddressPage:
        emailChanged();
        emailEdit->setFocus();
        break;
    case OrganizationPage:
        organizationEdit->setFocus();
        break;
    case SignaturePage:
        // The suggestion is made only while the text is empty, so the user's own wording survives
        // going back and forth. Name "Jane Smith" with organization "Acme" gives two lines;
        // without an organization the second line is blank. A name changed later does not alter a
        // text already there.
        if (signatureEdit->toPlainText().isEmpty()) {
            signatureEdit->setPlainText(nameEdit->text() + QLatin1Char('\n')
                                        + organizationEdit->text() + QLatin1Char('\n'));
        }
        signatureCheck->setFocus();
        break;
    case FinishPage:
        summary[0]->setText(nameEdit->text());
        summary[1]->setText(emailEdit->text());
        summary[2]->setText(organizationEdit->text());
        // Asks signature() and not the check box, so a ticked box with no text shows No, in line
        // with what createIdentity will do.
        summary[3]->setText(signature().isEmpty() ? tr("No") : tr("Yes"));
        if (QAbstractButton *finish = button(QWizard::FinishButton))
            finish->setFocus();
        break;
    case IntroductionPage:
        break;
    }
}

// Passing an empty function brings back the real dialog.
void IdentityWizard::setExecHookForTesting(std::function<int(IdentityWizard *)> hook)
{
    wizardExecHook() = std::move(hook);
}

// Returns the new identity, or null when the wizard was not accepted. The identities window
// ignores the result, since its row arrives through the notifier.
Identity *IdentityWizard::createIdentity(QWidget *parent)
{
    auto *wizard = new IdentityWizard(parent);
    const int result = wizardExecHook() ? wizardExecHook()(wizard) : wizard->exec();
    Identity *made = nullptr;
    if (result == QDialog::Accepted) {
        made = new Identity(wizard->name(), wizard->email(), wizard->organization(), QString(),
                            QString(), 0, 0, 0, QString(), QString(), 0);
        // Without a primary identity so far, as for the first one created, the new one takes that
        // place.
        if (!identities().primary)
            made->setPrimary(true);
        const QString text = wizard->signature();
        if (!text.isEmpty()) {
            // The text goes into a signature file, and the identity keeps just the file's name,
            // which readSignature uses when called with an empty name. The name is translated, so
            // it depends on the language in use at creation.
            const QString defaultName = tr("Default");
            made->writeSignature(defaultName, text);
            made->signature = defaultName;
            // The signature name is assigned directly to the field after construction, so the
            // change to the list is marked here.
            identities().modified = true;
        }
    }
    // The accessors read the wizard's widgets, so it must live until the fields and the signature
    // have been taken.
    delete wizard;
    return made;
}
