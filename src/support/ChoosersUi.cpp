/*
 * Builds the program's file and folder choosers on the widget library's own QFileDialog. Each
 * chooser passes through Prepare, which sets the start folder, fills the side bar with drives
 * captioned by letter (plus Recycle Bins for the folder chooser) and widens the column headings.
 * Open and save then apply filters parsed from the program's "caption|patterns" strings, and the
 * folder chooser places its prompt above the grid. Run shows the dialog modally and turns the
 * chosen native path back into a drive path, or empty on cancel. RealFileDialogs hands out one
 * shared instance.
 */
#include "support/ChoosersUi.h"

#include "platform/Platform.h"
#include "support/ModalUi.h"
#include "support/Seams.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QUrl>
#include <algorithm>

namespace {

// The side bar's model keeps each entry's address under this role.
constexpr int kSideBarUrlRole = Qt::UserRole + 1;

QString ToDrive(const QString& native) {
    // An empty path stays empty instead of being passed to toDrivePath.
    if (native.isEmpty()) return {};
    return platform::current().toDrivePath(QFile::encodeName(native));
}

// The side bar lists the drives as the main window names them. It renames
// its entries whenever the folders change, so the letters are put back each
// time.
// The folder chooser adds each drive's Recycle Bin (a hidden folder nobody
// should have to find by hand).
void ShowDrivesInSideBar(QFileDialog& dialog, bool withRecycleBins) {
    platform::Platform& p = platform::current();
    QList<QUrl> urls;
    QHash<QString, QString> captions;
    const QList<platform::DriveInfo> drives = p.drives();
    for (const platform::DriveInfo& d : drives) {
        const QString root = QDir::cleanPath(d.root);
        // Roots are compared after cleanPath; the first drive with a given root keeps it.
        if (root.isEmpty() || captions.contains(root)) continue;
        urls << QUrl::fromLocalFile(root);
        // Falls back to the volume label when the drive has no label of its own.
        captions.insert(root, DriveCaption(d.letter, d.label.isEmpty() ? p.volumeLabel(d.letter) : d.label));
    }
    // A trash that several drives reach is named after the nearest one.
    QList<platform::DriveInfo> nearestFirst = withRecycleBins ? drives : QList<platform::DriveInfo>();
    // Longest roots first, stable so equal lengths keep drive order. Since a bin path is captioned
    // only once, a shared bin takes the longest-rooted drive; for example, "/home" claims a trash
    // that "/" also reports.
    std::stable_sort(nearestFirst.begin(), nearestFirst.end(),
                     [](const platform::DriveInfo& a, const platform::DriveInfo& b) {
                         return QDir::cleanPath(a.root).size() > QDir::cleanPath(b.root).size();
                     });
    for (const platform::DriveInfo& d : nearestFirst) {
        const QString bin = p.recycleBinFolder(d.letter);
        if (bin.isEmpty()) continue;
        const QString native = QDir::cleanPath(QFile::decodeName(p.toNative(bin)));
        // A bin path that is already listed, as a drive root or an earlier bin, is skipped.
        if (native.isEmpty() || captions.contains(native)) continue;
        urls << QUrl::fromLocalFile(native);
        captions.insert(native, RecycleBinCaption(d.letter));
    }
    dialog.setSidebarUrls(urls);
    // Looks up the dialog's side bar by the object name "sidebar". Without it, captions and width
    // are left as they are.
    auto* bar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (!bar || !bar->model()) return;
    QAbstractItemModel* model = bar->model();
    // The captions are copied into the lambda, so it can run after this function has returned.
    auto relabel = [model, captions]() {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString root = QDir::cleanPath(index.data(kSideBarUrlRole).toUrl().toLocalFile());
            const QString caption = captions.value(root);
            // Only rows whose cleaned address has a caption are changed, and only when they
            // differ. The dataChanged that setData raises therefore finds them already set and
            // stops there.
            if (!caption.isEmpty() && index.data(Qt::DisplayRole).toString() != caption)
                model->setData(index, caption, Qt::DisplayRole);
        }
    };
    relabel();
    QObject::connect(model, &QAbstractItemModel::dataChanged, bar, relabel);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, bar, relabel);
    // Wide enough for its longest caption ("Recycle Bin (C:)"): the splitter
    // keeps a side bar at its least width.
    int widest = 0;
    for (const QString& caption : captions) widest = std::max(widest, bar->fontMetrics().horizontalAdvance(caption));
    // Width: the widest caption plus the icon, three focus margins, 24 pixels of padding and a
    // scroll bar.
    bar->setMinimumWidth(widest + bar->iconSize().width() + 3 * bar->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 24 +
                         bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// The headings of the detailed list ("Date Modified") show whole.
void KeepHeadingsWhole(QFileDialog& dialog) {
    for (QTreeView* tree : dialog.findChildren<QTreeView*>()) {
        QHeaderView* header = tree->header();
        // Every tree view in the dialog is handled; views without a model are skipped.
        if (!tree->model()) continue;
        int widest = 0;
        for (int s = 0; s < header->count(); ++s)
            widest = std::max(widest, header->fontMetrics().horizontalAdvance(
                                          tree->model()->headerData(s, Qt::Horizontal).toString()));
        // The least section size, and each narrower section, become the widest heading plus 24
        // pixels.
        header->setMinimumSectionSize(widest + 24);
        for (int s = 0; s < header->count(); ++s)
            if (header->sectionSize(s) < widest + 24) header->resizeSection(s, widest + 24);
    }
}

// Applies the program's patterns of the chosen filter, so "*.*" also lists
// names without a dot.
void UseFilter(QFileDialog& dialog, const ChooserFilter& filter) {
    // The dialog gets only the captions; the patterns go straight to the model, so "*" applies
    // rather than anything read out of a caption.
    dialog.setNameFilters(filter.captions);
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model) return;
    auto apply = [model, filter](const QString& caption) {
        const qsizetype i = filter.captions.indexOf(caption);
        // A caption not found leaves the model's patterns unchanged.
        if (i >= 0) model->setNameFilters(filter.patterns[i]);
    };
    // The first filter applies at once; later choices arrive through filterSelected.
    apply(filter.captions.value(0));
    QObject::connect(&dialog, &QFileDialog::filterSelected, model, apply);
}

