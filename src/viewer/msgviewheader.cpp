/*
 * Builds and refills the strip of header lines above a message. The constructor makes the
 * permanent parts: the From, Date and Subject labels, three buttons and the HTML and PGP
 * indicators. fill() then takes a message, deletes the optional rows and buttons of the previous
 * one and adds those the new one calls for. Button clicks go straight to the MessageViewer, and
 * the shared buttons list lets keepButtonsUnhighlighted() recolour whatever is in the strip at the
 * time.
 */
#include "viewer/msgviewheader_p.h"

#include "app/mainwindow.h"
#include "message/addresses.h"
#include "message/dates.h"
#include "message/message.h"
#include "message/shownnames.h"
#include "store/group.h"
#include "store/threadmenu.h"
#include "toolkit/images.h"
#include "toolkit/util/appinfo.h"
#include "viewer/attachmentsafety_p.h"
#include "viewer/messageviewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *headerLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString commaSpaced(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text.at(i);
        // "ann,bob" becomes "ann, bob", while a comma at the very end gets no blank. The size test
        // has to come before at(i + 1), which must not be read past the end.
        if (text.at(i) != u',' || i + 1 >= text.size() || text.at(i + 1).isSpace())
            continue;
        // A comma between digits groups a number ("$1,000,000"): a blank would split it.
        if (i > 0 && text.at(i - 1).isDigit() && text.at(i + 1).isDigit())
            continue;
        out += u' ';
    }
    return out;
}

QString fromLabelText(const QString &from)
{
    // The name is the sender's own text: whatever address it holds, the real one stands
    // beside it.
    const QString name = extractRealName(from, false, true);
    const QString address = extractAddress(from, false);
    QString text = MsgViewHeader::tr("<b>From:</b> ") + headerDisplayText(visibleControls(name), true);
    // When the name equals the address, showing one of them is enough. The brackets are entities
    // because the label reads rich text and would take a plain angle bracket as the start of a
    // tag.
    if (name != address)
        text += QLatin1String(" &lt;") + headerDisplayText(visibleControls(address), true)
                + QLatin1String("&gt; ");
    return text;
}

// Uses viewer for the connection, so viewer must be set first; the constructor does that in its
// initialiser list. The parent widget owns the button, and buttons holds a plain pointer that
// fill() has to drop before the button is deleted.
QToolButton *MsgViewHeader::stripButton(const char *icon, const QString &text, QWidget *parent,
                                        void (MessageViewer::*command)())
{
    auto *button = new QToolButton(parent);
    button->setIcon(getIcon(QLatin1String(icon)));
    button->setMaximumSize(16, 16);
    button->setText(text);
    button->setToolTip(text);
    connect(button, &QToolButton::clicked, viewer, command);
    buttons.append(button);
    return button;
}

// rowsLayout takes the spare width through its stretch of 1, which keeps the indicators at the
// right, followed by the thread and parts buttons that fill() appends to mainLayout. addRow() puts
// the optional rows below the two made here.
MsgViewHeader::MsgViewHeader(MessageViewer *viewer)
    : QWidget(viewer), viewer(viewer)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(3, 3, 3, 3);
    mainLayout = new QHBoxLayout;
    mainLayout->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(mainLayout);
    rowsLayout = new QVBoxLayout;
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(2);
    mainLayout->addLayout(rowsLayout, 1);

    auto *first = new QWidget(this);
    auto *firstLayout = new QHBoxLayout(first);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    fromLabel = headerLabel(tr("<b>From:</b>"), first);
    dateLabel = headerLabel(tr("<b>Date:</b>"), first);
    killSenderButton =
        stripButton("crossbutton", tr("Add Kill Rule"), first, &MessageViewer::killSender);
    addContactButton =
        stripButton("addbutton", tr("Add To Address Book"), first, &MessageViewer::deriveContact);
    firstLayout->addWidget(killSenderButton, 0);
    firstLayout->addWidget(addContactButton, 0);
    firstLayout->addWidget(fromLabel, 2);
    firstLayout->addWidget(dateLabel, 1);
    rowsLayout->addWidget(first);

    auto *second = new QWidget(this);
    auto *secondLayout = new QHBoxLayout(second);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    subjectLabel = headerLabel(tr("<b>Subject:</b>"), second);
    killSubjectButton =
        stripButton("crossbutton", tr("Add Kill Rule"), second, &MessageViewer::killSubject);
    secondLayout->addWidget(killSubjectButton, 0);
    secondLayout->addWidget(subjectLabel, 1);
    rowsLayout->addWidget(second);

    htmlLabel = new QLabel(this);
    pgpLabel = new QLabel(this);
    pgpLabel->setFixedSize(32, 32);
    pgpLabel->setPixmap(*getPixmap(QStringLiteral("nopgp"), QSize(32, 32)));
    mainLayout->addWidget(htmlLabel);
    mainLayout->addWidget(pgpLabel);
    setAutoFillBackground(true);
}

