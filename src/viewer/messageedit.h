#pragma once

#include <QImage>
#include <QList>
#include <QSet>
#include <QTextEdit>
#include <QUrl>

class Message;
class MessageEditImageRequest;
class MessageHighlighter;
class QNetworkAccessManager;
class QTextCursor;
class QTimer;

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
    // Large HTML and large plain text go in piece by piece from the event loop, so the first
    // screen shows at once (the viewer's pane; the compose body keeps one import).
    bool importHtmlInPieces = false;

    QString linkAt(const QPoint &point) const;
    QString plainLinkAt(const QPoint &point) const;
    QString selectedPlainText() const;
    void addImage(const QUrl &url, const QByteArray &bytes);
    void reloadContent();
    void rewrapParagraph(int width);
    void find(bool again);
    void replace();
    struct PiecedImportSizes
    {
        // Smaller bodies are imported at once, as always.
        qsizetype threshold = 256 * 1024;
        // The first piece fills more than a screen.
        qsizetype firstPiece = 16 * 1024;
        // The smallest step between cuts.
        qsizetype grain = 4 * 1024;
        // What one turn of the event loop appends. Every append also costs the document a
        // pass over all it holds (its frames are rebuilt, the layout finds its place):
        // larger slices would save some of that, at the price of a window that answers
        // less often.
        qsizetype slice = 16 * 1024;
    };
    // The sizes above; tests make them small.
    static PiecedImportSizes &piecedImportSizes();
    // True while later pieces of the HTML or plain text are still to be appended.
    bool importPending() const { return importTimer && !pendingHtml.isEmpty(); }
    // Appends what is left at once; everything that reads or changes the whole document
    // calls this first.
    void finishImport();

    // The connection remote images are fetched through; tests give their own.
    // What an image that is not (yet) shown is answered with.
    static QImage missingImage();
    // Images fetched from web servers, the only ones the shared cache holds.
    static bool isWebImage(const QUrl &url);
    // True when the document holds the message's picture for this name.
    bool showsImage(const QUrl &url) const;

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
    void startHtml(const QString &html);
    bool startPlainText(const QString &text);
    void importHtml(const QString &html);
    void importSlice();
    void appendPiecesUpTo(qsizetype end);
    void cancelImport();

    QNetworkAccessManager *networkManager = nullptr;
    QTimer *importTimer = nullptr;
    QString pendingHtml;
    QString pendingHead;
    QList<qsizetype> pendingCuts;
    qsizetype importedUpTo = 0;
    // The pending text is plain: it is cut at line ends as it goes, not at element bounds.
    bool pendingPlain = false;
};

// The message's display headers as a borderless two-column table at the cursor, for
// printing and the composer; the cursor ends after the table.
void insertHeaderTable(const Message &message, QTextCursor &cursor);

// An information box with the program's name as caption and one OK button.
void showInformation(const QString &text, QWidget *parent);

// rot13 of text; in HTML, tags and entities stay as they are.
QString rot13Text(const QString &text, bool html);
