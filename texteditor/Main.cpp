#include "texteditor/Main.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>

#include "platform/Application.h"
#include "platform/Cp932.h"
#include "platform/FileLayer.h"
#include "platform/Fileproblem.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/PrintJob.h"
#include "platform/PrintedFile.h"
#include "platform/Printout.h"
#include "texteditor/About.h"

namespace tokedit {

TForm1* Form1 = nullptr;

namespace {

const char* const kTitleSuffix = " :  Tokeditor";
const char* const kCaption = "Tokedit";
constexpr int kTextPointSize = 14;
const char* const kConfirmCaption = "確認";
const char* const kFilter = "テキスト(*.txt);;全てのファイル(*.*)";
// The system's menu colour, which the edit box uses as its background.
constexpr QRgb kMenuColor = 0xF0F0F0;

std::string Utf8(const QString& s) {
    const QByteArray u = s.toUtf8();
    return std::string(u.constData(), static_cast<size_t>(u.size()));
}

// The first character of text that CP932 cannot hold, as a refusal names it
// (by its code when it would not show), or an empty string.
QString FirstUnencodable(const QString& text, int* at = nullptr) {
    std::string out;
    for (int i = 0; i < text.size();) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (at) *at = i;
        if (!platform::TryToCp932(Utf8(ch), out))
            return QString::fromStdString(platform::ShownCharacter(Utf8(ch)));
        i += n;
    }
    return {};
}

std::string FileProblemText(const QString& path, int error, platform::FileUse use) {
    return platform::DescribeFileProblem(QFile::encodeName(path).toStdString(), error, use,
                                         platform::FileOwner::Data, kCaption)
        .Text();
}

QString WithLineFeeds(const std::string& utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text;
}

QStringList DroppedFiles(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

TForm1::PrintDialogHandler& PrintHandler() {
    static TForm1::PrintDialogHandler h;
    return h;
}

}  // namespace

// ---------------------------------------------------------------------------
// Byte rules

std::vector<ByteKind> ByteKinds(std::string_view cp932) {
    std::vector<ByteKind> kinds(cp932.size(), ByteKind::Single);
    for (size_t i = 0; i < cp932.size();) {
        if (platform::IsLeadByte(static_cast<unsigned char>(cp932[i]))) {
            kinds[i] = ByteKind::Lead;
            if (i + 1 < cp932.size()) kinds[i + 1] = ByteKind::Trail;
            i += 2;
        } else {
            ++i;
        }
    }
    return kinds;
}

std::string FoldCase(std::string_view bytes) {
    std::string out(bytes);
    // A trail byte with a capital's value is half of a kana or kanji: folding
    // it would make ア (83 41) read as ヂ (83 61).
    for (size_t i = 0; i < out.size(); ++i) {
        if (platform::IsLeadByte(static_cast<unsigned char>(out[i])))
            ++i;
        else if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
    return out;
}

CByteText::CByteText(const QString& text) {
    std::string whole;
    const bool encodable = platform::TryToCp932(Utf8(text), whole);
    bytes_.reserve(encodable ? whole.size() : static_cast<size_t>(text.size()) * 2);
    qpos_.reserve(bytes_.capacity() + 1);
    size_t b = 0;
    std::string piece;
    for (int i = 0; i < text.size();) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        if (encodable) {
            // Every character of a CP932 text is one byte, or a lead byte and its trail.
            const size_t w =
                platform::IsLeadByte(static_cast<unsigned char>(whole[b])) && b + 1 < whole.size()
                    ? 2
                    : 1;
            bytes_.append(whole, b, w);
            b += w;
            qpos_.insert(qpos_.end(), w, i);
        } else if (platform::TryToCp932(Utf8(text.mid(i, n)), piece) && !piece.empty()) {
            bytes_ += piece;
            qpos_.insert(qpos_.end(), piece.size(), i);
        } else {
            bytes_ += '\xFF';
            qpos_.push_back(i);
        }
        i += n;
    }
    qpos_.push_back(static_cast<int>(text.size()));
}

int CByteText::QtPos(int32_t byteOffset) const {
    if (qpos_.empty()) return 0;
    if (byteOffset <= 0) return qpos_.front();
    if (static_cast<size_t>(byteOffset) >= bytes_.size()) return qpos_.back();
    return qpos_[static_cast<size_t>(byteOffset)];
}

void CWorkText::Load(std::string bytes) {
    text_ = std::move(bytes);
    folded_ = FoldCase(text_);
    kinds_ = ByteKinds(text_);
    cut_ = 0;
}

bool CWorkText::SearchStep(std::string_view pattern, bool matchCase, int32_t& offset) {
    if (pattern.empty()) return false;
    const std::string& h = matchCase ? text_ : folded_;
    const std::vector<ByteKind> patKinds = ByteKinds(pattern);
    size_t from = cut_;
    while (true) {
        const size_t p = h.find(pattern, from);
        if (p == std::string::npos) return false;
        bool same = true;
        for (size_t i = 0; i < pattern.size() && same; ++i) same = patKinds[i] == kinds_[p + i];
        if (same) {
            offset += static_cast<int32_t>(p + pattern.size() - cut_);
            cut_ = p + pattern.size();
            return true;
        }
        // A rejected occurrence may overlap a real one: look again one byte on.
        from = p + 1;
    }
}

QString PathFromArguments(const QStringList& arguments) {
    if (arguments.size() < 2) return {};
    QString path = arguments.mid(1).join(' ');
    if (path.startsWith('"')) path.remove(0, 1);
    if (path.endsWith('"')) path.chop(1);
    return path;
}

QString LoadTextFile(const QString& path, std::string* original, platform::TextEncoding* encoding) {
    const std::string name = QFile::encodeName(path).toStdString();
    std::string data;
    int err = 0;
    // Through the file layer: no link followed, no waiting on a pipe, a bounded size; a folder
    // in the file's place is told as one.
    if (!platform::ReadWholeFile(name, platform::FileKind::Text, data, &err))
        throw EFileError(FileProblemText(
            path, err == platform::kNotRegularFileError && QFileInfo(path).isDir() ? EISDIR : err,
            platform::FileUse::Read));
    std::string utf8;
    const platform::TextEncoding found = platform::DecodeText(data, utf8);
    if (found == platform::TextEncoding::Unknown)
        throw EFileError(FileProblemText(path, platform::kNotAnyText, platform::FileUse::Read));
    if (encoding) *encoding = found;
    if (original) *original = data;
    return WithLineFeeds(utf8);
}

bool HasBytesASaveChanges(std::string_view bytes) {
    // CR and LF never occur inside a double-byte character, so they can be
    // looked at and taken out byte by byte.
    std::string chars;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return true;
        if (bytes[i] != '\r' && bytes[i] != '\n') chars += bytes[i];
    }
    std::string utf8, again;
    if (!platform::TryFromCp932(chars, utf8) || !platform::TryToCp932(utf8, again)) return true;
    return again != chars;
}

