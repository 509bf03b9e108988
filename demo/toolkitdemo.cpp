// Shows the toolkit's window pieces together and saves a picture of the screen: a main window
// with menus, a toolbar built from a layout text, file and compiled-in icons and a list whose
// selection is grey while another field has the focus, with the shortcut editor and the
// toolbar dialog open beside it. Usage: toolkitdemo <screenshot.png>

#include "toolkit/hqaction.h"
#include "toolkit/hqmainwindow.h"
#include "toolkit/images.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/orvanelistviewitem.h"
#include "toolkit/platform/registry.h"
#include "toolkit/shortcuteditor.h"
#include "toolkit/toolbardialog.h"
#include "toolkit/toolbarlayout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// This is both the side of the drawn pictures and the toolbar's icon size, so the PNG files show
// unscaled. The draw functions and the SVG texts have coordinates written for a 24 by 24 square,
// so a new value here means redrawing them too.
constexpr int pictureSize = 24;

// Runs one draw function on a blank picture and saves the result as PNG; false means the file
// could not be written.
bool savePicture(const QString &path, void (*draw)(QPainter &))
{
    QImage image(pictureSize, pictureSize, QImage::Format_ARGB32);
    // A new QImage starts with undefined pixels, so it is cleared before anything is drawn; what
    // the drawing leaves free stays transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter lets go of the image before it is saved.
    painter.end();
    return image.save(path, "PNG");
}

// The flap starts and ends on the top corners of the rectangle (2.5 and 2.5 + 19 = 21.5) and dips
// to x = 12, halfway between them. drawReply uses this as its background.
void drawEnvelope(QPainter &painter)
{
    painter.setPen(QPen(QColor(120, 80, 30), 1.5));
    painter.setBrush(QColor(250, 240, 200));
    painter.drawRect(QRectF(2.5, 6.5, 19, 12));
    painter.drawPolyline(QPolygonF({QPointF(2.5, 6.5), QPointF(12, 13.5), QPointF(21.5, 6.5)}));
}

// The envelope comes first because the arrow is painted over its upper left part. The arrow points
// left: its tip at y = 6 is midway between the head's ends (0.5 and 11.5) and the shaft's edges
// (3.5 and 8.5).
void drawReply(QPainter &painter)
{
    drawEnvelope(painter);
    QPainterPath arrow;
    arrow.moveTo(1, 6);
    arrow.lineTo(8, 0.5);
    arrow.lineTo(8, 3.5);
    arrow.lineTo(14, 3.5);
    arrow.lineTo(14, 8.5);
    arrow.lineTo(8, 8.5);
    arrow.lineTo(8, 11.5);
    // Closing the path draws the last edge, from (8, 11.5) back to the tip; without it the fill
    // would be right but the outline open.
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(20, 90, 20), 1));
    painter.setBrush(QColor(60, 180, 60));
    painter.drawPath(arrow);
}

// The blue body goes first and the two smaller rectangles on top of it. The lower one ends at 14 +
// 6 = 20, just inside the body's edge at 20.5. The pen is set once, so all three share the dark
// outline.
void drawDisk(QPainter &painter)
{
    painter.setPen(QPen(QColor(20, 30, 90), 1.5));
    painter.setBrush(QColor(60, 90, 200));
    painter.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(7, 4, 10, 6));
    painter.setBrush(QColor(200, 200, 210));
    painter.drawRect(QRectF(7, 14, 10, 6));
}

// Replaces the file with the text up to its terminating zero. QFile::write gives -1 on an error,
// so a count of 0 for an empty text is still a success.
bool writeText(const QString &path, const char *text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(text) >= 0;
}

