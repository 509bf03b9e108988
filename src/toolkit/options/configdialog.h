#pragma once

#include "toolkit/settings/configkey.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class ColourEdit;
class ConfigMenu;
class FontEdit;
class GroupField;
class OptionsCheckList;
class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class SampleEdit;
class TimeEdit;
struct PromptBitItem;

// The options dialog: a list of pages beside the chosen page, with OK, Cancel and Apply.
// The controls show the settings as they were when the dialog was built; nothing is stored
// until Apply, which writes every key shown and then has the open windows take up what
// changed. One dialog at a time; it deletes itself when closed.
class ConfigDialog : public QDialog
{
    Q_OBJECT

public:
    // Shows the one dialog, building it (with that parent) when none is open; an open one
    // keeps its unsaved edits.
    static void showDialog(QWidget *parent);
    // The open dialog, null when none.
    static ConfigDialog *openDialog();

    ~ConfigDialog() override;

    ConfigMenu *menu() const { return pageMenu; }
    QStackedWidget *stack() const { return pageStack; }
    QPushButton *okButton() const { return ok; }
    QPushButton *cancelButton() const { return cancel; }
    QPushButton *applyButton() const { return apply; }

public slots:
    void slotMenuItemClicked(QTreeWidgetItem *item);
    void slotOKButtonPressed();
    void slotApplyButtonPressed();
    void slotSeparateWindows();
    void slotDisableMessagePane();
    void slotOverrideSystemFontClicked();
    void slotOverridePrinterFontClicked();
    void slotChimeNewMailClicked();
    void slotAutoInboxClicked();
    void slotAutoSaveClicked(bool on);
    void slotFadeReadChanged();
    void slotWindowColoursChanged();
    void slotDisplaySettingsChanged();
    void slotMainWindowSettingsChanged();
    void slotCharSetButtonPressed();
    void slotLanguageButtonPressed();
    void slotDefaultDirClicked();

private:
    explicit ConfigDialog(QWidget *parent);

    // Page building, one function per page.
    void buildFrame();
    void buildMessageDisplayPage();
    void buildWindowDisplayPage();
    void buildMessagesPage();
    void buildMessageEditorPage();
    void buildSendingPage();
    void buildEncryptionPage();
    void buildGroupsPage();
    void buildNetiquettePage();
    void buildConfirmationsPage();
    void buildTransfersPage();
    void buildAdvancedPage();
    void buildCalendarPage();

    QWidget *newPage();
    void addPage(QWidget *page, const QString &title, int order);
    // A box that fills the page takes the height left free; otherwise the boxes sit at the top.
    QGroupBox *addGroupBox(QWidget *page, const QString &title, bool fillsPage = false);

    // Controls filled from their key and remembered for Apply. Each is filled before any
    // signal is connected, so filling sets no refresh flag.
    QCheckBox *newCheckBox(const QString &text, ConfigKey key, QWidget *parent);
    QSpinBox *newSpinBox(ConfigKey key, int minimum, int maximum, int step, QWidget *parent);
    QLineEdit *newLineEdit(ConfigKey key, QWidget *parent);
    FontEdit *newFontEdit(ConfigKey key, QWidget *parent);
    ColourEdit *newColourEdit(ConfigKey key, QWidget *parent);
    GroupField *newGroupField(ConfigKey key, const QList<int> &groupTypes, QWidget *parent);
    QRadioButton *newRadioButton(const QString &text, ConfigKey key, QButtonGroup *group,
                                 QWidget *parent);
    // A label with its accelerator focusing the field.
    QLabel *newBuddyLabel(const QString &text, QWidget *field, QWidget *parent);
    // A row: optional label, the field, optional trailing text, a stretch.
    QBoxLayout *addFieldRow(QBoxLayout *column, QWidget *lead, QWidget *field,
                            const QString &trailingText, QWidget *parent);

    void writeControls();
    void writeWorkTimes();
    void runRefreshes();

    template<typename Control>
    struct Binding
    {
        Control *control;
        ConfigKey key;
    };

    QList<Binding<QCheckBox>> checkBoxes;
    QList<Binding<QSpinBox>> spinBoxes;
    QList<Binding<QLineEdit>> lineEdits;
    QList<Binding<FontEdit>> fontFields;
    QList<Binding<ColourEdit>> colourFields;
    QList<Binding<GroupField>> groupFields;
    // Buttons of exclusive groups whose keys hold each button's own state.
    QList<Binding<QAbstractButton>> stateButtons;
    QList<Binding<QTreeWidgetItem>> advancedItems;

    ConfigMenu *pageMenu = nullptr;
    QStackedWidget *pageStack = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *apply = nullptr;

    // Message Display
    FontEdit *readFont = nullptr;
    QCheckBox *readWrapText = nullptr;
    QSpinBox *readWrapWidth = nullptr;
    QCheckBox *overridePrinterFont = nullptr;
    FontEdit *printerFont = nullptr;
    // Window Display
    QCheckBox *separateWindows = nullptr;
    QCheckBox *disableMessagePane = nullptr;
    QCheckBox *overrideSystemFont = nullptr;
    FontEdit *appFontField = nullptr;
    // Messages
    QCheckBox *chimeNewMail = nullptr;
    SampleEdit *newMailSample = nullptr;
    QButtonGroup *readReceipts = nullptr;
    // Groups
    QCheckBox *autoDisplayInbox = nullptr;
    GroupField *autoOpenGroup = nullptr;
    QButtonGroup *fadeRead = nullptr;
    QRadioButton *fadeSameColour = nullptr;
    QRadioButton *fadeFaded = nullptr;
    QRadioButton *fadeSpecific = nullptr;
    ColourEdit *readFadeColour = nullptr;
    // Message Editor
    QLineEdit *characterSetName = nullptr;
    QCheckBox *autoSave = nullptr;
    QSpinBox *autoSaveInterval = nullptr;
    QLineEdit *dictionaryName = nullptr;
    // Netiquette and Confirmations
    OptionsCheckList *netiquetteList = nullptr;
    OptionsCheckList *confirmationList = nullptr;
    QList<QTreeWidgetItem *> netiquetteRows;
    QList<QTreeWidgetItem *> confirmationRows;
    // Advanced
    QLineEdit *defaultDirectoryField = nullptr;
    QTreeWidgetItem *systemTrayItem = nullptr;
    // Calendar, Monday first
    struct WorkDayRow
    {
        QCheckBox *day;
        QLabel *startLabel;
        TimeEdit *start;
        QLabel *endLabel;
        TimeEdit *end;
    };
    QList<WorkDayRow> workDays;

    int characterSet = 0;
    QString dictionaryLanguage;

    bool rebuildMainWindow = false;
    bool refreshMainWindowFonts = false;
    bool refreshMessageViewers = false;
    bool refreshFolderTrees = false;
    bool refreshMessageLists = false;
    bool refreshComposeWindows = false;

    static QPointer<ConfigDialog> instance;
};
