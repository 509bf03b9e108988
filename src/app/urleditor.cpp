/*
 * Builds the dialog that edits one saved URL and writes the two fields back on accept. The url
 * pointer selects the mode: null means accept creates an entry, otherwise it changes the existing
 * one.
 */
#include "app/urleditor_p.h"

#include "app/savedurls_p.h"
#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqwindowline.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

URLEditor::URLEditor(QWidget *parent, URL *entry) : QDialog(parent), url(entry)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("URL Properties"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    urlField = new QLineEdit(this);
    urlField->setMinimumWidth(200);
    descriptionField = new QLineEdit(this);
    descriptionField->setMinimumWidth(200);
    auto *urlLabel = new QLabel(tr("&URL:"), this);
    urlLabel->setBuddy(urlField);
    auto *descriptionLabel = new QLabel(tr("&Description:"), this);
    descriptionLabel->setBuddy(descriptionField);
    grid->addWidget(urlLabel, 0, 0);
    grid->addWidget(urlField, 0, 1);
    grid->addWidget(descriptionLabel, 1, 0);
    grid->addWidget(descriptionField, 1, 1);

    layout->addWidget(new hQWindowLine(this));
    addDialogButtonRow(this, layout);

    if (url) {
        urlField->setText(url->url());
        descriptionField->setText(url->description());
    }

    // The centre is taken before the resize, so the window shrinks around its old middle instead
    // of towards its top left corner.
    const QPoint centre = geometry().center();
    resize(minimumSizeHint());
    move(centre - rect().center());
}

void URLEditor::entryRemoved(URL *removed)
{
    // An editor for a new entry has a null url and never matches. The pointer is cleared before
    // reject, so nothing run by the closing can reach the removed entry through it.
    if (url && url == removed) {
        url = nullptr;
        reject();
    }
}

void URLEditor::accept()
{
    if (url)
        url->set(urlField->text(), descriptionField->text());
    else
        url = new URL(urlField->text(), descriptionField->text());
    QDialog::accept();
}
