/*
 * Builds a tabbed dialog whose OK and Apply buttons raise the same signal, leaving the work to its
 * receivers. Pages come in through addTab(), and a receiver can veto the closing through the
 * shared refused flag.
 */
#include "filterwindows/applytabdialog_p.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

ApplyTabDialog::ApplyTabDialog(QWidget *parent, bool withApply) : QDialog(parent)
{
    auto *layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    layout->addWidget(tabs);
    buttons = new QDialogButtonBox(this);
    ok = buttons->addButton(QDialogButtonBox::Ok);
    if (withApply)
        apply = buttons->addButton(QDialogButtonBox::Apply);
    cancel = buttons->addButton(QDialogButtonBox::Cancel);
    ok->setDefault(true);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Cleared before each round, or one refusal would keep OK from ever closing the dialog.
        // The flag is read right after the emit, so a receiver has to be connected directly: a
        // queued one would refuse too late.
        refused = false;
        emit applyButtonPressed();
        if (!refused)
            accept();
    });
    if (apply)
        connect(apply, &QPushButton::clicked, this, &ApplyTabDialog::applyButtonPressed);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ApplyTabDialog::addTab(QWidget *page, const QString &label)
{
    tabs->addTab(page, label);
}
