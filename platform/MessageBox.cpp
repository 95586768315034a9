#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "platform/Application.h"
#include "platform/Boxlines.h"
#include "platform/MessageBoxLook.h"

namespace platform {
namespace {

MessageBoxLook& Look() {
    static MessageBoxLook look;
    return look;
}
MessageBoxHandler& BoxHandler() {
    static MessageBoxHandler h;
    return h;
}
FileDialogHandler& DialogHandler() {
    static FileDialogHandler h;
    return h;
}

QPointer<QWidget>& ScopedOwner() {
    static QPointer<QWidget> owner;
    return owner;
}

// What the recorder is told of the box being asked for.
struct BoxCall {
    QWidget* owner = nullptr;
    MsgDefault defaultButton = MsgDefault::First;
};
BoxCall& CurrentCall() {
    static BoxCall call;
    return call;
}

// A program started by a test with SOLVANE_MESSAGE_BOX_LOG=file writes its
// boxes there (caption, tab, text with line ends as "\\n") and takes each
// box's default answer, so that a test can follow a real start to its end.
bool LogInsteadOfShowing(const QString& text, const QString& caption) {
    const QString path = qEnvironmentVariable("SOLVANE_MESSAGE_BOX_LOG");
    if (path.isEmpty()) return false;
    QFile log(path);
    if (log.open(QIODevice::Append | QIODevice::WriteOnly)) {
        QString line = caption + QLatin1Char('\t') + text;
        line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        log.write((line + QLatin1Char('\n')).toUtf8());
    }
    return true;
}

QString UserFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QFileInfo(docs).isDir()) return docs;
    return QDir::homePath();
}

bool InsideDataFolder(const QString& folder) {
    QDir d(folder);
    for (;;) {
        if (QFileInfo::exists(d.filePath(QStringLiteral("pgpass")))) return true;
        if (!d.cdUp()) return false;
    }
}

// Qt's box is never wider than this on its screen (QMessageBox's own limit): a label wider than
// what is left of it beside the icon is cut off at the box's right edge.
int BoxWidthLimit(const QScreen* screen) {
    if (!screen) return 800;
    const int w = screen->availableGeometry().width();
    return w <= 1024 ? w : std::min(w - 480, 1000);
}

// The width a box's text takes in the large face: its widest line, up to
// four fifths of the screen and what the box leaves it beside the rest (`besides`).
int TextWidth(const QFontMetrics& fm, const QString& text, const QScreen* screen, int besides) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int limit = screen ? std::min(screen->availableGeometry().width() * 4 / 5,
                                        BoxWidthLimit(screen) - besides)
                             : 800;
    return std::min(widest + fm.averageCharWidth(), limit);
}

// A long text (a list of files) in the large face could be taller than the
// screen, its buttons out of reach: its face shrinks as far as it must, and
// no further than a face still read at arm's length. The buttons keep theirs.
QFont FitTextFont(const MessageBoxLook& look, const QString& text, const QScreen* screen,
                  int besides) {
    constexpr int kSmallestFace = 22;
    QFont f = look.TextFont;
    if (!screen || f.pixelSize() <= 0) return f;
    const int room = screen->availableGeometry().height() * 9 / 10 - look.MinButton.height() -
                     QFontMetrics(look.ButtonFont).height() * 2;
    while (f.pixelSize() > kSmallestFace) {
        const QFontMetrics fm(f);
        // Measured in the lines the box will break it into (BoxLines).
        const int width = TextWidth(fm, text, screen, besides);
        const QString lines =
            BreakBoxLines(text, width - fm.averageCharWidth(), [&fm](const QString& line) {
                return fm.horizontalAdvance(line);
            }).join(QLatin1Char('\n'));
        const QRect need = fm.boundingRect(QRect(0, 0, width, 1 << 20), 0, lines);
        if (need.height() <= room) break;
        f.setPixelSize(std::max(kSmallestFace, f.pixelSize() * 9 / 10));
    }
    return f;
}

// The box's text broken where Japanese allows, in lines no wider than `width`,
// so that the label's own wrapping (anywhere between two characters) has
// nothing left to break.
void SetBrokenText(QMessageBox* box, const QString& text, const QFontMetrics& fm, int width) {
    const QStringList lines = BreakBoxLines(
        text, width, [&fm](const QString& line) { return fm.horizontalAdvance(line); });
    box->setText(lines.join(QLatin1Char('\n')));
}

