/*
 * Runs the host window: a picture frame, a title bar, one function button, and a client panel in
 * which one screen at a time is docked. The first show maximises the window and queues StartUp,
 * which loads the data, reports what was wrong with it and opens the main menu. From then on a
 * screen's posted command reaches Command, which turns it into a kind by way of the row now
 * showing, and ShowScreen swaps the screens. CurrentScreen and CurrentRow must change together,
 * since titles, going back and menu tags are read through the row.
 */
#include "standalone/_formmain.h"

#include <QFileInfo>
#include <QResizeEvent>
#include <QTimer>
#include <cmath>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/Pictures.h"
#include "client/components/Questionhold.h"
#include "platform/Application.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "standalone/Registerscreens.h"
#include "standalone/Screentable.h"

namespace holm {

namespace {

client::TPanel* MakePanel(QWidget* parent, const QString& name, uint32_t color) {
    auto* p = new client::TPanel(parent, name);
    p->SetColor(color);
    return p;
}

// Rounds halves away from zero: 25 at 1.5 is 37.5 and gives 38.
int Scaled(int v, double s) { return static_cast<int>(std::lround(v * s)); }

}  // namespace

TFormMain::TFormMain(QWidget* owner, const std::string& baseDirectory)
    : TFormBase(owner), DBMain(baseDirectory) {
    // The factories have to be in place before StartUp opens the first screen. Registering again
    // would merely replace the same entries.
    RegisterHolmScreens();
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("ソルネ"));
    // No minimise button, and no minimising: nobody at home could bring it back.
    platform::KeepShown(this);
    // A box over a run holds its clocks, whatever screen has been made so far.
    client::HoldWindowsUnderBoxes();
    SetBackground(0x000000);

    PanelTop = MakePanel(this, QStringLiteral("PanelTop"), 0x000000);
    PanelLeft = MakePanel(this, QStringLiteral("PanelLeft"), 0x000000);
    PanelRight = MakePanel(this, QStringLiteral("PanelRight"), 0x000000);
    PanelBottom = MakePanel(this, QStringLiteral("PanelBottom"), 0x000000);
    // The order is shared with LayoutFrame, which places the pictures by index; a change here
    // needs the same change there.
    const struct {
        QWidget* parent;
        client::FramePiece piece;
    } waku[8] = {{PanelTop, client::FramePiece::CornerTopLeft},
                 {PanelTop, client::FramePiece::EdgeTop},
                 {PanelTop, client::FramePiece::CornerTopRight},
                 {PanelLeft, client::FramePiece::EdgeLeft},
                 {PanelRight, client::FramePiece::EdgeRight},
                 {PanelBottom, client::FramePiece::CornerBottomLeft},
                 {PanelBottom, client::FramePiece::EdgeBottom},
                 {PanelBottom, client::FramePiece::CornerBottomRight}};
    for (int i = 0; i < 8; ++i) {
        ImageWaku[i] = new client::TImage(waku[i].parent, QStringLiteral("ImageWaku%1").arg(i + 1));
        ImageWaku[i]->SetPicture(client::FramePicture(waku[i].piece));
        ImageWaku[i]->SetStretch(true);
    }
    Panel1 = MakePanel(PanelTop, QStringLiteral("Panel1"), 0x000000);
    Panel1->SetTransparent(true);
    Panel1->SetCaption(QStringLiteral("Ver.1.4.0"));
    Panel1->SetFontColor(0x000080);

    LabelButtonFunc = new client::TLabelButton(PanelBottom, QStringLiteral("LabelButtonFunc"));
    LabelButtonFunc->SetCaption(QStringLiteral("終了"));
    LabelButtonFunc->SetColor(47974);
    LabelButtonFunc->SetFontColor(0xFFFFFF);
    LabelButtonFunc->SetShadow(2);
    // The button's Tag is the command that LabelButtonFuncClick acts on; ShowScreen and
    // SetFunctionButton rewrite it.
    LabelButtonFunc->Tag = HC_EXIT;
    connect(LabelButtonFunc, &client::TLabelButton::clicked, this,
            [this] { LabelButtonFuncClick(); });

