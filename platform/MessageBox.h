#pragma once
// The one seam for message boxes and file dialogs, so tests can record and
// answer them instead of blocking in a modal loop.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

class QFileDialog;

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };
// Which button Return (or a tap on the highlighted button) answers.
enum class MsgDefault { First, Second, Third };

// A box is owned by the window that asked, so that a window manager stacks it
// above that window (an always-on-top one included). A null parent means the
// owner of the innermost ScopedMessageBoxOwner, else the active window.
MsgResult ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                         MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok,
                         MsgDefault defaultButton = MsgDefault::First);

// The answer a box gives when its default button is taken.
MsgResult DefaultAnswer(MsgButtons buttons, MsgDefault defaultButton);
// The window a box asked for with `parent` is owned by.
QWidget* MessageBoxOwner(QWidget* parent);

// While alive, boxes asked for without a parent belong to `owner` (for callers
// such as a message catalogue that do not know the asking window).
class ScopedMessageBoxOwner {
public:
    explicit ScopedMessageBoxOwner(QWidget* owner);
    ~ScopedMessageBoxOwner();
    ScopedMessageBoxOwner(const ScopedMessageBoxOwner&) = delete;
    ScopedMessageBoxOwner& operator=(const ScopedMessageBoxOwner&) = delete;

private:
    QPointer<QWidget> previous_;
};

using MessageBoxHandler =
    std::function<MsgResult(const QString& text, const QString& caption, MsgIcon, MsgButtons)>;
void SetMessageBoxHandler(MessageBoxHandler handler);  // empty = real QMessageBox

struct RecordedMessageBox {
    QString text;
    QString caption;
    MsgIcon icon;
    MsgButtons buttons;
    QPointer<QWidget> owner = nullptr;  // as MessageBoxOwner gives it
    MsgDefault defaultButton = MsgDefault::First;
};

// Records every box while alive; answers from the queue, else the default
// button (as one press of Return would).
class ScopedMessageBoxRecorder {
public:
    ScopedMessageBoxRecorder();
    ~ScopedMessageBoxRecorder();
    ScopedMessageBoxRecorder(const ScopedMessageBoxRecorder&) = delete;
    ScopedMessageBoxRecorder& operator=(const ScopedMessageBoxRecorder&) = delete;

    void QueueAnswer(MsgResult r) { answers_.push_back(r); }
    const std::vector<RecordedMessageBox>& Boxes() const { return boxes_; }
    size_t Count() const { return boxes_.size(); }
    const RecordedMessageBox& Last() const { return boxes_.back(); }
    void Clear() { boxes_.clear(); }

private:
    std::vector<RecordedMessageBox> boxes_;
    std::deque<MsgResult> answers_;
};

enum class FileDialogKind { Open, Save };
using FileDialogHandler = std::function<QString(FileDialogKind, const QString& caption,
                                                const QString& dir, const QString& filter)>;
void SetFileDialogHandler(FileDialogHandler handler);  // empty = real QFileDialog

// Where a file dialog opens for the folder or file name a caller asks for: the
// user's documents (else home) folder when none is given, and instead of the
// installation's data folder (the one holding the password file "pgpass") or
// anything inside it. A file name asked for is kept.
QString FileDialogStart(const QString& dir);

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter);
// defaultSuffix ("csv"): the dialog completes a name typed without any
// extension, before it asks whether to replace an existing file, so the
// question is for the file that will be written. Answers of a test handler
// are completed the same way.
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, const QString& defaultSuffix = QString());
// name + "." + suffix when name's file part has no '.'; else name.
QString WithDefaultSuffix(const QString& name, const QString& suffix);

// Every file dialog's list with its dates, sizes and kinds in Japanese, each
// column wide enough for what it holds, and its side bar's places whole.
void UseJapaneseFileList(QFileDialog& dialog);

// Answers file dialogs from a queue (empty string = cancelled) while alive.
class ScopedFileDialogAnswers {
public:
    ScopedFileDialogAnswers();
    ~ScopedFileDialogAnswers();
    ScopedFileDialogAnswers(const ScopedFileDialogAnswers&) = delete;
    ScopedFileDialogAnswers& operator=(const ScopedFileDialogAnswers&) = delete;

    void QueueAnswer(const QString& path) { answers_.push_back(path); }
    int Calls() const { return calls_; }

private:
    std::deque<QString> answers_;
    int calls_ = 0;
};

}  // namespace platform
