/*
 * Builds the modal about box and fills its text from the program's name, version and build date
 * and the running Qt version. The constructor lays out the widgets, has updateText fill the label,
 * and only then fixes the sizes, because they are measured from that text.
 */
#include "app/orvaneinfo.h"

#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/images.h"
#include "toolkit/util/appinfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OrvaneInfo::OrvaneInfo(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    auto *logo = new QLabel(this);
    // Without the picture the logo label stays empty and the box still opens.
    if (QPixmap *picture = builtinPixmap(QStringLiteral("biglogo")))
        logo->setPixmap(*picture);
    row->addWidget(logo, 0, Qt::AlignTop | Qt::AlignLeft);
    label = new QLabel(this);
    label->setTextFormat(Qt::RichText);
    row->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);

    layout->addWidget(new hQWindowLine(this));

    addCloseButtonRow(this, layout);

    setWindowIcon(getIcon(QStringLiteral("orvaneicon")));
    setWindowTitle(tr("About %1").arg(appName()));
    updateText();
    // A later updateText call keeps this size, so longer text would not widen the label.
    label->setFixedSize(label->sizeHint());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString OrvaneInfo::buildDate()
{
    // __DATE__ pads a one-digit day with a blank: "Oct  7 2009".
    return QString::fromLatin1(__DATE__).simplified();
}

void OrvaneInfo::updateText()
{
    const QString modules = tr("Mail") + tr(", Groups") + tr(", Calendar");
    // One arg call with all five values replaces the markers in a single pass, so a "%1" inside a
    // value stays as text. Numbers follow argument order: %4, used several times, is the name.
    label->setText(
        tr("<h2>%4</h2>"
           "<p>A mail and news client with a calendar and an address book.<br>"
           "Written by the %4 developers.<br>"
           "Published by the %4 project.</p>"
           "<p>Modules: %3<br>Version: %1 (%2)<br>Qt Version: %5</p>"
           "<h4>Support</h4>"
           "<p>Questions and reports go to the %4 project's issue tracker.</p>")
            .arg(appVersion(), buildDate(), modules, appName(), QString::fromLatin1(qVersion())));
}

void showAbout(QWidget *parent)
{
    // The box lives on the stack: exec returns when it is closed, and the box is destroyed here.
    OrvaneInfo box(parent);
    box.exec();
}