// The row widget is the parent of its buttons and label, so deleting the row in fill() removes
// them too. A null deriveCommand leaves out the add button, as for Newsgroups and Followup-To.
QWidget *MsgViewHeader::addRow(const QString &name, const QString &value,
                               void (MessageViewer::*killCommand)(),
                               void (MessageViewer::*deriveCommand)())
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stripButton("crossbutton", tr("Add Kill Rule"), row, killCommand), 0);
    if (deriveCommand)
        layout->addWidget(
            stripButton("addbutton", tr("Add To Address Book"), row, deriveCommand), 0);
    // Quotes and commas are dealt with on the header value itself, before headerDisplayText()
    // turns it into label text.
    layout->addWidget(headerLabel(QLatin1String("<b>") + name + QLatin1String(":</b> ")
                                      + headerDisplayText(visibleControls(commaSpaced(removeQuotes(value))), true),
                                  row),
                      1);
    rowsLayout->addWidget(row);
    // fill() can run again while the strip is on screen, and a child made under a visible parent
    // starts out hidden.
    row->show();
    return row;
}

void MsgViewHeader::showPgpState(int state, const QString &signedPart)
{
    pgpState = state;
    // The amber state of a good signature beside unsigned parts says which one it vouches for.
    pgpLabel->setToolTip(signedPart.isEmpty()
                             ? QString()
                             : tr("The signature is good but vouches only for %1; the other "
                                  "parts are not signed")
                                   .arg(signedPart));
    // The state is the index, so the order of the names must match 0 to 3. Another value, such as
    // 4 or -1, shows nopgp, although pgpState keeps it as given.
    static const char *const pgpIcons[] = {"nopgp", "pgpamber", "pgpgreen", "pgpred"};
    pgpLabel->setPixmap(*getPixmap(QLatin1String(pgpIcons[pgpState >= 1 && pgpState <= 3 ? pgpState : 0]),
                                   QSize(32, 32)));
}

