#pragma once

#include <QList>
#include <QWidget>

class Message;
class MessageViewer;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The strip above the message text: From, Date, Subject, the address rows that tell the
// reader something, the PGP state, the HTML indicator and the thread and parts buttons.
class MsgViewHeader : public QWidget
{
    Q_OBJECT

public:
    explicit MsgViewHeader(MessageViewer *viewer);

    void fill(const Message &message);
    // The signature icon for what the text pane shows; signedPart names the one part a good
    // signature covers when others are listed beside it (Message::signedPartLabel).
    void showPgpState(int state, const QString &signedPart = QString());
    void setHtmlIndicator(bool isHtml);
    void showGroupCounts();
    // Sets the strip's palette; its buttons keep the inactive window colours.
    void setPalette(const QPalette &palette);
    // One address or group row with its kill button and, when given, its add button.
    QWidget *addRow(const QString &name, const QString &value, void (MessageViewer::*killCommand)(),
                    void (MessageViewer::*deriveCommand)());

    QLabel *fromLabel = nullptr;
    QLabel *dateLabel = nullptr;
    QLabel *subjectLabel = nullptr;
    QWidget *toRow = nullptr;
    QWidget *ccRow = nullptr;
    QWidget *newsgroupsRow = nullptr;
    QWidget *followupToRow = nullptr;
    QWidget *replyToRow = nullptr;
    QLabel *htmlLabel = nullptr;
    QVBoxLayout *rowsLayout = nullptr;
    QHBoxLayout *mainLayout = nullptr;
    QToolButton *partsButton = nullptr;
    QToolButton *threadButton = nullptr;
    QLabel *pgpLabel = nullptr;
    QToolButton *addContactButton = nullptr;
    QToolButton *killSenderButton = nullptr;
    QToolButton *killSubjectButton = nullptr;
    // Every button now in the strip.
    QList<QWidget *> buttons;
    MessageViewer *viewer = nullptr;
    // The PGP state shown: 0 none, 1 amber, 2 green, 3 red.
    int pgpState = 0;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void keepButtonsUnhighlighted();
    QToolButton *stripButton(const char *icon, const QString &text, QWidget *parent,
                             void (MessageViewer::*command)());
};

// After every comma not followed by white space, one blank; a comma between two digits is
// part of a number and stays as it is.
QString commaSpaced(const QString &text);
// The From label's text: the name, and the address in escaped angle brackets when the two
// differ, so that the address is seen and no markup of the header reaches the label.
QString fromLabelText(const QString &from);
