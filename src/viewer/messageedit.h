#pragma once

#include <QList>
#include <QPixmap>
#include <QSet>
#include <QTextEdit>
#include <QUrl>

class Message;
class MessageEditImageRequest;
class MessageHighlighter;
class QNetworkAccessManager;
class QTextCursor;

// The one rich-text editor of the program, base of the viewer's text pane and the compose
// body: links with hover texts and a misleading-link check, embedded and remote images
// (remote ones only after the settings and the user allow it), text commands, find and
// replace, paragraph re-wrapping and arrow-key navigation while read-only.
class MessageEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit MessageEdit(QWidget *parent = nullptr);
    ~MessageEdit() override;

    MessageHighlighter *highlighter = nullptr;
    bool linkStatusShown = false;
    QString pressedLink;
    QString searchText;
    bool searchCaseSensitive = false;
    bool searchBackwards = false;
    bool searchWholeWords = false;
    bool displayImages = true;
    bool fetchImages = true;
    bool fetchAsked = false;
    bool fetchApproved = false;
    bool isHtml = false;
    QSet<QUrl> blockedImages;
    QSet<QUrl> requestedImages;
    QList<QUrl> imageQueue;
    QList<MessageEditImageRequest *> imageRequests;

    QString linkAt(const QPoint &point) const;
    QString plainLinkAt(const QPoint &point) const;
    QString selectedPlainText() const;
    void addImage(const QUrl &url, const QByteArray &bytes);
    void reloadContent();
    void rewrapParagraph(int width);
    void find(bool again);
    void replace();

    // The connection remote images are fetched through; tests give their own.
    QNetworkAccessManager *network();
    void setNetwork(QNetworkAccessManager *manager);

public slots:
    void tableInsertColumn();
    void tableInsertRow();
    void tableDeleteRow();
    void tableDeleteColumn();
    void imageFetchComplete(MessageEditImageRequest *request, const QUrl &url,
                            const QByteArray &bytes);
    void setWordWrap(bool wrap);
    void clear();
    void setPlainText(const QString &text);
    void setHtml(const QString &html);
    void clearSelection();
    void transpose();
    void swapCase();
    void snip();
    void checkSpelling(bool fromCursor);
    void rot13();
    void replaceSignature(const QString &signature);

signals:
    void gainedFocus();
    void lostFocus();
    void status(const QString &text, bool hover);
    void leftKeyPressed(bool shift);
    void rightKeyPressed(bool shift);
    void needImage(const QUrl &url);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    QVariant loadResource(int type, const QUrl &name) override;

private slots:
    void askFetchImages();

private:
    void fetchNextImage();
    void endImageRequest(MessageEditImageRequest *request);
    void abortImageRequests();
    void sendBlockedStatus(bool plural);
    void importHtml(const QString &html);
    QVariant decideResource(int type, const QUrl &name);
    QVariant missingImage();

    QNetworkAccessManager *networkManager = nullptr;
    bool missingImageAsked = false;
    QPixmap missingPicture;
};

// The message's display headers as a borderless two-column table at the cursor, for
// printing and the composer; the cursor ends after the table.
void insertHeaderTable(const Message &message, QTextCursor &cursor);

// An information box with the program's name as caption and one OK button.
void showInformation(const QString &text, QWidget *parent);

// rot13 of text; in HTML, tags and entities stay as they are.
QString rot13Text(const QString &text, bool html);