// The installation's icons directory: PNG files for some names and SVG files for others,
// so that both loaders show on the toolbar.
bool writeIcons(const QString &dir)
{
    // The &= does not short-circuit: after a failure the remaining files are still attempted, and
    // one failure is enough to make the result false.
    bool ok = savePicture(dir + QStringLiteral("/writemail.png"), drawEnvelope);
    ok &= savePicture(dir + QStringLiteral("/replymail.png"), drawReply);
    ok &= savePicture(dir + QStringLiteral("/save.png"), drawDisk);
    // The same envelope as drawEnvelope, in the same colours, with the reply arrow mirrored by x =
    // 24 - x: the tip moves from 1 to 23, the head's base from 8 to 16 and the shaft's end from 14
    // to 10.
    ok &= writeText(dir + QStringLiteral("/forwardmessage.svg"),
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
                    "<rect x=\"2.5\" y=\"6.5\" width=\"19\" height=\"12\" fill=\"#faf0c8\" stroke=\"#78501e\"/>"
                    "<polyline points=\"2.5,6.5 12,13.5 21.5,6.5\" fill=\"none\" stroke=\"#78501e\"/>"
                    "<path d=\"M23,6 L16,0.5 L16,3.5 L10,3.5 L10,8.5 L16,8.5 L16,11.5 Z\" fill=\"#3c78dc\" stroke=\"#143c8c\"/>"
                    "</svg>");
    // SVG paints in document order, so the red cross has to come after the bin to lie on top of
    // it.
    ok &= writeText(dir + QStringLiteral("/deletemessage.svg"),
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
                    "<path d=\"M5,7 L19,7 L17,22 L7,22 Z\" fill=\"#b4b4b4\" stroke=\"#505050\"/>"
                    "<rect x=\"3\" y=\"4\" width=\"18\" height=\"3\" fill=\"#909090\" stroke=\"#505050\"/>"
                    "<line x1=\"6\" y1=\"3\" x2=\"18\" y2=\"21\" stroke=\"#d22\" stroke-width=\"2.5\"/>"
                    "<line x1=\"18\" y1=\"3\" x2=\"6\" y2=\"21\" stroke=\"#d22\" stroke-width=\"2.5\"/>"
                    "</svg>");
    // The overlaps rely on the order: the printer's body from y = 9 hides the foot of the upper
    // sheet, which ends at 10, and the lower sheet from y = 15 covers the body's bottom edge at
    // 18.
    ok &= writeText(dir + QStringLiteral("/print.svg"),
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
                    "<rect x=\"6\" y=\"2\" width=\"12\" height=\"8\" fill=\"#ffffff\" stroke=\"#404040\"/>"
                    "<rect x=\"2\" y=\"9\" width=\"20\" height=\"9\" rx=\"2\" fill=\"#707070\" stroke=\"#303030\"/>"
                    "<rect x=\"6\" y=\"15\" width=\"12\" height=\"7\" fill=\"#ffffff\" stroke=\"#404040\"/>"
                    "<circle cx=\"18.5\" cy=\"12\" r=\"1\" fill=\"#40e040\"/>"
                    "</svg>");
    return ok;
}