// The prompt stands above the folders, whole and with its line breaks: a
// window title would cut it.
void ShowPrompt(QFileDialog& dialog, const QString& prompt) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    // Without a grid or with an empty prompt, the dialog is left as it was.
    if (!grid || prompt.isEmpty()) return;
    struct Cell {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Cell> cells;
    // Each item is taken out with its position, always at index 0, because takeAt moves the rest
    // up.
    while (grid->count() > 0) {
        Cell c{nullptr, 0, 0, 1, 1};
        grid->getItemPosition(0, &c.row, &c.column, &c.rowSpan, &c.columnSpan);
        c.item = grid->takeAt(0);
        cells << c;
    }
    auto* label = new QLabel(&dialog);
    label->setObjectName(QStringLiteral("lblPrompt"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(
        platform::Platform::shownName(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The label spans every column in use, and at least one.
    int columns = 1;
    for (const Cell& c : cells)
        columns = std::max(columns, c.column + c.columnSpan);
    grid->addWidget(label, 0, 0, 1, columns);
    // Every item is put back one row lower, under the label.
    for (const Cell& c : cells)
        grid->addItem(c.item, c.row + 1, c.column, c.rowSpan, c.columnSpan);
}

QString Run(QFileDialog& dialog) {
    ShowModal(&dialog, dialog.parentWidget());
    if (dialog.result() != QDialog::Accepted) return {};
    // Only the first selected path is used; an empty selection gives an empty result through
    // ToDrive.
    return ToDrive(dialog.selectedFiles().value(0));
}

class QtFileDialogs : public FileDialogs {
  public:
    QString openFile(QWidget* parent, const QString& title, const QString& fileName,
                     const QString& filter) override {
        // Owned by the parent's window, or by DialogOwner when there is no parent.
        QFileDialog dialog(parent ? parent->window() : DialogOwner(), title);
        Prepare(dialog, fileName);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        UseFilter(dialog, ParseChooserFilter(filter));
        return Run(dialog);
    }
    QString saveFile(QWidget* parent, const QString& title, const QString& fileName,
                     const QString& filter) override {
        QFileDialog dialog(parent ? parent->window() : DialogOwner(), title);
        Prepare(dialog, fileName);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The caller asks its own overwrite question, once.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        UseFilter(dialog, ParseChooserFilter(filter));
        // Only the name after the last backslash is preselected; for example, "C:\Docs\a.txt"
        // gives "a.txt". A path ending in a backslash selects nothing.
        const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('\\')) + 1);
        if (!name.isEmpty()) dialog.selectFile(name);
        return Run(dialog);
    }
    QString browseForFolder(QWidget* parent, const QString& prompt, const QString& startFolder) override {
        QString title = prompt;
        // The title stays on one line; ShowPrompt shows the prompt with its line breaks.
        title.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        QFileDialog dialog(parent ? parent->window() : DialogOwner(), title);
        Prepare(dialog, startFolder, true);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        ShowPrompt(dialog, prompt);
        return Run(dialog);
    }

  private:
    // forFolder only adds the Recycle Bins to the side bar.
    static void Prepare(QFileDialog& dialog, const QString& start, bool forFolder = false) {
        dialog.setObjectName(QStringLiteral("fileChooser"));
        // The chooser of the widget library, so that the side bar can show
        // the drives; links are shown as links and never resolved.
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontResolveSymlinks);
        dialog.setDirectory(ChooserStartFolder(start));
        ShowDrivesInSideBar(dialog, forFolder);
        KeepHeadingsWhole(dialog);
    }
};

} // namespace

