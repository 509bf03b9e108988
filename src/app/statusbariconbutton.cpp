/*
 * Lays out a pixmap label and a text label side by side and turns double clicks and context-menu
 * requests into signals.
 */
#include "app/statusbariconbutton_p.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

IconTextButton::IconTextButton(const QPixmap &pixmap, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    pixmapPart = new QLabel(this);
    pixmapPart->setPixmap(pixmap);
    // The size hint comes from the pixmap, so the pixmap must be set first; the cap leaves spare
    // width to the text.
    pixmapPart->setMaximumSize(pixmapPart->sizeHint());
    textPart = new QLabel(this);
    textPart->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(pixmapPart);
    layout->addWidget(textPart);
}

void IconTextButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClicked(event->modifiers().testFlag(Qt::ShiftModifier));
}

void IconTextButton::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    emit menuClicked();
}