void SaveTextFile(const QString& path, const QString& text) {
    const std::string bytes = EncodeTextFile(path, text);
    int err = 0;
    if (!platform::WriteFileAtomic(QFile::encodeName(path).toStdString(), bytes,
                                   platform::FileMode::Shared, &err))
        throw EFileError(FileProblemText(path, err, platform::FileUse::Write));
}

std::string EncodeTextFile(const QString& path, const QString& text) {
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    std::string bytes;
    std::string line;
    for (int n = 0; n < lines.size(); ++n) {
        if (!platform::TryToCp932(Utf8(lines[n]), line)) {
            // Named where the status bar shows it: the line, and the column in bytes.
            int at = 0;
            const QString ch = FirstUnencodable(lines[n], &at);
            const int column = CByteText(lines[n].left(at)).Size() + 1;
            platform::FileProblem p = platform::DescribeFileProblem(
                Utf8(path), platform::kNotCp932Char, platform::FileUse::Write,
                platform::FileOwner::Data, kCaption);
            p.Reason =
                Utf8(QStringLiteral("%1 行 %2 桁の「%3」は、シフトJIS（CP932）で表せない文字です。")
                         .arg(n + 1)
                         .arg(column)
                         .arg(ch));
            throw EFileError(p.Text());
        }
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// TMemo

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

void TMemo::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    emit Entered(e->reason());
}

void TMemo::keyReleaseEvent(QKeyEvent* e) {
    QPlainTextEdit::keyReleaseEvent(e);
    emit KeyUp();
}

void TMemo::mousePressEvent(QMouseEvent* e) {
    QPlainTextEdit::mousePressEvent(e);
    emit MouseDown();
}

void TMemo::dragEnterEvent(QDragEnterEvent* e) {
    if (!DroppedFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(e);
}

void TMemo::dragMoveEvent(QDragMoveEvent* e) {
    if (!DroppedFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(e);
}

void TMemo::dropEvent(QDropEvent* e) {
    const QStringList files = DroppedFiles(e->mimeData());
    if (!files.isEmpty()) {
        e->acceptProposedAction();
        emit FilesDropped(files);
        return;
    }
    QPlainTextEdit::dropEvent(e);
}

// ---------------------------------------------------------------------------
// TFindDialog

TFindDialog::TFindDialog(QWidget* parent, bool withReplace) : QDialog(parent) {
    setObjectName(withReplace ? "ReplaceDialog1" : "FindDialog1");
    setWindowTitle(withReplace ? "置換" : "検索");
    setModal(false);
    // A box like every box: neither minimised nor maximised, though it does not hold the window.
    platform::MarkModelessBox(this);

    auto* grid = new QGridLayout(this);
    auto* findLabel = new QLabel("検索する文字列(&N):", this);
    editFind_ = new QLineEdit(this);
    editFind_->setObjectName("EditFind");
    findLabel->setBuddy(editFind_);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(editFind_, 0, 1);
    int row = 1;
    if (withReplace) {
        auto* replLabel = new QLabel("置換後の文字列(&P):", this);
        editReplace_ = new QLineEdit(this);
        editReplace_->setObjectName("EditReplace");
        replLabel->setBuddy(editReplace_);
        grid->addWidget(replLabel, row, 0);
        grid->addWidget(editReplace_, row, 1);
        ++row;
    }
    matchCase_ = new QCheckBox("大文字と小文字を区別する(&C)", this);
    matchCase_->setObjectName("CheckMatchCase");
    grid->addWidget(matchCase_, row + 1, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    findNext_ = new QPushButton("次を検索(&F)", this);
    findNext_->setObjectName("ButtonFindNext");
    findNext_->setDefault(true);
    buttons->addWidget(findNext_);
    connect(findNext_, &QPushButton::clicked, this, &TFindDialog::Find);
    if (withReplace) {
        replace_ = new QPushButton("置換して次に(&R)", this);
        replace_->setObjectName("ButtonReplace");
        replaceAll_ = new QPushButton("すべて置換(&A)", this);
        replaceAll_->setObjectName("ButtonReplaceAll");
        buttons->addWidget(replace_);
        buttons->addWidget(replaceAll_);
        connect(replace_, &QPushButton::clicked, this, [this] { emit Replace(false); });
        connect(replaceAll_, &QPushButton::clicked, this, [this] { emit Replace(true); });
    }
    auto* cancel = new QPushButton("キャンセル", this);
    cancel->setObjectName("ButtonCancel");
    buttons->addWidget(cancel);
    buttons->addStretch();
    connect(cancel, &QPushButton::clicked, this, &TFindDialog::CloseDialog);
    grid->addLayout(buttons, 0, 2, row + 2, 1);

    connect(editFind_, &QLineEdit::textChanged, this, &TFindDialog::UpdateButtons);
    UpdateButtons();
}

QString TFindDialog::FindText() const { return editFind_->text(); }
QString TFindDialog::ReplaceText() const { return editReplace_ ? editReplace_->text() : QString(); }
bool TFindDialog::MatchCase() const { return matchCase_->isChecked(); }

void TFindDialog::Execute() {
    show();
    raise();
    activateWindow();
    editFind_->setFocus();
    editFind_->selectAll();
}

void TFindDialog::CloseDialog() { hide(); }

void TFindDialog::UpdateButtons() {
    // Nothing to look for: the buttons that search stay disabled.
    const bool any = !editFind_->text().isEmpty();
    findNext_->setEnabled(any);
    if (replace_) replace_->setEnabled(any);
    if (replaceAll_) replaceAll_->setEnabled(any);
}

// ---------------------------------------------------------------------------
// TForm1

TForm1::TForm1(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    setWindowIcon(TokeditIcon());
    resize(720, 520);

    Memo1 = new TMemo(this);
    Memo1->setObjectName("Memo1");
    // Large enough for an older relative to read; the font dialog makes it larger still.
    Memo1->setFont(platform::MakeFont("ＭＳ ゴシック", kTextPointSize));
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, QColor(kMenuColor));
    Memo1->setPalette(pal);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setCentralWidget(Memo1);

    connect(Memo1, &TMemo::Entered, this, [this](Qt::FocusReason reason) {
        // Coming back from a dialog or another window is not entering the box.
        if (!enteredOnce_ || selecting_ || reason == Qt::ActiveWindowFocusReason ||
            reason == Qt::PopupFocusReason)
            return;
        Memo1Enter();
    });
    connect(Memo1, &TMemo::KeyUp, this, &TForm1::Memo1KeyUp);
    // A find, a replace or a load moves the caret too: the panels follow it.
    connect(Memo1, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (panels_[0]) ShowCaret();
    });
    connect(Memo1, &TMemo::MouseDown, this, &TForm1::Memo1MouseDown);
    connect(Memo1, &TMemo::FilesDropped, this, &TForm1::WMDropFiles);
    connect(Memo1->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                if (!internalEdit_ && (removed || added)) searchStale_ = true;
            });

    FindDialog1 = new TFindDialog(this, false);
    ReplaceDialog1 = new TFindDialog(this, true);
    connect(FindDialog1, &TFindDialog::Find, this, &TForm1::FindDialog1Find);
    connect(ReplaceDialog1, &TFindDialog::Find, this, &TForm1::ReplaceDialog1Find);
    connect(ReplaceDialog1, &TFindDialog::Replace, this, [this](bool all) {
        ReplaceAll = all;
        ReplaceDialog1Replace();
    });

    BuildMenus();
    BuildStatusBar();
    FormCreate(arguments);
}

TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::SetPrintDialogHandler(PrintDialogHandler handler) {
    PrintHandler() = std::move(handler);
}

void TForm1::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    // The usual keys of an editor, shown in the menus.
    auto item = [this](QMenu* menu, const char* name, const QString& caption,
                       void (TForm1::*slot)(), const QKeySequence& keys = QKeySequence()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };

    QMenu* file = bar->addMenu("ファイル(&F)");
    file->setObjectName("F1");
    item(file, "N13", "新規作成(&N)", &TForm1::N13Click, QKeySequence(Qt::CTRL | Qt::Key_N));
    item(file, "O1", "開く(&O)", &TForm1::O1Click, QKeySequence(Qt::CTRL | Qt::Key_O));
    item(file, "N1", "上書き保存(&S)", &TForm1::N1Click, QKeySequence(Qt::CTRL | Qt::Key_S));
    item(file, "S1", "名前を付けて保存(&A)", &TForm1::S1Click,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    item(file, "P2", "印刷(&P)", &TForm1::P2Click, QKeySequence(Qt::CTRL | Qt::Key_P));
    item(file, "N2", "印刷の設定(&C)", &TForm1::N2Click);
    file->addSeparator()->setObjectName("N5");
    item(file, "X1", "終了(&X)", &TForm1::X1Click, QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The edit box takes these keys itself while it has the focus; the menu
    // names them and does the same from anywhere else.
    QMenu* edit = bar->addMenu("編集(&E)");
    edit->setObjectName("E1");
    item(edit, "U1", "元に戻す(&U)", &TForm1::U1Click, QKeySequence(Qt::CTRL | Qt::Key_Z));
    item(edit, "N4", "全て選択", &TForm1::N4Click, QKeySequence(Qt::CTRL | Qt::Key_A));
    item(edit, "H1", "切り取り(&T)", &TForm1::H1Click, QKeySequence(Qt::CTRL | Qt::Key_X));
    item(edit, "C1", "コピー(&C)", &TForm1::C1Click, QKeySequence(Qt::CTRL | Qt::Key_C));
    item(edit, "P1", "貼り付け(&P)", &TForm1::P1Click, QKeySequence(Qt::CTRL | Qt::Key_V));

    QAction* search = bar->addAction("検索(&S)");
    search->setObjectName("N3");
    search->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(search, &QAction::triggered, this, &TForm1::N3Click);
    QAction* replace = bar->addAction("置換(&R)");
    replace->setObjectName("N14");
    replace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(replace, &QAction::triggered, this, &TForm1::N14Click);

    QMenu* view = bar->addMenu("表示(&V)");
    view->setObjectName("V1");
    item(view, "N9", "バージョン(&V)", &TForm1::N9Click);
    item(view, "N8", "フォント(&F)", &TForm1::N8Click);
    item(view, "N10", "折り返さない(&N)", &TForm1::N10Click);
    item(view, "N11", "右端で折り返す(&R)", &TForm1::N11Click);
    item(view, "C2", "背景色(&C)", &TForm1::C2Click);

    auto action = [this](const char* name, const QString& caption, QStyle::StandardPixmap pic,
                         void (TForm1::*slot)()) {
        auto* a = new QAction(style()->standardIcon(pic), caption, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    Action1 = action("Action1", "次を検索(&N)", QStyle::SP_ArrowForward, &TForm1::Action1Execute);
    Action1->setShortcut(QKeySequence(Qt::Key_F3));
    Action2 =
        action("Action2", "置換し検索(&R)", QStyle::SP_BrowserReload, &TForm1::Action2Execute);
    Action3 =
        action("Action3", "上書き保存(&S)", QStyle::SP_DialogSaveButton, &TForm1::Action3Execute);
    Action4 = action("Action4", "ファイルを開く(&O)", QStyle::SP_DialogOpenButton,
                     &TForm1::Action4Execute);

    ActionMainMenuBar1 = addToolBar("ActionMainMenuBar1");
    ActionMainMenuBar1->setObjectName("ActionMainMenuBar1");
    ActionMainMenuBar1->setMovable(false);
    ActionMainMenuBar1->setFloatable(false);
    ActionMainMenuBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionMainMenuBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    for (QAction* a : {Action4, Action3, Action1, Action2}) {
        ActionMainMenuBar1->addAction(a);
        // The buttons must not take the focus from the edit box.
        if (QWidget* w = ActionMainMenuBar1->widgetForAction(a)) w->setFocusPolicy(Qt::NoFocus);
    }
}

void TForm1::BuildStatusBar() {
    StatusBar1 = statusBar();
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setStyleSheet("QStatusBar::item { border: none; }");
    struct Panel {
        int width;
        Qt::Alignment align;
        bool bevel;
    };
    const Panel panels[5] = {{47, Qt::AlignRight, true},
                             {15, Qt::AlignHCenter, false},
                             {36, Qt::AlignRight, true},
                             {15, Qt::AlignHCenter, false},
                             {1000, Qt::AlignLeft, true}};
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(StatusBar1);
        label->setObjectName(QString("StatusPanel%1").arg(i + 1));
        label->setAlignment(panels[i].align | Qt::AlignVCenter);
        if (panels[i].bevel) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i < 4) {
            // Line and column numbers of a long file (seven digits) stay whole.
            const QFontMetrics fm(label->font());
            const int digits =
                panels[i].bevel ? fm.horizontalAdvance(QStringLiteral("0000000")) + 8 : 0;
            label->setFixedWidth(std::max(panels[i].width, digits));
            StatusBar1->addWidget(label);
        } else {
            label->setMinimumWidth(1);
            StatusBar1->addWidget(label, 1);
        }
        panels_[i] = label;
    }
}

QString TForm1::PanelText(int index) const {
    return index >= 0 && index < 5 ? panels_[index]->text() : QString();
}

void TForm1::FormCreate(const QStringList& arguments) {
    setAcceptDrops(true);
    FilePath = PathFromArguments(arguments);
    if (!FilePath.isEmpty()) FilePath = QFileInfo(FilePath).absoluteFilePath();
    FileName = QFileInfo(FilePath).fileName();
    SetTitle();
}

void TForm1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (shownOnce_) return;
    shownOnce_ = true;
    Memo1->setFocus();
    // The file is loaded once the window is up, so its error box has a window.
    QTimer::singleShot(0, this, [this] {
        if (!enteredOnce_) Memo1Enter();
    });
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (loading_) {
        // The text is still going in: the question comes once it is whole.
        closeAfterLoading_ = true;
        e->ignore();
        return;
    }
    closeAfterLoading_ = false;
    if (FormClose()) {
        FindDialog1->CloseDialog();
        ReplaceDialog1->CloseDialog();
        e->accept();
    } else {
        e->ignore();
    }
}

bool TForm1::FormClose() {
    const SaveFirst s = AskSaveFirst("テキストが編集されています\n保存しますか");
    return s != SaveFirst::Abandon && s != SaveFirst::DialogCancelled;
}

void TForm1::keyPressEvent(QKeyEvent* e) {
    if (loading_) return;
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            focusNextPrevChild(false);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            focusNextPrevChild(true);
            return;
        default:
            QMainWindow::keyPressEvent(e);
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
    if (!DroppedFiles(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* e) {
    const QStringList files = DroppedFiles(e->mimeData());
    if (files.isEmpty()) return;
    e->acceptProposedAction();
    WMDropFiles(files);
}

void TForm1::SetTitle() {
    if (FilePath.isEmpty() && !UnreadPath.isEmpty())
        setWindowTitle(QFileInfo(UnreadPath).fileName() +
                       QStringLiteral("（読み込めませんでした）") + kTitleSuffix);
    else
        setWindowTitle(FileName + kTitleSuffix);
}

void TForm1::ShowFile(const QString& path) {
    UnreadPath.clear();
    FilePath = path;
    FileName = QFileInfo(path).fileName();
    SetTitle();
    panels_[4]->setText(FilePath);
}

void TForm1::SetEditText(const QString& text) {
    HasLoaded = false;
    LoadedBytes.clear();
    LoadedText.clear();
    if (text.count(QLatin1Char('\n')) < LinesPerStep)
        Memo1->setPlainText(text);
    else
        FillInSteps(text);
    Memo1->document()->setModified(false);
}

// setPlainText of a million lines holds the window black for seconds: the
// text goes in a step at a time, the loop turning between steps. Meanwhile
// the text cannot be edited, the menus wait, and a close waits for the end.
void TForm1::FillInSteps(const QString& text) {
    loading_ = true;
    const bool wasReadOnly = Memo1->isReadOnly();
    Memo1->setReadOnly(true);
    ActionMainMenuBar1->setEnabled(false);
    Memo1->setUndoRedoEnabled(false);
    Memo1->clear();
    // as a person counts them: a last line end starts no line
    const qsizetype lines =
        text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
    QTextCursor end(Memo1->document());
    qsizetype from = 0;
    qsizetype done = 0;
    while (from <= text.size()) {
        qsizetype to = from;
        int n = 0;
        while (n < LinesPerStep && to >= 0 && to < text.size()) {
            to = text.indexOf(QLatin1Char('\n'), to);
            if (to < 0) break;
            ++to;
            ++n;
        }
        if (to < 0 || n < LinesPerStep) to = text.size();
        end.movePosition(QTextCursor::End);
        end.insertText(text.mid(from, to - from));
        done = to >= text.size() ? lines : done + n;
        StatusBar1->showMessage(
            QStringLiteral("読み込み中… %1 / %2 行（%3%）")
                .arg(QLocale::system().toString(done), QLocale::system().toString(lines))
                .arg(done * 100 / lines));
        QCoreApplication::processEvents();
        if (to >= text.size()) break;
        from = to;
    }
    Memo1->setUndoRedoEnabled(true);
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->setReadOnly(wasReadOnly);
    ActionMainMenuBar1->setEnabled(true);
    StatusBar1->clearMessage();
    loading_ = false;
}

// Reading and decoding millions of lines takes a noticeable moment: it runs
// off the window's thread, the loop turning meanwhile, with the window as it
// is while a text goes in (read-only, menus waiting, a close waiting).
QString TForm1::ReadOffTheWindow(const QString& path, std::string* original,
                                 platform::TextEncoding* encoding) {
    loading_ = true;
    const bool wasReadOnly = Memo1->isReadOnly();
    Memo1->setReadOnly(true);
    ActionMainMenuBar1->setEnabled(false);
    StatusBar1->showMessage(QStringLiteral("読み込み中…"));
    auto job = std::async(std::launch::async, [path, original, encoding] {
        return LoadTextFile(path, original, encoding);
    });
    while (job.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Memo1->setReadOnly(wasReadOnly);
    ActionMainMenuBar1->setEnabled(true);
    StatusBar1->clearMessage();
    loading_ = false;
    return job.get();  // the file's error, if any, comes out here
}

bool TForm1::LoadInto(const QString& path) {
    if (loading_) return false;  // a drop or a key while a text goes in
    // The title names the file coming in, not the one it replaces.
    setWindowTitle(QFileInfo(path).fileName() + kTitleSuffix);
    try {
        std::string original;
        platform::TextEncoding encoding = platform::TextEncoding::Cp932;
        QString text = ReadOffTheWindow(path, &original, &encoding);
        bool converted = encoding != platform::TextEncoding::Cp932;
        if (converted && !AskToConvert(path, encoding)) {
            // Not taken as that: as Shift_JIS when it reads as that too, else not at all.
            std::string utf8;
            if (!platform::TryFromCp932(original, utf8)) {
                SetTitle();
                if (closeAfterLoading_) QTimer::singleShot(0, this, [this] { close(); });
                return false;
            }
            text = WithLineFeeds(utf8);
            converted = false;
        }
        SetEditText(text);
        // A close asked for while the file was read or went in is taken up now.
        if (closeAfterLoading_) QTimer::singleShot(0, this, [this] { close(); });
        if (converted) {
            // Not yet what the file holds: a save writes Shift_JIS, and a close asks first.
            Memo1->document()->setModified(true);
            return true;
        }
        LoadedBytes = std::move(original);
        LoadedText = text;
        HasLoaded = true;
        return true;
    } catch (const EFileError& e) {
        SetTitle();
        ShowError(QString::fromUtf8(e.what()));
        if (closeAfterLoading_) QTimer::singleShot(0, this, [this] { close(); });
        return false;
    }
}

bool TForm1::AskToConvert(const QString& path, platform::TextEncoding encoding) {
    const QString name = QString::fromUtf8(platform::EncodingName(encoding));
    return platform::ShowMessageBox(
               this,
               QStringLiteral(
                   "ファイル「%1」は %2 のテキストです（シフトJIS（CP932）ではありません）。\n"
                   "%2 として開きますか？\n\n"
                   "開いたあと「%3」を押すと、シフトJIS（CP932）、改行 CR LF "
                   "で保存し直します。")
                   .arg(path, name, QString::fromUtf8(platform::kEditorSaveButton)),
               kConfirmCaption, platform::MsgIcon::Question,
               platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
}

bool TForm1::WriteTo(const QString& path) {
    if (loading_) return false;  // never half a text
    const QString text = Memo1->toPlainText();
    try {
        std::string bytes;
        if (HasLoaded && text == LoadedText) {
            // Unedited: the file's own bytes, duplicate codes and line ends included.
            bytes = LoadedBytes;
        } else {
            bytes = EncodeTextFile(path, text);
            if (HasLoaded && HasBytesASaveChanges(LoadedBytes) &&
                platform::ShowMessageBox(
                    this,
                    "このファイルには、保存すると別のバイトに置き換わる文字コード（NEC・IBM "
                    "の重複コード）または CR だけの改行があります。\n"
                    "保存すると、それらは標準の文字コードと CR LF の改行になります。\n"
                    "保存しますか？",
                    kConfirmCaption, platform::MsgIcon::Warning,
                    platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
                return false;
        }
        int err = 0;
        if (!platform::WriteFileAtomic(QFile::encodeName(path).toStdString(), bytes,
                                       platform::FileMode::Shared, &err))
            throw EFileError(FileProblemText(path, err, platform::FileUse::Write));
        // What the file now holds is what an unedited save writes again.
        LoadedBytes = std::move(bytes);
        LoadedText = text;
        HasLoaded = true;
    } catch (const EFileError& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    Memo1->document()->setModified(false);
    return true;
}

QString TForm1::AskSaveFileName(const QString& preset) {
    const QString path =
        platform::GetSaveFileName(this, "名前を付けて保存", preset, kFilter, "txt");
    if (path.isEmpty()) return {};
    return QFileInfo(path).absoluteFilePath();
}

TForm1::SaveFirst TForm1::AskSaveFirst(const QString& prompt) {
    if (!Memo1->document()->isModified()) return SaveFirst::NotAsked;
    const platform::MsgResult r =
        platform::ShowMessageBox(this, prompt, kConfirmCaption, platform::MsgIcon::Question,
                                 platform::MsgButtons::YesNoCancel);
    if (r == platform::MsgResult::No) return SaveFirst::NotSaved;
    if (r != platform::MsgResult::Yes) return SaveFirst::Abandon;
    const QString path = AskSaveFileName(FilePath);
    if (path.isEmpty()) return SaveFirst::DialogCancelled;
    // A failed write keeps the text where it is: the operation does not go on.
    if (!WriteTo(path)) return SaveFirst::Abandon;
    ShowFile(path);
    return SaveFirst::Saved;
}

void TForm1::Message(const QString& text) {
    platform::ShowMessageBox(this, text, kCaption, platform::MsgIcon::None,
                             platform::MsgButtons::Ok);
}

bool TForm1::Confirm(const QString& text) {
    return platform::ShowMessageBox(this, text, kConfirmCaption, platform::MsgIcon::Question,
                                    platform::MsgButtons::OkCancel) != platform::MsgResult::Cancel;
}

void TForm1::ShowError(const QString& text) {
    platform::ShowMessageBox(this, text, kCaption, platform::MsgIcon::Error,
                             platform::MsgButtons::Ok);
}

void TForm1::Memo1Enter() {
    Offset = 0;
    if (!enteredOnce_) {
        // Only the first entry loads the file: later ones would throw away edits.
        enteredOnce_ = true;
        if (!FilePath.isEmpty()) {
            if (!QFileInfo::exists(FilePath)) {
                // A name for a new text: typed and saved, it becomes that file.
                platform::FileProblem p = platform::DescribeFileProblem(
                    QFile::encodeName(FilePath).toStdString(), ENOENT, platform::FileUse::Read,
                    platform::FileOwner::Data, kCaption);
                p.Remedy = Utf8(QStringLiteral("文章を書いて「%1」を押すと、この名前で保存します。")
                                    .arg(QString::fromUtf8(platform::kEditorSaveButton)));
                ShowError(QString::fromStdString(p.Text()));
            } else if (!LoadInto(FilePath)) {
                // An existing file that could not be read must not be overwritten by
                // whatever is typed next; the title still names it, and a save asks.
                const QString unread = FilePath;
                ShowFile(QString());
                UnreadPath = unread;
                SetTitle();
                return;
            }
        }
    }
    ShowFile(FilePath);
}

void TForm1::ShowCaret() {
    const QTextCursor c = Memo1->textCursor();
    const QTextBlock block = c.block();
    const int line = block.blockNumber() + 1;
    // Columns count bytes, as the search does.
    const int column = CByteText(block.text().left(c.positionInBlock())).Size() + 1;
    panels_[0]->setText(QString::number(line));
    panels_[1]->setText("行");
    panels_[2]->setText(QString::number(column));
    panels_[3]->setText("桁");
}

void TForm1::Memo1KeyUp() { ShowCaret(); }
void TForm1::Memo1MouseDown() { ShowCaret(); }

void TForm1::WMDropFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    const SaveFirst s = AskSaveFirst("テキストが編集されています\n以前のファイルを保存しますか");
    if (s == SaveFirst::Abandon || s == SaveFirst::DialogCancelled) return;
    for (const QString& p : paths) {
        const QString full = QFileInfo(p).absoluteFilePath();
        if (!LoadInto(full)) return;
        ShowFile(full);
    }
}

// ---- File menu ----

void TForm1::N13Click() {
    const SaveFirst s = AskSaveFirst("テキストが編集されています\n保存してから新規作成しますか？");
    if (s == SaveFirst::Abandon || s == SaveFirst::DialogCancelled) return;
    SetEditText(QString());
    ShowFile(QString());
}

void TForm1::O1Click() {
    switch (AskSaveFirst("テキストが編集されています\nまず保存しますか？")) {
        case SaveFirst::Abandon:
            return;
        case SaveFirst::Saved:
            Message("保存しました。\n次にファイルを開きます。");
            break;
        case SaveFirst::DialogCancelled:
            Message("保存を中止し、次のファイルを開きます。");
            break;
        case SaveFirst::NotSaved:
            Message("保存せず次のファイルを開きます。");
            break;
        case SaveFirst::NotAsked:
            break;
    }
    const QString dir = FilePath.isEmpty() ? QString() : QFileInfo(FilePath).absolutePath();
    const QString path = platform::GetOpenFileName(this, "開く", dir, kFilter);
    if (path.isEmpty()) return;
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!LoadInto(full)) return;
    ShowFile(full);
}

void TForm1::Action4Execute() { O1Click(); }

void TForm1::N1Click() {
    if (Memo1->document()->isEmpty()) {
        Message("文章が存在しません。");
        return;
    }
    if (FilePath.isEmpty() && !UnreadPath.isEmpty()) {
        // The file that could not be read is not overwritten without the person
        // choosing it again.
        SaveAs(UnreadPath);
        return;
    }
    if (FilePath.isEmpty()) {
        Message("ファイル名が存在しません。");
        return;
    }
    if (!WriteTo(FilePath)) return;
    Message("上書き保存しました。");
}

void TForm1::Action3Execute() { N1Click(); }

void TForm1::S1Click() { SaveAs(FilePath); }

void TForm1::SaveAs(const QString& preset) {
    const QString path = AskSaveFileName(preset);
    if (path.isEmpty()) {
        Message("テキストの保存はキャンセルされました。");
        return;
    }
    if (!WriteTo(path)) return;
    ShowFile(path);
}

void TForm1::P2Click() {
    if (Memo1->document()->isEmpty()) return;
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& printer = *printer_;
    bool ok = false;
    if (PrintHandler()) {
        ok = PrintHandler()(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        ok = dialog.exec() == QDialog::Accepted;
    }
    if (!ok) return;
    printer.setDocName(FileName.isEmpty() ? QString(kCaption) : FileName);

    const QString target = printer.outputFileName();
    const bool toFile = platform::PrintsToFile(printer);
    // A PDF under its name only once whole; a job sent to a printer is followed, and one that
    // does not print is told, naming the printer.
    const platform::PrintOutcome out = platform::PrintOut(
        printer,
        [&](QPainter& painter, QString&) {
            printL_ = printer.width() / 20;
            printT_ = printer.height() / 20;
            printU_ = printer.height() - 2 * printT_;
            printY_ = 0;
            painter_ = &painter;
            printing_ = &printer;
            for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next())
                PrintLine(b.text());
            painter_ = nullptr;
            printing_ = nullptr;
            return true;
        },
        [self = QPointer<TForm1>(this)](const QString& trouble) {
            const QString text = platform::PrintTroubleMessage(trouble);
            if (self)
                self->ShowError(text);
            else
                platform::ShowMessageBox(nullptr, text, kCaption, platform::MsgIcon::Error,
                                         platform::MsgButtons::Ok);
        });
    following_ = out.Following;
    if (out.Out) return;
    if (toFile && out.Failure.isEmpty())
        ShowError(QStringLiteral("PDF ファイル「%1」を保存できませんでした。\n理由: %2")
                      .arg(QDir::toNativeSeparators(target),
                           QString::fromStdString(platform::FileErrorReason(out.FileError))));
    else if (!out.Failure.isEmpty())
        ShowError(out.Failure);
}

void TForm1::PrintLine(const QString& line) {
    if (!painter_ || !printing_) return;
    const QFontMetrics fm = painter_->fontMetrics();
    const int h = fm.height();
    // A page always takes at least one line, so a tall font cannot make blank pages.
    if (printY_ > 0 && printY_ + h + 10 > printU_) {
        printing_->newPage();
        printY_ = 0;
    }
    painter_->drawText(QPoint(printL_, printT_ + printY_ + fm.ascent()), line);
    printY_ += h + 10;
}

void TForm1::N2Click() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageSetupDialog dialog(printer_.get(), this);
    dialog.exec();
}

void TForm1::X1Click() { close(); }

// ---- Edit menu ----

void TForm1::U1Click() { Memo1->undo(); }
void TForm1::N4Click() { Memo1->selectAll(); }
void TForm1::H1Click() { Memo1->cut(); }
void TForm1::C1Click() { Memo1->copy(); }
void TForm1::P1Click() { Memo1->paste(); }

// ---- View menu ----

void TForm1::N9Click() {
    if (AboutBox) {
        AboutBox->exec();
    } else {
        TAboutBox box(this);
        box.exec();
    }
}

void TForm1::N8Click() {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, Memo1->font(), this);
    if (ok) Memo1->setFont(font);
}

void TForm1::N10Click() {
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TForm1::N11Click() {
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TForm1::C2Click() {
    const QColor c = QColorDialog::getColor(Memo1->palette().color(QPalette::Base), this);
    if (!c.isValid()) return;
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, c);
    Memo1->setPalette(pal);
}

// ---------------------------------------------------------------------------
// Search and replace. Offset always marks the end of the current hit in the
// edit box's bytes (0 = no search under way), and WorkText's rest is exactly
// what follows it, so the find, replace and action-bar operations can be mixed
// in any order.

void TForm1::TakeWorkText() {
    WorkText.Load(CByteText(Memo1->toPlainText()).Bytes());
    searchStale_ = false;
}

void TForm1::SyncSearchWithEdits() {
    // Typing, undo or a newly loaded file behind the search's back: its
    // positions no longer hold, so it starts over.
    if (!searchStale_) return;
    Offset = 0;
    Replaced = false;
    TakeWorkText();
}

bool TForm1::ReadDialog(TFindDialog* dialog) {
    std::string pattern;
    if (!platform::TryToCp932(Utf8(dialog->FindText()), pattern)) {
        ShowError(QString("検索する文字列の「%1」は Shift_JIS (CP932) で表せない文字です。")
                      .arg(FirstUnencodable(dialog->FindText())));
        return false;
    }
    std::string repl;
    if (dialog == ReplaceDialog1 && !platform::TryToCp932(Utf8(dialog->ReplaceText()), repl)) {
        ShowError(QString("置換後の文字列の「%1」は Shift_JIS (CP932) で表せない文字です。")
                      .arg(FirstUnencodable(dialog->ReplaceText())));
        return false;
    }
    MatchCase = dialog->MatchCase();
    Pattern = MatchCase ? pattern : FoldCase(pattern);
    if (dialog == ReplaceDialog1) ReplaceText = dialog->ReplaceText();
    return true;
}

bool TForm1::Step() {
    PatLen = static_cast<int32_t>(Pattern.size());
    if (!WorkText.SearchStep(Pattern, MatchCase, Offset)) return false;
    hitLen_ = PatLen;
    SelectBytes(Offset - PatLen, PatLen);
    return true;
}

void TForm1::SelectBytes(int32_t start, int32_t length) {
    const CByteText bt(Memo1->toPlainText());
    QTextCursor c = Memo1->textCursor();
    c.setPosition(bt.QtPos(start));
    c.setPosition(bt.QtPos(start + length), QTextCursor::KeepAnchor);
    selecting_ = true;
    Memo1->setTextCursor(c);
    Memo1->setFocus();
    selecting_ = false;
}

void TForm1::ReplaceBytes(int32_t start, int32_t length, const QString& with) {
    const CByteText bt(Memo1->toPlainText());
    QTextCursor c = Memo1->textCursor();
    c.setPosition(bt.QtPos(start));
    c.setPosition(bt.QtPos(start + length), QTextCursor::KeepAnchor);
    internalEdit_ = true;
    c.insertText(with);
    internalEdit_ = false;
    Memo1->setTextCursor(c);
}

void TForm1::NotFound() {
    Offset = 0;
    TakeWorkText();
    Message("検索が終了しました");
}

void TForm1::N3Click() {
    Offset = 0;
    TakeWorkText();
    FindDialog1->Execute();
}

void TForm1::N14Click() {
    Offset = 0;
    TakeWorkText();
    Replaced = false;
    ReplaceDialog1->Execute();
}

void TForm1::FindDialog1Find() {
    SyncSearchWithEdits();
    ReplaceMode = false;
    if (Offset == 0) TakeWorkText();
    if (!ReadDialog(FindDialog1)) return;
    if (Step()) {
        Replaced = false;
    } else {
        NotFound();
    }
    FindDialog1->CloseDialog();
}

void TForm1::ReplaceDialog1Find() {
    SyncSearchWithEdits();
    ReplaceMode = true;
    if (!ReadDialog(ReplaceDialog1)) return;
    if (Step()) {
        Replaced = false;
    } else {
        NotFound();
    }
    ReplaceDialog1->CloseDialog();
}

void TForm1::ReplaceDialog1Replace() {
    SyncSearchWithEdits();
    ReplaceMode = true;
    if (!ReadDialog(ReplaceDialog1)) return;
    const int32_t replLen = static_cast<int32_t>(CByteText(ReplaceText).Size());

    if (ReplaceAll) {
        const bool go = Confirm("正しい動作は保証しません。\n全置換しますか?");
        Offset = 0;
        TakeWorkText();
        if (!go) return;
        PatLen = static_cast<int32_t>(Pattern.size());
        ReplLen = replLen;
        const QString text = Memo1->toPlainText();
        const CByteText bt(text);
        std::vector<int32_t> starts;
        int32_t cut = 0;
        while (WorkText.SearchStep(Pattern, MatchCase, cut)) starts.push_back(cut - PatLen);
        if (!starts.empty()) {
            // From the last hit backwards, so earlier positions stay valid; one undo step.
            QTextCursor c(Memo1->document());
            internalEdit_ = true;
            c.beginEditBlock();
            for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
                c.setPosition(bt.QtPos(*it));
                c.setPosition(bt.QtPos(*it + PatLen), QTextCursor::KeepAnchor);
                c.insertText(ReplaceText);
            }
            c.endEditBlock();
            internalEdit_ = false;
            // Caret after the last replacement, shifted by the replacements before it.
            int qtEnd = bt.QtPos(starts.back()) + static_cast<int>(ReplaceText.size());
            for (size_t i = 0; i + 1 < starts.size(); ++i)
                qtEnd += static_cast<int>(ReplaceText.size()) -
                         (bt.QtPos(starts[i] + PatLen) - bt.QtPos(starts[i]));
            QTextCursor end(Memo1->document());
            end.setPosition(qtEnd);
            Memo1->setTextCursor(end);
        }
        Message("置換が全て終了しました");
        // Nothing is left to find; a later replace must not touch text that is not a hit.
        Offset = 0;
        TakeWorkText();
        return;
    }

    if (Offset == 0) {
        Message("１つ目はダイアローグ中で検索してください。");
        Replaced = false;
        TakeWorkText();
        ReplaceDialog1->Execute();
        return;
    }
    // Replace the hit as it was found, even if the search text was changed since.
    ReplLen = replLen;
    const int32_t start = Offset - hitLen_;
    ReplaceBytes(start, hitLen_, ReplaceText);
    Offset = start + ReplLen;
    Replaced = true;
    Message("置換しました");
    if (Step()) {
        ReplaceDialog1->CloseDialog();
    } else {
        NotFound();
        ReplaceDialog1->Execute();
    }
}

void TForm1::Action1Execute() {
    SyncSearchWithEdits();
    if (Offset == 0) {
        Message("上段の「検索」で検索条件を設定してください。");
        return;
    }
    if (Step()) {
        Replaced = false;
    } else {
        NotFound();
    }
}

void TForm1::Action2Execute() {
    SyncSearchWithEdits();
    if (Offset == 0) {
        Replaced = false;
        TakeWorkText();
        Message("上段の「置換」で検索・置換条件を設定し\nダイアローグ中でまず検索してください。");
        return;
    }
    if (!ReplaceMode) {
        Message("上段の「置換」で検索・置換条件を設定してください。");
        return;
    }
    PatLen = hitLen_;
    ReplLen = static_cast<int32_t>(CByteText(ReplaceText).Size());
    const int32_t start = Offset - PatLen;
    const CByteText bt(Memo1->toPlainText());
    const QString hit =
        Memo1->toPlainText().mid(bt.QtPos(start), bt.QtPos(start + PatLen) - bt.QtPos(start));
    ReplaceBytes(start, PatLen, ReplaceText);
    Replaced = true;
    if (Confirm("置換しました。このままでよろしいか？\nそれとも置換をキャンセルしますか？")) {
        Offset = start + ReplLen;
    } else {
        ReplaceBytes(start, ReplLen, hit);  // Offset again marks the end of the restored hit
    }
    if (!Step()) NotFound();
}

}  // namespace tokedit