// A box over no window, or over one that covers the screen, stands centred
// on the screen with its frame: Qt centres it over its owner as the owner is
// now, and a start's window not yet maximised by the window manager puts it
// at the top left, a tall one's title bar above the screen.
bool CentresOnScreen(const QWidget* owner) {
    if (!owner) return true;
    const QWidget* w = owner->window();
    return w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

class PlacedMessageBox : public QMessageBox {
public:
    PlacedMessageBox(QWidget* parent, bool onScreen) : QMessageBox(parent), onScreen_(onScreen) {}

protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);  // sizes the box for its text
        if (!onScreen_ || e->spontaneous()) return;
        Place();
        if (windowHandle()) windowHandle()->installEventFilter(this);
    }
    // The window manager's frame is known once it has taken and shown the box, and on a busy
    // machine its first answers may be stale (a size the box had before its text, the box put
    // where its window, not its frame, was asked for): looked at again after each, and placed
    // again until it stands where asked. After that a box a person moves keeps its place.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == windowHandle() && placed_ && !lookQueued_ &&
            (e->type() == QEvent::Expose || e->type() == QEvent::Move ||
             e->type() == QEvent::Resize)) {
            lookQueued_ = true;
            QMetaObject::invokeMethod(
                this, [this] { LookAgain(); }, Qt::QueuedConnection);
        }
        return QMessageBox::eventFilter(o, e);
    }

private:
    void LookAgain() {
        lookQueued_ = false;
        if (!isVisible() || !windowHandle()) return;
        if (windowHandle()->frameMargins() != margins_ || size() != size_) {
            Place();
        } else if (!stood_) {
            stood_ = frameGeometry().topLeft() == target_;
            // a window manager that keeps it elsewhere is not asked for ever
            if (!stood_ && ++asked_ < kAsks) Place();
        }
    }

    void Place() {
        const QWidget* owner = parentWidget();
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        margins_ = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        size_ = size();
        // Before the window manager has framed the box, its frame is taken as the owner's.
        QMargins frame = margins_;
        if (frame.isNull() && owner && owner->window()->windowHandle())
            frame = owner->window()->windowHandle()->frameMargins();
        const QSize outer = size_.grownBy(frame);
        target_ = QPoint(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                         area.y() + std::max(0, (area.height() - outer.height()) / 2));
        placed_ = true;
        if (windowHandle())
            windowHandle()->setFramePosition(target_);
        else
            move(target_);
    }

    static constexpr int kAsks = 20;
    bool onScreen_;
    bool placed_ = false;
    bool stood_ = false;
    bool lookQueued_ = false;
    int asked_ = 0;
    QMargins margins_;
    QSize size_;
    QPoint target_;
};

}  // namespace

QString FileDialogStart(const QString& dir) {
    if (dir.isEmpty()) return UserFolder();
    const QFileInfo fi(QDir::current(), dir);
    const bool isFolder = fi.isDir();
    const QString folder = QDir::cleanPath(isFolder ? fi.absoluteFilePath() : fi.absolutePath());
    if (!InsideDataFolder(folder)) return dir;
    return isFolder ? UserFolder() : QDir(UserFolder()).filePath(fi.fileName());
}

MsgResult DefaultAnswer(MsgButtons buttons, MsgDefault defaultButton) {
    const int i = static_cast<int>(defaultButton);
    switch (buttons) {
        case MsgButtons::Ok:
            return MsgResult::Ok;
        case MsgButtons::OkCancel:
            return i == 0 ? MsgResult::Ok : MsgResult::Cancel;
        case MsgButtons::YesNo:
            return i == 0 ? MsgResult::Yes : MsgResult::No;
        case MsgButtons::YesNoCancel:
            return i == 0 ? MsgResult::Yes : i == 1 ? MsgResult::No : MsgResult::Cancel;
    }
    return MsgResult::Ok;
}

QWidget* MessageBoxOwner(QWidget* parent) {
    QWidget* owner = parent;
    if (!owner) owner = ScopedOwner();
    if (!owner) owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    // a box over a hidden window would be placed for nothing
    if (owner && !owner->window()->isVisible() && owner != parent) owner = nullptr;
    return owner;
}

