#pragma once
// Tokedit's one window: a plain-text editor for CP932 files with a search
// and replace that never splits a double-byte character.
#include <QDialog>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Textencoding.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPrinter;
class QPushButton;
class QStatusBar;
class QToolBar;

namespace tokedit {

// ---------------------------------------------------------------------------
// Byte rules of the search. They work on the CP932 form of the text, where a
// trail byte may have the value of an ASCII letter.

enum class ByteKind : unsigned char { Single, Lead, Trail };

// Kinds of every byte, read from the first byte with the lead-byte ranges.
std::vector<ByteKind> ByteKinds(std::string_view cp932);
// A-Z become a-z byte by byte; nothing else changes.
std::string FoldCase(std::string_view bytes);

// A text in its CP932 form together with where each byte sits in the QString
// (the edit box counts UTF-16 units). A character CP932 cannot hold (pasted
// from elsewhere) stands as one byte 0xFF, which no pattern can contain.
class CByteText {
public:
    CByteText() = default;
    explicit CByteText(const QString& text);

    const std::string& Bytes() const { return bytes_; }
    int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }
    // QString position of a byte offset (clamped to the text).
    int QtPos(int32_t byteOffset) const;

private:
    std::string bytes_;
    std::vector<int> qpos_;  // one per byte, plus the end
};

// What is still to be searched. It holds the text as it was when the search
// started; the bytes before Cut() have been cut away. Byte kinds are those of
// the whole text, so a cut that ended inside a character cannot make its
// trail byte look like a character of its own.
class CWorkText {
public:
    void Load(std::string bytes);
    std::string Rest() const { return text_.substr(cut_); }
    size_t Cut() const { return cut_; }

    // The search step: finds the next occurrence of pattern (already folded
    // unless matchCase) whose bytes are all of the pattern's kinds, cuts up to
    // its end and adds the bytes cut to offset. True when a hit is accepted;
    // nothing is cut otherwise. An empty pattern finds nothing.
    bool SearchStep(std::string_view pattern, bool matchCase, int32_t& offset);

private:
    std::string text_;
    std::string folded_;
    std::vector<ByteKind> kinds_;
    size_t cut_ = 0;
};

// FilePath from the program's arguments: the rest of the command line after
// the program, with one leading and one trailing double quote removed.
QString PathFromArguments(const QStringList& arguments);

// Plain text as the files hold it: CP932, every line ended by CR LF; a
// character CP932 cannot hold is named by its line and column (in bytes, as
// the status bar counts them) before anything is written.
// LoadTextFile accepts CR LF, LF and CR. Both throw EFileError.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// With original given, it receives the file's bytes as read. A text in
// UTF-8, UTF-16 or EUC-JP is read as that (encoding says which); one in
// none of them is refused.
QString LoadTextFile(const QString& path, std::string* original = nullptr,
                     platform::TextEncoding* encoding = nullptr);
void SaveTextFile(const QString& path, const QString& text);
// The bytes SaveTextFile writes for text; throws EFileError.
std::string EncodeTextFile(const QString& path, const QString& text);
// Bytes that a save of their decoded text cannot give back: CP932's duplicate
// codes (NEC/IBM ED40 for FA5C, 8790 for 81E0) and CRs without LF.
bool HasBytesASaveChanges(std::string_view bytes);

// ---------------------------------------------------------------------------
// The edit box: reports entering, key releases, mouse presses and dropped
// files to its form.

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

signals:
    void Entered(Qt::FocusReason reason);
    void KeyUp();
    void MouseDown();
    void FilesDropped(const QStringList& paths);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

// The modeless find dialog: search text and match case only.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent, bool withReplace);

    QString FindText() const;
    QString ReplaceText() const;
    bool MatchCase() const;
    void Execute();      // show modeless and bring to the front
    void CloseDialog();  // hide

signals:
    void Find();
    void Replace(bool all);