    PanelMain = MakePanel(this, QStringLiteral("PanelMain"), 12288);
    PanelMainTitle = MakePanel(PanelMain, QStringLiteral("PanelMainTitle"), 8224125);
    PanelMainTitle->SetFontColor(0xFFFFFF);
    PanelMainTitle->SetBevel(client::TPanel::bvRaised, 2);
    PanelMainTitle->SetCaption(QStringLiteral("メインメニュー"));
    PanelMainClient = MakePanel(PanelMain, QStringLiteral("PanelMainClient"), 12288);

    // Laid out for the reference size; a window of another size scales from it.
    ScaleEnabled = false;
    resize(800, 600);
    ScaleEnabled = true;
    LastWidth = ReferenceWidth;
    LastHeight = ReferenceHeight;
    // Called by hand because Qt holds back the resize event of a window that is not shown yet.
    LayoutFrame();
    FormCreate();
}

TFormMain::~TFormMain() {
    // The screen holds a pointer to DBMain. As a member, DBMain is destroyed before QWidget gets
    // to delete its children, so the screen has to go first.
    delete CurrentScreen;
    CurrentScreen = nullptr;
}

void TFormMain::LayoutFrame() {
    const int W = width();
    const int H = height();
    const double s =
        std::min(static_cast<double>(W) / ReferenceWidth, static_cast<double>(H) / ReferenceHeight);
    // The smaller ratio sets every thickness, so the frame stays evenly thick in a window of other
    // proportions: at s = 0.8 the border is 40 and the title bar 32. The lower limit of 1 keeps a
    // tiny window from getting empty borders or a font of size 0.
    const int b = std::max(1, Scaled(50, s));
    PanelTop->setGeometry(0, 0, W, b);
    PanelBottom->setGeometry(0, H - b, W, b);
    PanelLeft->setGeometry(0, b, b, H - 2 * b);
    PanelRight->setGeometry(W - b, b, b, H - 2 * b);
    // Each picture is placed relative to its own panel. The side panels already start below the
    // top border, so their pictures begin at 0.
    ImageWaku[0]->setGeometry(0, 0, b, b);
    ImageWaku[1]->setGeometry(b, 0, W - 2 * b, b);
    ImageWaku[2]->setGeometry(W - b, 0, b, b);
    ImageWaku[3]->setGeometry(0, 0, b, H - 2 * b);
    ImageWaku[4]->setGeometry(0, 0, b, H - 2 * b);
    ImageWaku[5]->setGeometry(0, 0, b, b);
    ImageWaku[6]->setGeometry(b, 0, W - 2 * b, b);
    ImageWaku[7]->setGeometry(W - b, 0, b, b);
    Panel1->setFont(
        platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -std::max(1, Scaled(16, s))));
    // The version ends where the corner picture begins, so it never covers it.
    Panel1->setGeometry(W - b - Scaled(77, s), Scaled(12, s), Scaled(73, s), Scaled(25, s));
    // The function button keeps its gap to the right-hand corner.
    LabelButtonFunc->setFont(
        platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -std::max(1, Scaled(26, s))));
    // At s = 1 the button runs from W - 175 to W - 47 and so overlaps the corner picture by 3
    // pixels; lower() at the end keeps the picture behind it.
    LabelButtonFunc->setGeometry(W - Scaled(175, s), Scaled(5, s), Scaled(128, s), Scaled(40, s));
    PanelMain->setGeometry(b, b, W - 2 * b, H - 2 * b);
    const int t = std::max(1, Scaled(40, s));
    PanelMainTitle->setFont(
        platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -std::max(1, Scaled(28, s))));
    PanelMainTitle->setGeometry(0, 0, PanelMain->width(), t);
    PanelMainClient->setGeometry(0, t, PanelMain->width(), PanelMain->height() - t);
    for (int i = 0; i < 8; ++i) ImageWaku[i]->lower();
}

void TFormMain::resizeEvent(QResizeEvent* e) {
    // Goes past TFormBase::resizeEvent on purpose: FormResize would scale the frame's controls a
    // second time, on top of LayoutFrame.
    QWidget::resizeEvent(e);
    FormResizeHost();
}

