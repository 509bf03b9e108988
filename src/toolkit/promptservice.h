#pragma once

#include <QColor>
#include <QColorDialog>
#include <QFileDialog>
#include <QFont>
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;

// Every modal question the program puts to the user passes through one replaceable
// service, so that tests can answer from a script and nothing ever waits on a window
// nobody will close.
enum class PromptKind {
    Message,    // one-button report of showMessage/showMessageTo
    MsgBox,     // the program's prompt of up to three buttons
    PromptBox,  // the toolkit's twin of MsgBox
    OpenFile,
    OpenFiles,  // one or more existing files
    SaveFile,
    Directory,
    Font,
    Colour,
    Menu,       // a popup menu run with exec
    Password,   // one line of text typed with password echo (a passphrase)
    Text        // one line of text typed in the open, starting from a given text
};

struct PromptRequest
{
    PromptKind kind = PromptKind::Message;
    QWidget *parent = nullptr;
    int level = 0;                                        // Message: MessageLevel
    QMessageBox::Icon icon = QMessageBox::NoIcon;         // MsgBox, PromptBox
    QString caption;
    QString text;
    QStringList buttons;                                  // MsgBox, PromptBox: by number, no empty tail
    QString checkText;
    int defaultButton = 0;
    QString startPath;                                    // file and directory dialogs
    QString filter;
    QFileDialog::Options fileOptions;
    QFont font;                                           // Font: the font the dialog starts at
    QColor colour;                                        // Colour: the initial colour
    QColorDialog::ColorDialogOptions colourOptions;
    QMenu *menu = nullptr;                                // Menu
    QPoint position;
    QStringList menuTexts;                                // Menu: texts of its actions, in order
    QString initialText;                                  // Text: what the line starts with
};

struct PromptAnswer
{
    int button = 0;           // MsgBox, PromptBox: 1 to 3, 0 when closed
    bool ticked = false;      // the check box
    QString path;             // file and directory dialogs: empty when cancelled
    QStringList paths;        // OpenFiles: the chosen files in order, empty when cancelled
    QString selectedFilter;   // file dialogs
    bool accepted = false;    // Font, Colour
    QFont font;
    QColor colour;
    QAction *action = nullptr; // Menu: the chosen action, null when closed
    QString text;             // Password, Text: what was typed (accepted tells OK from cancel)
};

class PromptService
{
public:
    virtual ~PromptService() = default;
    virtual PromptAnswer answer(const PromptRequest &request) = 0;
};

// The service that shows real dialogs.
PromptService &defaultPromptService();
// The service in charge now: the one installed last, else the default.
PromptService &promptService();
// Installs a service and returns the one it replaces (null for the default); pass the
// returned pointer back to restore it. The caller keeps ownership.
PromptService *setPromptService(PromptService *service);

// The one- to three-button prompts, as MsgBox and hQPromptBox build them. Empty button texts
// and an empty check text are left out; *ticked (when given) is false before asking and
// afterwards whether the check box came back ticked.
int runButtonPrompt(PromptKind kind, QWidget *parent, QMessageBox::Icon icon,
                    const QString &text, const QString &button1, const QString &button2,
                    const QString &button3, const QString &checkText, bool *ticked,
                    int defaultButton);

QString promptOpenFileName(QWidget *parent, const QString &caption, const QString &start,
                           const QString &filter, QString *selectedFilter = nullptr,
                           QFileDialog::Options options = {});
// The chosen files in the dialog's order; empty when cancelled.
QStringList promptOpenFileNames(QWidget *parent, const QString &caption, const QString &start,
                                const QString &filter, QString *selectedFilter = nullptr,
                                QFileDialog::Options options = {});
QString promptSaveFileName(QWidget *parent, const QString &caption, const QString &start,
                           const QString &filter, QString *selectedFilter = nullptr,
                           QFileDialog::Options options = {});
QString promptExistingDirectory(QWidget *parent, const QString &caption, const QString &start,
                                QFileDialog::Options options = QFileDialog::ShowDirsOnly);
// True when the user accepted; font then holds the choice.
bool promptFont(QFont &font, QWidget *parent, const QString &caption = QString());
// An invalid colour when the user cancelled.
QColor promptColour(const QColor &initial, QWidget *parent, const QString &caption = QString(),
                    QColorDialog::ColorDialogOptions options = {});
// A text-input dialog with password echo and an empty start text; empty when cancelled.
QString promptPassword(QWidget *parent, const QString &caption, const QString &label);
// A text-input dialog starting at initial; empty when cancelled.
QString promptText(QWidget *parent, const QString &caption, const QString &label,
                   const QString &initial);
// The popup menu run at pos; the chosen action or null.
QAction *execPopupMenu(QMenu *menu, const QPoint &pos);