private:
    void UpdateButtons();

    QLineEdit* editFind_ = nullptr;
    QLineEdit* editReplace_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QPushButton* replace_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // arguments: the program's arguments as the application got them
    // (the first is the program).
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    // Answers the print dialog in tests; empty = the real dialog.
    using PrintDialogHandler = std::function<bool(QPrinter& printer)>;
    static void SetPrintDialogHandler(PrintDialogHandler handler);
    // The last print's job, while it is followed after it was sent to a printer.
    bool FollowingPrint() const { return !following_.isNull(); }

    QString PanelText(int index) const;  // status panels 0..4
    // While a large text is put into the edit box, step by step so that the
    // window paints and answers: the status bar shows how far it has come.
    bool IsLoading() const { return loading_; }
    // Lines put into the edit box at each step of a large text.
    static constexpr int LinesPerStep = 20000;

    // Fields
    QString FilePath;
    QString FileName;
    // A file named at the start that could not be read: shown in the title,
    // never written unless chosen again in the save dialog.
    QString UnreadPath;
    // The file as read, written back as it was while its text is unedited.
    std::string LoadedBytes;
    QString LoadedText;
    bool HasLoaded = false;

    // Search fields
    CWorkText WorkText;
    std::string Pattern;  // CP932, folded unless MatchCase
    QString ReplaceText;
    bool MatchCase = false;
    bool ReplaceAll = false;
    int32_t Offset = 0;
    int32_t PatLen = 0;
    int32_t ReplLen = 0;
    bool Replaced = false;
    bool ReplaceMode = false;

    // Handlers
    void FormCreate(const QStringList& arguments);
    bool FormClose();  // false keeps the window open
    void Memo1Enter();
    void Memo1KeyUp();
    void Memo1MouseDown();
    void WMDropFiles(const QStringList& paths);
    void PrintLine(const QString& line);

    void N13Click();  // new text
    void O1Click();   // open
    void N1Click();   // save
    void S1Click();   // save as
    void P2Click();   // print
    void N2Click();   // printer set-up
    void X1Click();   // exit
    void U1Click();   // undo
    void N4Click();   // select all
    void H1Click();   // cut
    void C1Click();   // copy
    void P1Click();   // paste
    void N9Click();   // version box
    void N8Click();   // font
    void N10Click();  // no word wrap
    void N11Click();  // word wrap at the right edge
    void C2Click();   // background colour
    void N3Click();   // search
    void N14Click();  // replace
    void Action1Execute();
    void Action2Execute();
    void Action3Execute();
    void Action4Execute();
    void FindDialog1Find();
    void ReplaceDialog1Find();
    void ReplaceDialog1Replace();

    // Components
    TMemo* Memo1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QToolBar* ActionMainMenuBar1 = nullptr;
    QAction* Action1 = nullptr;
    QAction* Action2 = nullptr;
    QAction* Action3 = nullptr;
    QAction* Action4 = nullptr;
    TFindDialog* FindDialog1 = nullptr;
    TFindDialog* ReplaceDialog1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    enum class SaveFirst { NotAsked, Saved, DialogCancelled, NotSaved, Abandon };

    void BuildMenus();
    void BuildStatusBar();
    void SetTitle();
    void ShowFile(const QString& path);  // FilePath, FileName, title, panel 5
    void SetEditText(const QString& text);
    void FillInSteps(const QString& text);
    bool LoadInto(const QString& path);  // false: error shown, nothing changed
    QString ReadOffTheWindow(const QString& path, std::string* original,
                             platform::TextEncoding* encoding);
    // A text in another encoding is opened when the person says so.
    bool AskToConvert(const QString& path, platform::TextEncoding encoding);
    bool WriteTo(const QString& path);               // false: error shown, nothing written
    QString AskSaveFileName(const QString& preset);  // "" = cancelled
    SaveFirst AskSaveFirst(const QString& prompt);
    void SaveAs(const QString& preset);
    void ShowCaret();
    void Message(const QString& text);
    bool Confirm(const QString& text);  // OK / Cancel
    void ShowError(const QString& text);

    // Search helpers
    void TakeWorkText();
    void SyncSearchWithEdits();
    bool ReadDialog(TFindDialog* dialog);
    bool Step();  // search step on the stored pattern
    void SelectBytes(int32_t start, int32_t length);
    void ReplaceBytes(int32_t start, int32_t length, const QString& with);
    void NotFound();

    QLabel* panels_[5] = {};
    std::unique_ptr<QPrinter> printer_;
    QPrinter* printing_ = nullptr;  // PrintLine's page while a job runs
    QPointer<QObject> following_;   // the last print's job, while it is followed
    QPainter* painter_ = nullptr;
    int printY_ = 0, printL_ = 0, printT_ = 0, printU_ = 0;
    bool loading_ = false;
    bool closeAfterLoading_ = false;
    bool enteredOnce_ = false;
    bool shownOnce_ = false;
    bool internalEdit_ = false;  // text changes made by the search itself
    bool searchStale_ = false;   // the text was edited behind the search
    bool selecting_ = false;
    int32_t hitLen_ = 0;  // bytes of the hit that ends at Offset
};

extern TForm1* Form1;

}  // namespace tokedit