void TFormMain::FormResizeHost() {
    // The docked screen must not rescale while the panels around it are moving; it is switched on
    // again just before FitScreen gives it its final size.
    if (CurrentScreen) CurrentScreen->ScaleEnabled = false;
    LayoutFrame();
    LastWidth = width();
    LastHeight = height();
    // Until StartUp has opened the menu there is no screen to fit.
    if (!CurrentScreen) return;
    CurrentScreen->ScaleEnabled = true;
    // Menus as the training pages: the design's proportions, centred.
    FitScreen(CurrentScreen, PanelMainClient);
}

void TFormMain::FormShow() {
    // Later shows neither maximise the window again nor queue a second load.
    if (started_) return;
    started_ = true;
    // Maximised before anything else is shown, as the client's main window.
    setWindowState(windowState() | Qt::WindowMaximized);
    // The show event comes before the window is on the screen: a box asked
    // for now would stand alone over other programs. Loading waits for the
    // next turn of the loop, when the window is up to own the boxes.
    QMetaObject::invokeMethod(
        this, [this] { StartUp(); }, Qt::QueuedConnection);
}

void TFormMain::StartUp() {
    if (loaded_) return;
    loaded_ = true;
    const int r = DBMain.OpenAll();
    if (r != 0) {
        // Set before the box, so the entry can return exit code 1 however the window then gets
        // closed.
        startFailed_ = true;
        platform::ShowMessageBox(this, QString::fromStdString(DBMain.StartFailureText()),
                                 QStringLiteral("致命的エラー"), platform::MsgIcon::Error);
        // The program ends with the window (exit code 1, the entry sees StartFailed).
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    // Each report waits for its answer, so the main menu opens only after the last box is gone.
    ReportContentNotCp932();
    ReportDataMoved();
    if (DBMain.User.State == CDBUser::FileState::Damaged) RepairUserFile();
    CurrentScreen = nullptr;
    ShowScreen(SK_MENU_MAIN);
}

// The profile screen is not offered, so nothing else would ever write a sound
// file: the start that finds the damage keeps the damaged file aside and
// writes what could be read (defaults for the rest), and says so once.
void TFormMain::RepairUserFile() {
    CDBUser& user = DBMain.User;
    const QString file = QString::fromStdString(FullPath(user.UserFilePath));
    // Copied before SaveUser, so the box names the damage found while loading, whatever the save
    // does to the user object.
    const QString problem = QString::fromStdString(user.Problem);
    const int r = user.SaveUser();
    QString text;
    // The damage is explained as a read problem: a file that was cut short gets kProfileCut, other
    // damage kProfileRepaired.
    if (r == 0) {
        const FileProblem p = DescribeFileProblem(
            user.UserFilePath, user.Cut ? kProfileCut : kProfileRepaired, FileUse::Read);
        text = QStringLiteral(
                   "利用者ファイル「%1」が壊れていました（%2）。\n"
                   "読み取れた内容で新しいファイルを作りました。読み取れなかった設定は"
                   "初期値になっています。\n元のファイルは「%3」として残してあります。\n\n"
                   "理由：%4\n対処：%5")
                   .arg(file, problem, QString::fromStdString(FullPath(user.DamagedCopyPath)),
                        QString::fromStdString(p.Reason), QString::fromStdString(p.Remedy));
    } else {
        // The save failed, so the box gives the path and use recorded for the failing step, or the
        // user file itself when no path was recorded. The program goes on with what could be read.
        text = QStringLiteral(
                   "利用者ファイル「%1」が壊れています（%2）。\n"
                   "読み取れた内容で続けますが、新しいファイルを書き込めませんでした。\n\n%3")
                   .arg(file, problem,
                        QString::fromStdString(DescribeFileProblem(user.FailedPath.empty()
                                                                       ? user.UserFilePath
                                                                       : user.FailedPath,
                                                                   r, user.FailedUse)
                                                   .Text()));
    }
    platform::ShowMessageBox(this, text, QStringLiteral("ソルネ"), platform::MsgIcon::Warning);
}

void TFormMain::ReportContentNotCp932() {
    // Past this line at least one list has an entry, which makes the front() further down valid.
    if (DBMain.NotCp932Files.empty() && DBMain.NotCp932Indexes.empty()) return;
    QString text;
    auto list = [&text](const QString& head, const std::vector<std::string>& files) {
        if (files.empty()) return;
        // The blank line goes between the two groups only, so a single group does not begin with
        // one.
        if (!text.isEmpty()) text += QStringLiteral("\n\n");
        text += head;
        for (const std::string& f : files)
            text += QStringLiteral("\n「%1」").arg(QString::fromStdString(f));
    };
    list(QStringLiteral(
             "次の内容ファイルはシフトJISの文字として読めないため、組み込みのデータを使います。\n"),
         DBMain.NotCp932Files);
    list(QStringLiteral("次の文章の一覧はシフトJISの文字として読めないため、文章を選べません。\n"),
         DBMain.NotCp932Indexes);
    // One reason for all of them, and one thing to do.
    const std::string first = DBMain.NotCp932Files.empty() ? DBMain.NotCp932Indexes.front()
                                                           : DBMain.NotCp932Files.front();
    const FileProblem p =
        DescribeFileProblem(first, kNotCp932Text, FileUse::Read, FileOwner::Program);
    text += QStringLiteral("\n\n理由：%1\n対処：%2")
                .arg(QString::fromStdString(p.Reason), QString::fromStdString(p.Remedy));
    platform::ShowMessageBox(this, text, QStringLiteral("ソルネ"), platform::MsgIcon::Warning);
}

void TFormMain::ReportDataMoved() {
    // The entry sets DataMovedFrom after building the form and before showing it; empty means the
    // data folder did not change.
    if (DataMovedFrom.empty()) return;
    const QString from = QString::fromStdString(DataMovedFrom);
    QString text = QStringLiteral("「%1」に書き込めないため、成績はこれから「%2」に記録します。")
                       .arg(from, QString::fromStdString(DBMain.User.UserDirectory));
    // The old folder may not exist at all, and then there are no earlier results to point to.
    if (QFileInfo(from).isDir())
        text += QStringLiteral("\nこれまでの成績は「%1」に残っています。").arg(from);
    platform::ShowMessageBox(this, text, QStringLiteral("ソルネ"), platform::MsgIcon::Information);
}

int TFormMain::FindScreen(int kind) { return FindScreenRow(kind); }

TFormBase* TFormMain::CreateScreen(int kind) {
    // A training this build does not carry opens nothing.
    return CreateRegisteredScreen(kind, this);
}

void TFormMain::ShowScreen(int kind) {
    // Everything that can refuse a kind comes before the present screen is touched, so an unknown
    // or unregistered kind leaves the user where they are.
    if (kind < 0 || kind >= SK_COUNT) return;
    const int row = FindScreen(kind);
    if (row < 0) return;
    TFormBase* screen = CreateScreen(kind);
    if (!screen) return;
    // These four kinds each leave their own value in LastMode; opening another kind leaves it as
    // it was.
    if (kind == SK_ONDOKU_REIBUN) LastMode = 1;
    if (kind == SK_DOKUSYO) LastMode = 2;
    if (kind == SK_MOJI_LOW) LastMode = 11;
    if (kind == SK_MOJI_HIGH) LastMode = 12;
    // Store and HostWindow have to be set before show(), because the screen's FormShow may already
    // load data or post a command.
    screen->AttachStore(&DBMain);
    screen->HostWindow = this;
    CurrentRow = row;
    TFormBase* previous = CurrentScreen;
    // The old screen closes before the caption and button are set, so a title or button its
    // FormClose asks for is overwritten by the new screen's.
    if (previous) previous->CloseScreen();
    PanelMainTitle->SetCaption(QString::fromUtf8(ScreenTable[row].Title));
    // The new screen's function button before it shows: a box of its first
    // show (a results file cut short) stands over its own frame, never over
    // the previous screen's 終了.
    const int16_t command = ScreenTable[row].FunctionCommand;
    LabelButtonFunc->Tag = command;
    // Command 0 hides the button, as for the results screen, until the screen asks for one through
    // SetFunctionButton.
    LabelButtonFunc->setVisible(command != 0);
    if (command == HC_BACK) LabelButtonFunc->SetCaption(QStringLiteral("戻る"));
    if (command == HC_EXIT) LabelButtonFunc->SetCaption(QStringLiteral("終了"));
    // From here the panel is the Qt parent, while the screen's stored owner is still this window,
    // so its titles and button requests keep arriving here. Qt also hides a widget on setParent,
    // hence the show() below.
    screen->setParent(PanelMainClient);
    FitScreen(screen, PanelMainClient);
    // Set before show(): if the window is resized while a box of the first show is up,
    // FormResizeHost already fits the new screen.
    CurrentScreen = screen;
    screen->show();
    // The old screen's destructor, where a training screen stores its choices, runs only now,
    // after the new screen has been made and shown. On the first call previous is null and the
    // delete does nothing.
    delete previous;
}

void TFormMain::FitScreen(QWidget* screen, QWidget* panel) {
    // The proportions of its design: a size cut to whole pixels once is
    // never the start of the next fit, so fits never drift.
    const auto* form = qobject_cast<TFormBase*>(screen);
    const int w = form ? form->DesignWidth() : screen->width();
    const int h = form ? form->DesignHeight() : screen->height();
    const int W = panel->width();
    const int H = panel->height();
    if (w <= 0 || h <= 0) return;
    const double a = static_cast<double>(W) / w;
    const double b = static_cast<double>(H) / h;
    int width, height;
    // The tighter side decides. A 924 x 628 screen in a panel of 1100 x 800 has a = 1.19 and b =
    // 1.27, so it takes the full width and a height of 747, with 26 pixels left above it.
    if (a > b) {
        width = static_cast<int>(w * b);
        height = H;
    } else {
        width = W;
        height = static_cast<int>(h * a);
    }
    // This resize is what makes the screen scale its controls, through its own FormResize.
    screen->setGeometry((W - width) / 2, (H - height) / 2, width, height);
}

void TFormMain::Command(int command) {
    if (command == HC_BACK) {
        // Parent is a kind, which ShowScreen looks up again: every training row has 1 and so
        // returns to the training menu.
        if (CurrentRow >= 0) ShowScreen(ScreenTable[CurrentRow].Parent);
        return;
    }
    if (command == HC_EXIT) {
        close();
        return;
    }
    if (CurrentRow < 0) return;
    int kind = -1;
    // The same tag means different things in the two menus: tag 1 opens kind 1 from the main menu
    // and kind 4 from the training menu. On other screens kind stays -1, so a tag that arrives
    // after the menu has gone is ignored.
    switch (ScreenTable[CurrentRow].Kind) {
        case SK_MENU_MAIN:
            kind = MainMenuTagToKind(command);
            break;
        case SK_MENU_PLAY:
            kind = TrainingMenuTagToKind(command);
            break;
        default:
            break;
    }
    if (kind >= 0) ShowScreen(kind);
}

void TFormMain::ShowTitle(const QString& suffix) {
    if (CurrentRow < 0) return;
    // Built from the table's title each time, so a new suffix replaces the last one instead of
    // adding to it.
    PanelMainTitle->SetCaption(QString::fromUtf8(ScreenTable[CurrentRow].Title) + suffix);
}

void TFormMain::SetFunctionButton(int index, int16_t command, const QString& caption) {
    // The frame has a single function button, index 0; requests for others are dropped.
    if (index != 0) return;
    LabelButtonFunc->setVisible(command != 0);
    LabelButtonFunc->SetCaption(caption);
    LabelButtonFunc->Tag = command;
}

void TFormMain::LabelButtonFuncClick() {
    // The button belongs to the host and not to the screen, so the screen can be replaced directly
    // from its click. The two list commands open a fresh screen of their kind and are handled only
    // here; Command would ignore them.
    switch (LabelButtonFunc->Tag) {
        case HC_DOKUSYO_LIST:
            ShowScreen(SK_DOKUSYO);
            break;
        case HC_REIBUN_LIST:
            ShowScreen(SK_ONDOKU_REIBUN);
            break;
        case HC_BACK:
            Command(HC_BACK);
            break;
        case HC_EXIT:
            close();
            break;
        default:
            break;
    }
}

}  // namespace holm