// The constructor builds the actions first, then the menus, toolbar and list that use them. The
// layout text is the shared state: the toolbar is filled from it, the toolbar dialog starts with
// it, and a change made in the dialog is stored back in it. After construction, main sets the
// shortcuts, shows the window, opens the editors and the menu, and asks for the point to sample.
class DemoWindow : public hQMainWindow
{
public:
    DemoWindow()
    {
        setWindowTitle(QStringLiteral("Sorvelle toolkit demo"));

        // The first text is the name setDefaultShortcuts refers to, and the letter is the one that
        // stands for the action in the layout text; a change to either has to be made in both
        // places. Icons are fetched here, so main calls initImages before creating the window.
        hQAction *newMessage = createAction(QStringLiteral("NewMessage"), 'n', getIcon(QStringLiteral("sendmail")),
                                            QStringLiteral("&New Message..."), this);
        hQAction *save = createAction(QStringLiteral("SaveMessage"), 's', getIcon(QStringLiteral("filesave")),
                                      QStringLiteral("&Save As..."), this);
        hQAction *print = createAction(QStringLiteral("PrintMessage"), 'p', getIcon(QStringLiteral("printer")),
                                       QStringLiteral("&Print..."), this);
        // Created without a letter or an icon, like the two settings actions below, so the layout
        // text has nothing to name it by.
        hQAction *quit = createAction(QStringLiteral("Quit"), QStringLiteral("E&xit"), this);
        hQAction *reply = createAction(QStringLiteral("Reply"), 'r', getIcon(QStringLiteral("reply")),
                                       QStringLiteral("&Reply"), this);
        hQAction *forward = createAction(QStringLiteral("Forward"), 'f', getIcon(QStringLiteral("forward")),
                                         QStringLiteral("&Forward"), this);
        hQAction *remove = createAction(QStringLiteral("DeleteMessage"), 'd', getIcon(QStringLiteral("deletemsg")),
                                        QStringLiteral("&Delete"), this);
        // The letter g is not in the starting layout, so this action is at first in the Message
        // menu but not on the toolbar.
        hQAction *flag = createAction(QStringLiteral("FlagMessage"), 'g', QIcon(), QStringLiteral("F&lag"),
                                      this, true);
        hQAction *shortcuts = createAction(QStringLiteral("EditShortcuts"), QStringLiteral("&Keyboard Shortcuts..."),
                                           this);
        hQAction *toolbars = createAction(QStringLiteral("CustomizeToolbars"),
                                          QStringLiteral("Customize &Toolbars..."), this);
        hQAction *about = createAction(QStringLiteral("About"), 'a', getIcon(QStringLiteral("orvaneicon")),
                                       QStringLiteral("&About"), this);

        QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(newMessage);
        file->addAction(save);
        file->addAction(print);
        file->addSeparator();
        file->addAction(quit);
        // Kept in a member because openMessageMenu pops up this same menu over the list.
        messageMenu = menuBar()->addMenu(QStringLiteral("&Message"));
        messageMenu->addAction(reply);
        messageMenu->addAction(forward);
        messageMenu->addSeparator();
        messageMenu->addAction(flag);
        messageMenu->addAction(remove);
        QMenu *settings = menuBar()->addMenu(QStringLiteral("&Settings"));
        settings->addAction(shortcuts);
        settings->addAction(toolbars);
        QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
        help->addAction(about);

        connect(quit, &QAction::triggered, this, &QWidget::close);
        connect(shortcuts, &QAction::triggered, this, &DemoWindow::slotEditShortcuts);
        connect(toolbars, &QAction::triggered, this, &DemoWindow::openToolBarDialog);

        mainToolBar = createToolBar(QStringLiteral("Main"));
        mainToolBar->setIconSize(QSize(pictureSize, pictureSize));
        // The layout member already has its text here, although it is declared further down:
        // default member initialisers run before the constructor's body.
        fillToolBar(mainToolBar, layout, customActions);

        auto *central = new QWidget(this);
        auto *column = new QVBoxLayout(central);
        searchField = new QLineEdit(central);
        searchField->setPlaceholderText(QStringLiteral("Search"));
        column->addWidget(searchField);
        list = new OrvaneListView(central);
        list->setColumnCount(3);
        list->setHeaderLabels({QStringLiteral("Subject"), QStringLiteral("From"), QStringLiteral("Date")});
        list->setRootIsDecorated(false);
        // Two rows are selected below; with single selection, the second would replace the first.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setAllColumnsShowFocus(true);
        const QStringList rows[] = {
            {QStringLiteral("Meeting on Thursday"), QStringLiteral("Ann Ledger"), QStringLiteral("12/12/2026 09:14")},
            {QStringLiteral("Re: Meeting on Thursday"), QStringLiteral("Bo Marsh"), QStringLiteral("12/12/2026 10:02")},
            {QStringLiteral("Release notes draft"), QStringLiteral("Cara Vint"), QStringLiteral("13/12/2026 16:40")},
            {QStringLiteral("Lunch?"), QStringLiteral("Dev Okafor"), QStringLiteral("14/12/2026 11:55")},
            {QStringLiteral("Invoice 2026-118"), QStringLiteral("Accounts"), QStringLiteral("14/12/2026 15:20")},
            {QStringLiteral("Weekly newsletter"), QStringLiteral("News Desk"), QStringLiteral("15/12/2026 06:00")},
        };
        // Later code finds rows by position: 1 and 3 are selected here, and selectedRowPoint
        // measures row 1. At least four rows must stay.
        for (const QStringList &texts : rows) {
            auto *row = new OrvaneListViewItem(list, texts);
            row->setIcon(0, getIcon(QStringLiteral("sendmail")));
        }
        list->header()->resizeSection(0, 230);
        list->header()->resizeSection(1, 130);
        list->topLevelItem(1)->setSelected(true);
        list->topLevelItem(3)->setSelected(true);
        column->addWidget(list);
        column->addWidget(new QLabel(QStringLiteral("Two rows selected; the search field has the focus, "
                                                    "so the selection is grey."),
                                     central));
        setCentralWidget(central);
        // The window is not shown yet; Qt remembers the choice and gives the field the focus once
        // the window becomes active. With the focus in the list, the selection would not be drawn
        // in its unfocused colour.
        searchField->setFocus();
    }

