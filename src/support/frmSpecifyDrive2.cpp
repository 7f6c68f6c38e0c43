/*
 * A modal drive chooser. Each showing the program asks for lists the platform's drives in a combo
 * box, preselects the one named in strDrive and stores each entry's drive type by its position.
 * Accept copies the chosen entry's drive and type into strDrive and intDriveType and sets
 * blnAccept. Cancel, Escape and the close box clear those fields. Either way the dialog then
 * hides, and the caller reads the fields. instance() creates the one dialog on first use.
 */
#include "support/frmSpecifyDrive2.h"

#include "platform/Platform.h"
#include "support/ChoosersUi.h"
#include "support/DiskProc.h"
#include "support/FormUi.h"
#include "support/WindowRulesUi.h"

#include <QFontDatabase>
#include <QShowEvent>
#include <algorithm>

namespace {

// Uses Arial when it is installed, at the system font's point size so the dialog keeps the
// desktop's text scale. Otherwise it uses the system font unchanged.
QFont DialogFont() {
    if (QFontDatabase::families().contains(QStringLiteral("Arial"), Qt::CaseInsensitive)) {
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSize());
        return f;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

} // namespace

frmSpecifyDrive2::frmSpecifyDrive2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSpecifyDrive2"));
    setWindowTitle(QStringLiteral("Specify disk drive"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    // -1 marks a slot with no known type. DriveTypeOfEntry also returns -1 for any index outside
    // the slots.
    intDriveTypes.fill(-1);

    cboDrives = new QComboBox(this);
    cboDrives->setObjectName(QStringLiteral("cboDrives"));
    cboDrives->setEditable(false);
    PlaceTw(cboDrives, 240, 240, 4080, 360);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdAccept = new QPushButton(QStringLiteral("Accept"), this);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    // Neither button is made a default. Enter is left to the window rules, which press whichever
    // button has the focus.
    for (QPushButton* b : {cmdCancel, cmdAccept}) b->setAutoDefault(false);
    PlaceTw(cmdCancel, 1500, 840, 1300, 420);
    PlaceTw(cmdAccept, 3020, 840, 1300, 420);
    connect(cmdAccept, &QPushButton::clicked, this, &frmSpecifyDrive2::cmdAccept_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSpecifyDrive2::cmdCancel_Click);
    // The least size. Activate widens it when the title needs more room.
    setFixedSize(tw(4560), tw(1500));
    PrepareForm(this);
}

frmSpecifyDrive2& frmSpecifyDrive2::instance() {
    static frmSpecifyDrive2* form = nullptr;
    // It is made without a parent on the first call, and the same object is returned after that.
    if (!form) form = new frmSpecifyDrive2(nullptr);
    return *form;
}

qint16 frmSpecifyDrive2::DriveTypeOfEntry(int index) const {
    return index >= 0 && index < kNumTypeSlots ? intDriveTypes[std::size_t(index)] : qint16(-1);
}

void frmSpecifyDrive2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimizing. Only a
    // show made by the program rebuilds the list, so a restore keeps the user's current choice.
    if (!event->spontaneous()) Activate();
}

void frmSpecifyDrive2::Activate() {
    // As wide as its title ("Test purge speed on which drive?"): a window
    // manager cuts a title that does not fit.
    const int width = std::max(tw(4560), TitleWidth(this));
    setFixedSize(width, tw(1500));
    cboDrives->setGeometry(tw(240), tw(240), width - tw(480), tw(360));
    // In twips, at the least width of 4560: Accept lands at 4560 − 240 − 1300 = 3020, and Cancel
    // at 3020 − 220 − 1300 = 1500. These are the constructor's own places, and a wider title
    // shifts both to the right.
    cmdAccept->move(width - tw(240) - cmdAccept->width(), cmdAccept->y());
    cmdCancel->move(cmdAccept->x() - tw(220) - cmdCancel->width(), cmdCancel->y());

    platform::Platform& p = platform::current();
    const QList<platform::DriveInfo> list = p.drives();
    blnDrivesPresent = !list.isEmpty();
    // A list left from an earlier showing must not offer drives that are gone.
    intDriveTypes.fill(-1);
    cboDrives->clear();
    if (!blnDrivesPresent) return;

    QString previous;
    int selected = 0;
    int counter = -1;
    // Drive letters are compared in upper case. An empty strDrive matches no drive, so the first
    // entry stays selected.
    const QChar wanted = strDrive.isEmpty() ? QChar() : strDrive.at(0).toUpper();
    for (const platform::DriveInfo& d : list) {
        const QChar letter = d.letter.toUpper();
        // A drive whose label cannot be read is still listed.
        const QString label = p.volumeLabel(letter);
        const QString entry = DriveCaption(letter, label);
        // Only an entry equal to the one just added is skipped. counter counts added entries only,
        // so it stays equal to the combo index used by selected and intDriveTypes.
        if (entry == previous) continue;
        cboDrives->addItem(entry);
        previous = entry;
        ++counter;
        if (letter == wanted) selected = counter;
        // Entries past kNumTypeSlots are listed without a stored type, and DriveTypeOfEntry gives
        // -1 for them.
        if (counter < kNumTypeSlots)
            intDriveTypes[std::size_t(counter)] = DiskProc::FsoDriveTypeOf(p.driveKind(letter));
    }
    cboDrives->setCurrentIndex(selected);
    // With the focus on Cancel, pressing Enter straight away cancels rather than accepting a
    // drive.
    cmdCancel->setFocus();
}

void frmSpecifyDrive2::cmdAccept_Click() {
    const int index = cboDrives->currentIndex();
    if (index < 0) { // nothing to choose from
        cmdCancel_Click();
        return;
    }
    // The drive is taken as the first two characters of the chosen entry's caption.
    strDrive = cboDrives->itemText(index).left(2);
    blnAccept = true;
    intDriveType = DriveTypeOfEntry(index);
    hide();
}

void frmSpecifyDrive2::cmdCancel_Click() {
    blnAccept = false;
    strDrive.clear();
    intDriveType = -1;
    hide();
}

// Escape and the frame's close box act as Cancel.
void frmSpecifyDrive2::reject() { cmdCancel_Click(); }