ScopedMessageBoxOwner::ScopedMessageBoxOwner(QWidget* owner) : previous_(ScopedOwner()) {
    ScopedOwner() = owner;
}

ScopedMessageBoxOwner::~ScopedMessageBoxOwner() { ScopedOwner() = previous_; }

void SetMessageBoxHandler(MessageBoxHandler handler) { BoxHandler() = std::move(handler); }
void SetFileDialogHandler(FileDialogHandler handler) { DialogHandler() = std::move(handler); }

void SetMessageBoxLook(const MessageBoxLook& look) { Look() = look; }
const MessageBoxLook& CurrentMessageBoxLook() { return Look(); }

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text,
                                            const QString& caption, MsgIcon icon,
                                            MsgButtons buttons, MsgDefault defaultButton) {
    std::unique_ptr<QMessageBox> box =
        std::make_unique<PlacedMessageBox>(parent, CentresOnScreen(parent));
    SetBoxWindowFlags(box.get());
    box->setText(text);
    box->setWindowTitle(caption);
    switch (icon) {
        case MsgIcon::None:
            box->setIcon(QMessageBox::NoIcon);
            break;
        case MsgIcon::Information:
            box->setIcon(QMessageBox::Information);
            break;
        case MsgIcon::Warning:
            box->setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Error:
            box->setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Question:
            box->setIcon(QMessageBox::Question);
            break;
    }
    QMessageBox::StandardButtons sb;
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    switch (buttons) {
        case MsgButtons::Ok:
            sb = QMessageBox::Ok;
            escape = QMessageBox::Ok;
            break;
        case MsgButtons::OkCancel:
            sb = QMessageBox::Ok | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        case MsgButtons::YesNo:
            sb = QMessageBox::Yes | QMessageBox::No;
            escape = QMessageBox::No;
            break;
        case MsgButtons::YesNoCancel:
            sb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
    }
    box->setStandardButtons(sb);
    box->setEscapeButton(escape);
    const QMessageBox::StandardButton order[3] = {
        buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? QMessageBox::Ok
                                                                     : QMessageBox::Yes,
        buttons == MsgButtons::OkCancel ? QMessageBox::Cancel : QMessageBox::No,
        QMessageBox::Cancel};
    if (QAbstractButton* d = box->button(order[static_cast<int>(defaultButton)]))
        box->setDefaultButton(static_cast<QPushButton*>(d));
    const MessageBoxLook& look = Look();
    if (!look.Custom) {
        // Qt's box wraps its text at about 500 pixels.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        SetBrokenText(box.get(), text, QFontMetrics(label ? label->font() : box->font()), 460);
    }
    if (look.Custom) {
        box->setFont(look.TextFont);
        for (QAbstractButton* b : box->buttons()) {
            b->setFont(look.ButtonFont);
            b->setMinimumSize(look.MinButton);
        }
        // Large text is broken only where it has to be (the box's own limit is for desktop
        // fonts), and the icon grows with it.
        const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        // Beside the text in the box: its margins, the icon (as large as the text face makes
        // it, below) and the gaps between them.
        const QMargins margins = box->layout() ? box->layout()->contentsMargins() : QMargins();
        const int gap = std::max(0, box->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
        const auto besidesFor = [&](const QFont& f) {
            const int icon =
                box->icon() == QMessageBox::NoIcon ? 0 : QFontMetrics(f).height() * 3 / 2;
            return margins.left() + margins.right() + icon + 3 * gap;
        };
        const QFont textFont = FitTextFont(look, text, screen, besidesFor(look.TextFont));
        const QFontMetrics fm(textFont);
        const int width = TextWidth(fm, text, screen, besidesFor(textFont));
        SetBrokenText(box.get(), text, fm, width - fm.averageCharWidth());
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            label->setFont(textFont);
            label->setMinimumWidth(width);
        }
        if (box->icon() != QMessageBox::NoIcon) {
            const QStyle::StandardPixmap sp =
                box->icon() == QMessageBox::Information ? QStyle::SP_MessageBoxInformation
                : box->icon() == QMessageBox::Warning   ? QStyle::SP_MessageBoxWarning
                : box->icon() == QMessageBox::Critical  ? QStyle::SP_MessageBoxCritical
                                                        : QStyle::SP_MessageBoxQuestion;
            const int side = fm.height() * 3 / 2;
            QPixmap pm = box->style()->standardIcon(sp, nullptr, box.get()).pixmap(side);
            // a bitmap icon is never drawn larger than it is
            if (pm.height() < side)
                pm = pm.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            box->setIconPixmap(pm);
        }
    }
    return box;
}

