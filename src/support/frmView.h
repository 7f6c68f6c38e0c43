#pragma once
// The text viewer: shows one text file (the help) read-only, with a button
// that copies the selection or the whole text. Loaded on its first showing
// and kept loaded, so showing it again costs nothing.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

class frmView : public QWidget {
    Q_OBJECT
  public:
    explicit frmView(QWidget* parent = nullptr);

    // The one instance, created on first use.
    static frmView& instance();

    // The most characters the box shows; a longer file is cut with a note
    // before and after.
    static constexpr qsizetype kViewerLimit = 65530;
    static const QString strHeadNote;
    static const QString strTailNote;
    // What the box shows for a file's text.
    static QString TextForBox(const QString& strFileText);

    // Loads strFilename unless a file is displayed already.
    void Form_Activate();
    void cmdCopyToClipboard_Click();
    void cmdClose_Click();
    void txbText1_MouseUp();

    // The shown text as the program keeps it ("\r\n" in its own notes).
    const QString& ShownText() const { return strShown_; }

    // Public variables.
    QString strFilename; // drive path of the file to show
    bool blnFileDisplayed = false;
    bool blnCopyToClipboardInvisible = false;

    QPlainTextEdit* txbText1 = nullptr;
    QPushButton* cmdCopyToClipboard = nullptr;
    QPushButton* cmdClose = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ArrangeControls();
    void SetCopyCaption(bool blnSelection);
    void ShowText(const QString& text);
    QString strShown_;
};
