/*
 * Keeps one chosen font, shows it in a read-only line and lets the font prompt replace it. Each
 * change of the font ends in updateText(), so the line and the font agree, but only an accepted
 * prompt emits fontChanged().
 */
#include "toolkit/fontedit.h"

#include "toolkit/changebutton_p.h"
#include "toolkit/promptservice.h"

#include <QHBoxLayout>
#include <QLineEdit>

FontEdit::FontEdit(QWidget *parent)
    : QWidget(parent), line(new QLineEdit(this)), button(new ChangeButton(false, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    line->setReadOnly(true);
    layout->addWidget(line);
    layout->addWidget(button);
    setFocusProxy(button);
    connect(button, &QPushButton::clicked, this, &FontEdit::slotChangeClicked);
    updateText();
}

void FontEdit::setSelectedFont(const QFont &font)
{
    chosen = font;
    updateText();
}

void FontEdit::updateText()
{
    line->setText(QStringLiteral("%1 %2").arg(chosen.family()).arg(chosen.pointSize()));
    line->setFont(chosen);
}

void FontEdit::slotChangeClicked()
{
    // The prompt works on a copy, so when it returns false the chosen font is unchanged.
    QFont font = chosen;
    if (!promptFont(font, this))
        return;
    chosen = font;
    updateText();
    emit fontChanged();
}