MsgResult ShowMessageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                         MsgButtons buttons, MsgDefault defaultButton) {
    QWidget* owner = MessageBoxOwner(parent);
    if (BoxHandler()) {
        const BoxCall saved = CurrentCall();
        CurrentCall() = {owner, defaultButton};
        const MsgResult r = BoxHandler()(text, caption, icon, buttons);
        CurrentCall() = saved;
        return r;
    }
    if (LogInsteadOfShowing(text, caption)) return DefaultAnswer(buttons, defaultButton);

    const std::unique_ptr<QMessageBox> box =
        MakeMessageBox(owner, text, caption, icon, buttons, defaultButton);
    switch (box->exec()) {
        case QMessageBox::Ok:
            return MsgResult::Ok;
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        case QMessageBox::Cancel:
            return MsgResult::Cancel;
        default:
            break;
    }
    // Closed by the window manager: the escape answer.
    return buttons == MsgButtons::Ok      ? MsgResult::Ok
           : buttons == MsgButtons::YesNo ? MsgResult::No
                                          : MsgResult::Cancel;
}

ScopedMessageBoxRecorder::ScopedMessageBoxRecorder() {
    SetMessageBoxHandler(
        [this](const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) {
            const BoxCall& call = CurrentCall();
            boxes_.push_back({text, caption, icon, buttons, call.owner, call.defaultButton});
            if (answers_.empty()) return DefaultAnswer(buttons, call.defaultButton);
            MsgResult r = answers_.front();
            answers_.pop_front();
            return r;
        });
}

ScopedMessageBoxRecorder::~ScopedMessageBoxRecorder() { SetMessageBoxHandler({}); }

namespace {

// What the list of a file dialog shows: the date, the size and a folder's kind
// in Japanese ("2026/12/16 17:05", "35.2 KB", "フォルダー"); Qt gives them in
// the machine's own language ("16 Dec 2026 …", "Folder").
class JapaneseFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // A name the list cuts short reads whole in its tip.
        if (role == Qt::ToolTipRole && index.column() == 0)
            return QIdentityProxyModel::data(index, Qt::DisplayRole);
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        switch (index.column()) {
            case 1:
                if (files->isDir(file)) return QString();
                return japanese.formattedDataSize(files->size(file), 1,
                                                  QLocale::DataSizeTraditionalFormat);
            case 2:
                if (files->isDir(file)) return QStringLiteral("フォルダー");
                return QIdentityProxyModel::data(index, role);
            default:
                return japanese.toString(files->lastModified(file),
                                         QStringLiteral("yyyy/MM/dd H:mm"));
        }
    }
};

}  // namespace