FileDialogs& RealFileDialogs() {
    // Created on the first call and shared by every later one.
    static QtFileDialogs dialogs;
    return dialogs;
}

ChooserFilter ParseChooserFilter(const QString& filter) {
    // For example, "Text (*.txt)|*.txt; *.log|All (*.*)|*.*" gives two captions, with patterns
    // {"*.txt", "*.log"} and {"*"}. A trailing caption without patterns is dropped, because the
    // loop needs i + 1.
    const QStringList parts = filter.split(QLatin1Char('|'));
    ChooserFilter out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
            if (!pattern.isEmpty()) patterns << pattern;
        }
        const QString caption = parts[i].trimmed();
        // Pairs with an empty caption or no usable pattern are skipped. When none survive, a
        // single "All files" entry matching "*" is used.
        if (caption.isEmpty() || patterns.isEmpty()) continue;
        out.captions << caption;
        out.patterns << patterns;
    }
    if (out.captions.isEmpty()) {
        out.captions << QStringLiteral("All files (*.*)");
        out.patterns << QStringList{QStringLiteral("*")};
    }
    return out;
}

QString ChooserStartFolder(const QString& drivePath) {
    // A file's own folder when the file is gone or was never there.
    const QString folder = drivePath.left(drivePath.lastIndexOf(QLatin1Char('\\')) + 1);
    // The path itself is tried first, then its folder. An existing folder is returned as it is; an
    // existing file gives its folder.
    for (const QString& candidate : {drivePath, folder}) {
        if (candidate.isEmpty()) continue;
        const QString native = QFile::decodeName(platform::current().toNative(candidate));
        if (native.isEmpty()) continue;
        const QFileInfo info(native);
        if (info.isDir()) return native;
        if (info.isFile()) return info.path();
    }
    // Used when neither candidate maps to something that exists.
    return QDir::homePath();
}

QString RecycleBinCaption(QChar letter) {
    return QStringLiteral("Recycle Bin (") + QString(letter.toUpper()) + QStringLiteral(":)");
}

QString DriveCaption(QChar letter, const QString& label) {
    QString caption = QString(letter.toUpper()) + QLatin1Char(':');
    if (!label.isEmpty()) caption += QStringLiteral(" [") + label + QLatin1Char(']');
    return caption;
}
