#pragma once

class AddressEdit;
class GroupEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The widgets of the compose window's header grid, owned by the grid. A field the window
// kind has no use for is null, as is every advanced field while the advanced rows are
// hidden, and all of them while the headers are edited as text.
struct SendWindowHeaderFields
{
    QComboBox *fromCombo = nullptr;
    QLineEdit *subjectEdit = nullptr;
    AddressEdit *toEdit = nullptr;
    AddressEdit *ccEdit = nullptr;
    GroupEdit *newsgroupsEdit = nullptr;
    // The advanced rows.
    AddressEdit *bccEdit = nullptr;
    GroupEdit *fileInEdit = nullptr;
    GroupEdit *followupToEdit = nullptr;
    QWidget *replyToBox = nullptr;
    QComboBox *replyToCombo = nullptr;
    QPushButton *replyToButton = nullptr;
    QLabel *bccLabel = nullptr;
    QLabel *fileInLabel = nullptr;
    QLabel *followupToLabel = nullptr;
    QLabel *replyToLabel = nullptr;

    // Once the advanced rows are deleted.
    void forgetAdvancedRows()
    {
        bccEdit = nullptr;
        fileInEdit = nullptr;
        followupToEdit = nullptr;
        replyToBox = nullptr;
        replyToCombo = nullptr;
        replyToButton = nullptr;
        bccLabel = fileInLabel = followupToLabel = replyToLabel = nullptr;
    }
};