void MsgViewHeader::fill(const Message &message)
{
    showGroupCounts();
    showPgpState(message.pgpStatusOfPart(viewer ? viewer->shownPart : 0), message.signedPartLabel());
    // The buttons of the old rows, and the old thread and parts buttons, leave the list before
    // they are deleted below. Left in, they would be dangling pointers when
    // keepButtonsUnhighlighted() walks it.
    buttons = {killSenderButton, addContactButton, killSubjectButton};
    for (QWidget **row : {&toRow, &ccRow, &newsgroupsRow, &followupToRow, &replyToRow}) {
        delete *row;
        *row = nullptr;
    }
    fromLabel->setText(fromLabelText(message.from()));
    dateLabel->setText(tr("<b>Date:</b> ") + headerDisplayText(formatDisplayDate(message.date()), true));
    subjectLabel->setText(tr("<b>Subject:</b> ")
                          + headerDisplayText(commaSpaced(message.subject()), true));
    const QString to = message.to();
    if (!to.isEmpty())
        toRow = addRow(QStringLiteral("To"), to, &MessageViewer::killTo,
                       &MessageViewer::deriveContactFromTo);
    const QString newsgroups = message.newsgroups();
    // A header that merely repeats the open group's name gets no row. With comp.lang.c open, a
    // value of comp.lang.c is left out, but comp.lang.c,comp.std.c is shown.
    if (!newsgroups.isEmpty()
        && (!viewer->group() || newsgroups != viewer->group()->name(false, false)))
        newsgroupsRow = addRow(QStringLiteral("Newsgroups"), newsgroups,
                               &MessageViewer::killNewsgroups, nullptr);
    if (!message.cc().isEmpty())
        ccRow = addRow(QStringLiteral("Cc"), message.cc(), &MessageViewer::killCC,
                       &MessageViewer::deriveContactFromCC);
    const QString followup = message.followupTo();
    // Replies go to the Newsgroups value by default, so an equal Followup-To adds nothing.
    if (!followup.isEmpty() && followup != newsgroups)
        followupToRow = addRow(QStringLiteral("Followup-To"), followup,
                               &MessageViewer::killFollowupTo, nullptr);
    const QString replyTo = message.replyTo();
    // The addresses alone are compared, so a Reply-To that differs from From just in its display
    // name makes no row.
    if (!replyTo.isEmpty() && extractAddress(replyTo) != extractAddress(message.from()))
        replyToRow = addRow(QStringLiteral("Reply-To"), replyTo, &MessageViewer::killReplyTo,
                            &MessageViewer::deriveContactFromReplyTo);

    delete partsButton;
    partsButton = nullptr;
    delete threadButton;
    threadButton = nullptr;
    if (message.group && hasThreadRelatives(message.group, message.number, message.referenceIds())) {
        threadButton = new QToolButton(this);
        threadButton->setIcon(getIcon(QStringLiteral("threadmenu")));
        threadButton->setText(tr("View Thread Ancestors, Siblings and Replies"));
        threadButton->setToolTip(threadButton->text());
        mainLayout->addWidget(threadButton);
        connect(threadButton, &QToolButton::clicked, viewer, &MessageViewer::slotThreadMenuClicked);
        threadButton->show();
        buttons.append(threadButton);
    }
    if (message.partCount() > 1) {
        partsButton = new QToolButton(this);
        partsButton->setIcon(getIcon(QStringLiteral("paperclip")));
        partsButton->setText(tr("Select Part or Attachment"));
        partsButton->setToolTip(partsButton->text());
        mainLayout->addWidget(partsButton);
        connect(partsButton, &QToolButton::clicked, viewer, &MessageViewer::slotPartsMenuClicked);
        partsButton->show();
        buttons.append(partsButton);
    }
    // Has to follow the last append, as it treats the buttons that are in the list at this moment.
    keepButtonsUnhighlighted();
    // An embedded viewer leaves the title of the window around it alone. Otherwise the title is
    // the group if there is one, the subject and the program name, joined by dashes.
    if (!viewer->isEmbedded() && viewer->ownerWindow()) {
        QString caption;
        if (viewer->group())
            caption = viewer->group()->name(true, false) + QLatin1String(" - ");
        viewer->ownerWindow()->setWindowTitle(caption + message.subject() + tr(" - %1").arg(appName()));
    }
}

// A highlighted strip (the pane has the focus) leaves its buttons in the colours of an
// inactive window, so they do not look pressed or selected.
void MsgViewHeader::keepButtonsUnhighlighted()
{
    for (QWidget *button : std::as_const(buttons)) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Active, QPalette::Window,
                         palette.color(QPalette::Inactive, QPalette::Window));
        palette.setColor(QPalette::Active, QPalette::WindowText,
                         palette.color(QPalette::Inactive, QPalette::WindowText));
        button->setPalette(palette);
    }
}

void MsgViewHeader::setPalette(const QPalette &palette)
{
    // The buttons take their inactive colours from the palette in force, so the strip's own is set
    // first. QWidget::setPalette is not virtual: a call through a QWidget pointer would not come
    // here.
    QWidget::setPalette(palette);
    keepButtonsUnhighlighted();
}

void MsgViewHeader::setHtmlIndicator(bool isHtml)
{
    htmlLabel->setText(isHtml ? tr("HTML") : QString());
}

void MsgViewHeader::showGroupCounts()
{
    // The counts come from the followed list, which reports them itself in the window.
}

void MsgViewHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    // A viewer that already has its own window, or holds no message, has nothing to open.
    if (viewer->isEmbedded() && viewer->hasMessage())
        viewer->openInOwnWindow();
}
