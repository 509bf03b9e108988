/*
 * Fills an empty dialog with a message box's contents, stacked in one vertical layout: icon and
 * text, an optional check box, then one to three buttons. The style flags decide spacing, text
 * handling and resizing, while the dialog itself supplies the slots that the buttons call. Widgets
 * are children of the dialog and are deleted with it, the returned check box included.
 */
#include "toolkit/promptboxlayout.h"

#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The row has no parent until addLayout hands it to the dialog's layout, so each row made here
// must be added to one.
QHBoxLayout *newRow(const PromptBoxStyle &style)
{
    auto *row = new QHBoxLayout;
    if (style.ownMetrics)
        row->setSpacing(6);
    return row;
}

// An icon outside the four cases, such as NoIcon, gives a null pixmap, which leaves the icon label
// blank.
QPixmap standardPixmap(QWidget *widget, QMessageBox::Icon icon)
{
    QStyle::StandardPixmap kind;
    switch (icon) {
    case QMessageBox::Information: kind = QStyle::SP_MessageBoxInformation; break;
    case QMessageBox::Warning: kind = QStyle::SP_MessageBoxWarning; break;
    case QMessageBox::Critical: kind = QStyle::SP_MessageBoxCritical; break;
    case QMessageBox::Question: kind = QStyle::SP_MessageBoxQuestion; break;
    default: return QPixmap();
    }
    QStyle *style = widget->style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, widget);
    return style->standardIcon(kind, nullptr, widget).pixmap(size, size);
}

} // namespace

QCheckBox *buildPromptBox(QDialog *dialog, const PromptBoxStyle &style, QMessageBox::Icon icon,
                          const QString &text, const QString &button1, const QString &button2,
                          const QString &button3, const QString &checkText, int defaultButton)
{
    dialog->setModal(true);
    // Changing window flags hides a widget that is already showing, so the box has to be built
    // before it is shown.
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint);
    dialog->setWindowTitle(QGuiApplication::applicationDisplayName());

    // This installs the layout on the dialog, which must not have one yet: Qt refuses a second.
    auto *layout = new QVBoxLayout(dialog);
    if (style.ownMetrics)
        layout->setContentsMargins(8, 8, 8, 8);

    QHBoxLayout *messageRow = newRow(style);
    auto *iconLabel = new QLabel(dialog);
    iconLabel->setObjectName(QStringLiteral("icon"));
    iconLabel->setPixmap(standardPixmap(dialog, icon));
    iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    messageRow->addWidget(iconLabel);
    auto *textLabel = new QLabel(text + QLatin1Char('\n'), dialog);
    textLabel->setObjectName(QStringLiteral("text"));
    textLabel->setWordWrap(true);
    textLabel->setTextFormat(style.richText ? Qt::RichText : Qt::PlainText);
    if (style.textAtTop)
        textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    messageRow->addWidget(textLabel, 1);
    layout->addLayout(messageRow);

    QCheckBox *check = nullptr;
    if (!checkText.isEmpty()) {
        if (style.ownMetrics)
            layout->addSpacing(6);
        QHBoxLayout *checkRow = newRow(style);
        check = new QCheckBox(checkText, dialog);
        checkRow->addStretch();
        checkRow->addWidget(check);
        checkRow->addStretch();
        layout->addLayout(checkRow);
    }

    if (style.ownMetrics)
        layout->addSpacing(6);
    QHBoxLayout *buttonRow = newRow(style);
    buttonRow->addStretch();
    const QString texts[3] = {button1, button2, button3};
    // These names are looked up at run time, so a dialog class that lacks one of the slots still
    // compiles, but its button does nothing.
    const char *slotNames[3] = {SLOT(slotButton1()), SLOT(slotButton2()), SLOT(slotButton3())};
    for (int n = 1; n <= 3; ++n) {
        // Button 1 is made even without a text. A gap keeps the numbering: with texts "Yes", ""
        // and "Cancel" the buttons made are 1 and 3, and "Cancel" still calls slotButton3.
        if (n > 1 && texts[n - 1].isEmpty())
            continue;
        auto *button = new QPushButton(texts[n - 1], dialog);
        button->setObjectName(QStringLiteral("button%1").arg(n));
        // Only the named default answers Enter: with default 0 Enter must press nothing,
        // which an auto-default button that happens to hold the focus would break.
        button->setAutoDefault(false);
        button->setDefault(n == defaultButton);
        QObject::connect(button, SIGNAL(clicked()), dialog, slotNames[n - 1]);
        buttonRow->addWidget(button);
    }
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    // The layout then holds the dialog at its size hint, following it when the contents change.
    if (style.fixedSize)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    return check;
}
