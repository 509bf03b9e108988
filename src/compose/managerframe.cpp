/*
 * Lays out a dialog with a list and its buttons at the top, a sunken line under them and a Close
 * button at the bottom, and hands the widgets back in a ManagerFrame. The widgets are children of
 * the dialog, so the frame holds plain pointers that last as long as the dialog does. Close is
 * already wired to accept; connecting the other buttons is left to the caller.
 */
#include "compose/managerframe_p.h"

#include "toolkit/orvanelistview.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

ManagerFrame buildManagerFrame(QDialog *dialog, const QStringList &buttonTexts,
                               const QStringList &headers, const QList<int> &columnWidths)
{
    ManagerFrame frame;
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *top = new QHBoxLayout;
    frame.list = new OrvaneListView(dialog);
    top->addWidget(frame.list);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    for (const QString &text : buttonTexts) {
        auto *button = new QPushButton(text, dialog);
        buttons->addWidget(button);
        frame.buttons.append(button);
    }
    buttons->addStretch();
    top->addLayout(buttons);
    layout->addLayout(top);

    auto *line = new QFrame(dialog);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto *bottom = new QHBoxLayout;
    // Right to left, the first item added takes the right edge, so Close sits in the corner and
    // the stretch fills the rest.
    bottom->setDirection(QBoxLayout::RightToLeft);
    bottom->setSpacing(6);
    frame.close = new QPushButton(QDialog::tr("Close"), dialog);
    frame.close->setDefault(true);
    QObject::connect(frame.close, &QPushButton::clicked, dialog, &QDialog::accept);
    bottom->addWidget(frame.close);
    bottom->addStretch();
    layout->addLayout(bottom);

    OrvaneListView *list = frame.list;
    list->setHeaderLabels(headers);
    for (qsizetype i = 0; i < columnWidths.size(); ++i)
        list->setColumnWidth(int(i), columnWidths.at(i));
    list->header()->setSortIndicatorShown(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Both minimums come from the size hint here; the next line replaces the width with 350 and
    // leaves the height.
    list->setMinimumSize(list->sizeHint());
    list->setMinimumWidth(350);
    return frame;
}