    // The names must match those given to createAction in the constructor. The two settings
    // actions and About get no shortcut.
    void setDefaultShortcuts() override
    {
        setShortcut(QStringLiteral("NewMessage"), QKeySequence(QStringLiteral("Ctrl+N")));
        setShortcut(QStringLiteral("SaveMessage"), QKeySequence(QStringLiteral("Ctrl+S")));
        setShortcut(QStringLiteral("PrintMessage"), QKeySequence(QStringLiteral("Ctrl+P")));
        setShortcut(QStringLiteral("Quit"), QKeySequence(QStringLiteral("Ctrl+Q")));
        setShortcut(QStringLiteral("Reply"), QKeySequence(QStringLiteral("Ctrl+R")));
        setShortcut(QStringLiteral("Forward"), QKeySequence(QStringLiteral("Ctrl+L")));
        setShortcut(QStringLiteral("DeleteMessage"), QKeySequence(QStringLiteral("Del")));
        setShortcut(QStringLiteral("FlagMessage"), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    }

    // The shortcut editor to the right of the window, the toolbar dialog below it.
    void openEditors()
    {
        slotEditShortcuts();
        if (shortcutDialog) {
            // The places are chosen to keep the windows apart: the main window spans x 20 to 740
            // and y 20 to 540, this dialog starts at x = 770, and the toolbar dialog starts at y =
            // 580 and ends at x = 700. Together they need a screen of about 1250 by 1000.
            shortcutDialog->setGeometry(770, 20, 480, 560);
            QTreeWidget *commands = shortcutDialog->commandList();
            commands->expandAll();
            commands->header()->resizeSection(0, 300);
            // A command row selected, so the key field shows its shortcut.
            if (QTreeWidgetItem *menu = commands->topLevelItem(1); menu && menu->childCount() > 0)
                commands->setCurrentItem(menu->child(0));
        }
        // This call leaves toolBarDialog set, so it needs no check like the one for the shortcut
        // editor.
        openToolBarDialog();
        toolBarDialog->setGeometry(20, 580, 680, 420);
    }

    // A point of the first selected row right of its text, in screen coordinates.
    QPoint selectedRowPoint() const
    {
        // Row 1 must be one of the selected rows, or the sampled colour says nothing about the
        // selection.
        const QRect row = list->visualItemRect(list->topLevelItem(1));
        // visualItemRect answers in viewport coordinates, so the mapping starts from the viewport;
        // starting from the list itself would be off by the header's height.
        return list->viewport()->mapToGlobal(QPoint(list->viewport()->width() - 10, row.center().y()));
    }

    void openToolBarDialog()
    {
        // An existing dialog is reused, so opening it again does not connect the signal twice.
        if (!toolBarDialog) {
            toolBarDialog = new hQToolBarDialog({{mainToolBar->objectName(), layout}},
                                                mainToolBar->objectName(), customActions, this);
            connect(toolBarDialog, &hQToolBarDialog::toolBarsChanged, this,
                    [this](const QMap<QString, QString> &layouts) {
                        // Stored before refilling, so a dialog created later starts from the
                        // current layout. A map without this toolbar's name gives an empty text.
                        layout = layouts.value(mainToolBar->objectName());
                        fillToolBar(mainToolBar, layout, customActions);
                    });
        }
        toolBarDialog->show();
        toolBarDialog->raise();
    }

    // Opened last, as a context menu in the empty part of the list, so the picture shows a
    // menu with its keys without hiding the toolbar below the menu bar.
    void openMessageMenu() { messageMenu->popup(list->viewport()->mapToGlobal(QPoint(300, 170))); }

private:
    QMenu *messageMenu = nullptr;
    // Blanks are separators: New | Reply Forward | Delete | Save Print | About.
    QString layout = QStringLiteral("n rf d sp a");
    QToolBar *mainToolBar = nullptr;
    QLineEdit *searchField = nullptr;
    OrvaneListView *list = nullptr;
};

} // namespace

