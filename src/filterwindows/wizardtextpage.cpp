/*
 * Builds a wizard page from a title and a wrapped text label, and lets an optional callback decide
 * when the page is complete.
 */
#include "filterwindows/wizardtextpage_p.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>
#include <QWizard>

WizardTextPage::WizardTextPage(const QString &title, const QString &text, QWidget *parent)
    : QWizardPage(parent)
{
    setTitle(title);
    column = new QVBoxLayout(this);
    auto *label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(label);
}

bool WizardTextPage::isComplete() const
{
    // A rule that is set replaces the base class's check of mandatory fields.
    return completeRule ? completeRule() : QWizardPage::isComplete();
}

void WizardTextPage::initializePage()
{
    // On the last page "Finish" takes the keyboard focus, so Return ends the wizard.
    if (isFinalPage() && wizard()) {
        if (QAbstractButton *finish = wizard()->button(QWizard::FinishButton)) {
            // Enabled first, because a disabled button cannot take the focus.
            finish->setEnabled(isComplete());
            finish->setFocus();
        }
    }
}