void UseJapaneseFileList(QFileDialog& dialog) {
    // Qt's own dialog, so that its texts are ours in Japanese; a desktop's
    // dialog would follow the machine's language.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new JapaneseFileList(&dialog));
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    // Size, kind and date whole, by what they hold and their headings; the names take what is
    // left (a name cut short shows whole in its tip).
    if (tree) {
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar")))
        sidebar->setMinimumWidth(sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + 16);
}

namespace {

// A file dialog takes the keyboard from the moment it is asked for. Building it can take a while
// (a large folder, a slow disk), and the window system keeps the keyboard on the window behind
// until the dialog is up: what a person types meanwhile goes into the dialog's name field, and
// presses on other windows wait as they would under the dialog.
class KeysToDialog : public QObject {
public:
    KeysToDialog() { qApp->installEventFilter(this); }
    ~KeysToDialog() override { qApp->removeEventFilter(this); }
    KeysToDialog(const KeysToDialog&) = delete;
    KeysToDialog& operator=(const KeysToDialog&) = delete;

    int Exec(QFileDialog& dialog) {
        dialog_ = &dialog;
        name_ = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // What waited while the dialog was built arrives now, before the dialog holds the
        // other windows (input to a window it blocks would be dropped).
        QCoreApplication::processEvents();
        QObject::connect(&dialog, &QDialog::finished, this, [this] { done_ = true; });
        QTimer::singleShot(0, &dialog, [this] {
            if (!dialog_) return;
            dialog_->activateWindow();
            if (name_) name_->setFocus(Qt::ActiveWindowFocusReason);
        });
        return dialog.exec();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Once the dialog has the keyboard, or a popup of its own, the window system sends
        // everything where it belongs.
        if (done_ || QApplication::activePopupWidget() || (dialog_ && dialog_->isActiveWindow()))
            return false;
        const QEvent::Type t = e->type();
        const bool key = t == QEvent::KeyPress || t == QEvent::KeyRelease ||
                         t == QEvent::ShortcutOverride || t == QEvent::InputMethod;
        const bool press = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                           t == QEvent::MouseButtonDblClick || t == QEvent::Wheel ||
                           t == QEvent::TouchBegin || t == QEvent::TouchUpdate ||
                           t == QEvent::TouchEnd;
        if (!key && !press) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || InDialog(w)) return false;
        if (t == QEvent::ShortcutOverride) {
            e->accept();  // no shortcut of the window behind
        } else if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
            if (QWidget* into = Into()) {
                auto* k = static_cast<QKeyEvent*>(e);
                QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(),
                               static_cast<quint16>(k->count()));
                QCoreApplication::sendEvent(into, &copy);
            }
        } else if (t == QEvent::InputMethod) {
            if (QWidget* into = Into()) {
                auto* m = static_cast<QInputMethodEvent*>(e);
                QInputMethodEvent copy(m->preeditString(), m->attributes());
                copy.setCommitString(m->commitString(), m->replacementStart(),
                                     m->replacementLength());
                QCoreApplication::sendEvent(into, &copy);
            }
        }
        return true;
    }

private:
    bool InDialog(const QWidget* w) const {
        for (const QWidget* p = w; p; p = p->parentWidget())
            if (p == dialog_.data()) return true;
        return false;
    }
    QWidget* Into() const {
        if (!dialog_) return nullptr;
        if (QWidget* f = dialog_->focusWidget(); f && InDialog(f)) return f;
        return name_.data();
    }

    QPointer<QFileDialog> dialog_;
    QPointer<QLineEdit> name_;
    bool done_ = false;
};

}  // namespace

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter) {
    const QString start = FileDialogStart(dir);
    if (DialogHandler()) return DialogHandler()(FileDialogKind::Open, caption, start, filter);
    KeysToDialog keys;
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    UseJapaneseFileList(dialog);
    if (keys.Exec(dialog) != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

QString WithDefaultSuffix(const QString& name, const QString& suffix) {
    if (name.isEmpty() || suffix.isEmpty() || QFileInfo(name).fileName().contains(u'.'))
        return name;
    return name + u'.' + suffix;
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, const QString& defaultSuffix) {
    const QString start = FileDialogStart(dir);
    if (DialogHandler())
        return WithDefaultSuffix(DialogHandler()(FileDialogKind::Save, caption, start, filter),
                                 defaultSuffix);
    KeysToDialog keys;
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A desktop's own dialog may ask about the name as typed, before the
    // suffix is added; ours asks about the completed name.
    UseJapaneseFileList(dialog);
    dialog.setDefaultSuffix(defaultSuffix);
    // The chosen kind of file gives the suffix ("PNG (*.png)" -> "png").
    if (!defaultSuffix.isEmpty())
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, defaultSuffix](const QString& chosen) {
                             static const QRegularExpression ext(QStringLiteral("\\*\\.(\\w+)"));
                             const QRegularExpressionMatch m = ext.match(chosen);
                             dialog.setDefaultSuffix(m.hasMatch() ? m.captured(1) : defaultSuffix);
                         });
    if (keys.Exec(dialog) != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

ScopedFileDialogAnswers::ScopedFileDialogAnswers() {
    SetFileDialogHandler([this](FileDialogKind, const QString&, const QString&, const QString&) {
        ++calls_;
        if (answers_.empty()) return QString();
        QString r = answers_.front();
        answers_.pop_front();
        return r;
    });
}

ScopedFileDialogAnswers::~ScopedFileDialogAnswers() { SetFileDialogHandler({}); }

}  // namespace platform