// Returns 2 for wrong usage, 1 when the setup or the picture fails, and otherwise the event loop's
// code.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: toolkitdemo <screenshot.png>\n");
        return 2;
    }

    // The icons come from a throw-away installation directory named in a throw-away
    // registry, so the demo never reads or changes the user's own.
    QTemporaryDir scratch;
    // The directory is removed when scratch is destroyed; being declared before the application,
    // it outlasts it.
    if (!scratch.isValid()) {
        std::fprintf(stderr, "toolkitdemo: no temporary directory\n");
        return 1;
    }
    // Has to come before the first registry access, the setRegistryString call below.
    qputenv("SORVELLE_REGISTRY", QFile::encodeName(scratch.filePath(QStringLiteral("registry.ini"))));

    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sorvelle"));
    const QString screenshot = QString::fromLocal8Bit(argv[1]);

    const QString install = scratch.filePath(QStringLiteral("install"));
    // Each step needs the one before it, and the first failure skips the rest: the directory is
    // made, the icons are written into it, and only then does the registry point to it.
    if (!QDir().mkpath(install + QStringLiteral("/icons")) || !writeIcons(install + QStringLiteral("/icons"))
        || !setRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                              QStringLiteral("InstallDir"), install)) {
        std::fprintf(stderr, "toolkitdemo: cannot set up the icons directory\n");
        return 1;
    }
    // Runs once InstallDir is set and the application object exists.
    initImages();

    // The window deletes itself when closed (Exit), so it is held by a guarded pointer.
    QPointer<DemoWindow> window = new DemoWindow;
    // Done before the editors open, so the selected command has a key to show.
    window->setDefaultShortcuts();
    window->setGeometry(20, 20, 720, 520);
    window->show();

    // The window is the timer's context: if it is closed first, the timer never fires, so the
    // lambda needs no null check. The editors then have 900 ms to appear before the menu opens,
    // and the menu 400 ms before the picture is taken.
    QTimer::singleShot(200, window, [window] { window->openEditors(); });
    QTimer::singleShot(1100, window, [window] { window->openMessageMenu(); });

    int result = 0;
    // The context is the application, so this still runs when the window has gone; hence the check
    // of window below. Capturing result by reference works because exec runs inside this function.
    QTimer::singleShot(1500, &app, [&] {
        // Window 0 means the whole screen, so the dialogs and the menu are in the picture too.
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        if (shot.isNull() || !shot.save(screenshot, "PNG")) {
            std::fprintf(stderr, "toolkitdemo: cannot write %s\n", qPrintable(screenshot));
            result = 1;
        } else if (window) {
            // The screen point is used directly as a pixel position, which fits a primary screen
            // at the origin with a device pixel ratio of 1. Equal red, green and blue values mean
            // a grey selection.
            const QPoint sample = window->selectedRowPoint();
            const QColor colour = shot.toImage().pixelColor(sample);
            std::printf("selected row at (%d, %d): RGB %d, %d, %d\n", sample.x(), sample.y(), colour.red(),
                        colour.green(), colour.blue());
        }
        QApplication::quit();
    });
    const int loop = QApplication::exec();
    // Does nothing if closing has already deleted the window, as the guarded pointer is then null.
    // Otherwise the window must go while the application object still exists.
    delete window.data();
    // A failed picture gives 1 even though quit ends the loop with 0.
    return result ? result : loop;
}
