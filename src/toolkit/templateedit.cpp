/*
 * Shows a template's name beside a pixmap and lets the user pick another from a popup menu. The
 * name member holds the choice; setTemplateName and slotButtonPressed both change it and then call
 * updateText to bring the label and line up to date. Only a choice from the menu emits
 * templateChanged.
 */
#include "toolkit/templateedit.h"

#include "toolkit/changebutton_p.h"
#include "toolkit/fieldports.h"
#include "toolkit/fieldpixmap.h"
#include "toolkit/promptservice.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <memory>

TemplateEdit::TemplateEdit(QWidget *parent)
    : QWidget(parent), label(new QLabel(this)), line(new QLineEdit(this)),
      button(new ChangeButton(false, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The line is for display; typing in it would bypass the name member.
    line->setReadOnly(true);
    layout->addWidget(label);
    layout->addWidget(line);
    layout->addWidget(button);
    setFocusProxy(button);
    connect(button, &QPushButton::clicked, this, &TemplateEdit::slotButtonPressed);
    updateText();
}

void TemplateEdit::setTemplateName(const QString &templateName)
{
    name = templateName;
    updateText();
}

void TemplateEdit::updateText()
{
    if (name.isEmpty()) {
        label->setPixmap(fieldPixmap(QStringLiteral("blankgroup")));
        line->setText(tr("None"));
    } else {
        label->setPixmap(fieldPixmap(QStringLiteral("template")));
        line->setText(name);
    }
}

void TemplateEdit::slotButtonPressed()
{
    // The menu lives until the slot returns, so the chosen action's data can still be read after
    // the popup has closed.
    std::unique_ptr<QMenu> menu(templateChoices()->templatesMenu(this));
    QAction *chosen = execPopupMenu(menu.get(), QCursor::pos());
    // "No templates defined" carries no name, so choosing it changes nothing.
    const QString chosenName = chosen ? chosen->data().toString() : QString();
    if (chosenName.isEmpty())
        return;
    // Stored before the signal, so a receiver calling templateName() gets the new name.
    name = chosenName;
    updateText();
    emit templateChanged(name);
}
