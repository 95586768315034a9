#include "client/_formmain.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "client/Dbmain.h"
#include "client/Screensaverblock.h"
#include "client/Sqlite3ex.h"
#include "client/_datamoduledb.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/Pictures.h"
#include "client/components/_framecheck.h"
#include "client/content/Readingtextsource.h"
#include "platform/Application.h"
#include "platform/Boxlines.h"
#include "platform/Closesignals.h"
#include "platform/Colors.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"

namespace client {

namespace {

constexpr uint32_t MainColor = 12288;
// The frame's parts at the design size; laid out at the window's scale from
// these, never from their last size, which is already rounded.
constexpr int kBar = 50;
constexpr QSize kVersion(96, 24);
constexpr QSize kFunc(160, 40);
constexpr int kTitle = 40;
constexpr QSize kCheck(436, 228);
const char* const kSavingNotice = "保存しています。しばらくお待ちください。";

QFont PartFont(int px, bool bold = false) {
    return platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px, bold);
}

TImage* MakeWaku(QWidget* parent, const char* name, FramePiece piece, bool stretch, int tag) {
    auto* image = new TImage(parent, QString::fromLatin1(name));
    image->SetPicture(FramePicture(piece));
    image->SetStretch(stretch);
    image->Tag = tag;
    image->resize(50, 50);
    return image;
}

TPanel* MakePanel(QWidget* parent, const char* name, uint32_t color) {
    auto* panel = new TPanel(parent, QString::fromLatin1(name));
    panel->SetColor(color);
    return panel;
}

}  // namespace

TFormMain::TFormMain(QWidget* owner) : TFormBase(owner) {
    setObjectName(QStringLiteral("FormMain"));
    // A shutdown, a logout or a service stop closes the client as its own
    // 終了 does, storing what closing stores.
    platform::CloseOnTerminationSignals(this);
    // A full-screen window without a border: no window manager puts a close
    // button on it for a stray touch to end the client.
    setWindowFlag(Qt::FramelessWindowHint);
    // Nor can it be minimised: without a task bar nobody could bring it back.
    platform::KeepShown(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::FromTColor(MainColor));
    setPalette(pal);

    PanelTop = MakePanel(this, "PanelTop", MainColor);
    PanelTop->resize(1024, kBar);
    ImageWaku1 = MakeWaku(PanelTop, "ImageWaku1", FramePiece::CornerTopLeft, false, 1);
    ImageWaku2 = MakeWaku(PanelTop, "ImageWaku2", FramePiece::EdgeTop, true, 0);
    ImageWaku3 = MakeWaku(PanelTop, "ImageWaku3", FramePiece::CornerTopRight, false, 2);
    PanelVersion = MakePanel(PanelTop, "PanelVersion", platform::clMaroon);
    PanelVersion->SetCaption(QStringLiteral("Ver.1.5.0"));
    PanelVersion->SetFontColor(platform::clWhite);
    PanelVersion->setFont(PartFont(14, true));
    PanelVersion->SetBevel(TPanel::bvRaised, 1);
    PanelVersion->resize(kVersion);
    PanelVersion->Tag = 2;
    // For the staff, who read it up close: no text of the patient's.
    PanelVersion->setProperty("staffText", true);

    PanelLeft = MakePanel(this, "PanelLeft", MainColor);
    PanelLeft->resize(kBar, 768 - 2 * kBar);
    ImageWaku4 = MakeWaku(PanelLeft, "ImageWaku4", FramePiece::EdgeLeft, true, 0);
    PanelRight = MakePanel(this, "PanelRight", MainColor);
    PanelRight->resize(kBar, 768 - 2 * kBar);
    ImageWaku5 = MakeWaku(PanelRight, "ImageWaku5", FramePiece::EdgeRight, true, 0);

    PanelBottom = MakePanel(this, "PanelBottom", MainColor);
    PanelBottom->resize(1024, kBar);
    ImageWaku6 = MakeWaku(PanelBottom, "ImageWaku6", FramePiece::CornerBottomLeft, false, 4);
    ImageWaku7 = MakeWaku(PanelBottom, "ImageWaku7", FramePiece::EdgeBottom, true, 0);
    ImageWaku8 = MakeWaku(PanelBottom, "ImageWaku8", FramePiece::CornerBottomRight, false, 3);
    auto makeFunc = [&](const char* name) {
        auto* b = new TLabelButton(PanelBottom, QString::fromLatin1(name));
        b->resize(kFunc);
        b->SetCaption(QStringLiteral("終了"));
        b->SetColor(47974);
        b->SetFontColor(platform::clWhite);
        b->setFont(PartFont(33));
        b->SetShadow(2);
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButtonFuncClick(b); });
        return b;
    };
    LabelButtonFunc = makeFunc("LabelButtonFunc");
    LabelButtonFunc->Tag = CMD_EXIT;
    LabelButtonFuncEx = makeFunc("LabelButtonFuncEx");

    PanelMain = MakePanel(this, "PanelMain", MainColor);
    PanelMainTitle = MakePanel(PanelMain, "PanelMainTitle", 8224125);
    PanelMainTitle->resize(1024 - 2 * kBar, kTitle);
    PanelMainTitle->SetFontColor(platform::clWhite);
    PanelMainTitle->setFont(PartFont(35));
    PanelMainTitle->SetCaption(QStringLiteral("メインメニュー"));
    PanelMainClient = MakePanel(PanelMain, "PanelMainClient", MainColor);

    FrameCheck1 = new TFrameCheck(this, QStringLiteral("FrameCheck1"));
    FrameCheck1->resize(kCheck);
    FrameCheck1->LabelButtonNo->Tag = CMD_CANCEL;
    FrameCheck1->BindButtonClick([this](TLabelButton* b) { FrameCheck1LabelButtonClick(b); });
    FrameCheck1->hide();

    for (QObject* corner : {static_cast<QObject*>(ImageWaku1), static_cast<QObject*>(ImageWaku3),
                            static_cast<QObject*>(ImageWaku6), static_cast<QObject*>(ImageWaku8)})
        connect(static_cast<TImage*>(corner), &TImage::clicked, this,
                [this, corner] { ImageWakuClick(corner); });
    connect(PanelVersion, &TPanel::clicked, this, [this] { ImageWakuClick(PanelVersion); });

    TimerDBLoad = new QTimer(this);
    TimerDBLoad->setObjectName(QStringLiteral("TimerDBLoad"));
    TimerDBLoad->setSingleShot(true);
    connect(TimerDBLoad, &QTimer::timeout, this, [this] { TimerDBLoadTimer(); });
    TimerMagic = new QTimer(this);
    TimerMagic->setObjectName(QStringLiteral("TimerMagic"));
    connect(TimerMagic, &QTimer::timeout, this, [this] { TimerMagicTimer(); });

    ApplicationEvents1 = new CScreenSaverBlock(this);
    ApplicationEvents1->setObjectName(QStringLiteral("ApplicationEvents1"));

    // The form is laid out for 1024 x 768, and scaling is measured from there.
    SetDesignSize(1024, 768);
    DesignWidth = 1024;
    DesignHeight = 768;
    LabelButtonFuncEx->hide();
    ExitGestureCount = 0;
    AlignControls();

    // While a save waits for the tablet's file, the screen says so.
    PanelSaving = MakePanel(this, "PanelSaving", platform::clNavy);
    PanelSaving->SetCaption(QString::fromUtf8(kSavingNotice));
    PanelSaving->SetFontColor(platform::clWhite);
    PanelSaving->setFont(PartFont(40));
    PanelSaving->SetBevel(TPanel::bvRaised, 2);
    PanelSaving->hide();
    // A tablet file found gone or damaged while the client runs is named in a
    // box once, after the operation that found it.
    SetTabletFileLostHandler([this] {
        QTimer::singleShot(0, this, [this] {
            const QString file =
                QFileInfo(QString::fromStdString(TDataModuleDB::TabletDatabaseFile()))
                    .absoluteFilePath();
            const std::string why = TabletFileFaultWords(file.toStdString());
            if (why.empty()) return;
            // The file and how it is made again are the staff's: in the log.
            std::fprintf(stderr, "ZENTClient: %s %s\n",
                         TabletFileFaultText(file.toStdString()).c_str(), kTabletFileRemedy);
            platform::ShowMessageBox(
                this,
                QString::fromStdString(why) +
                    QStringLiteral("\nログインも記録の保存もできません。職員に知らせてください。"),
                QStringLiteral("エラー"), platform::MsgIcon::Error);
        });
    });
    BusyWait().Notice = [main = QPointer<TFormMain>(this)](bool saving) {
        if (!main) return;
        TPanel* panel = main->PanelSaving;
        if (saving) main->PlaceSavingNotice();
        panel->setVisible(saving);
        if (saving) {
            panel->raise();
            panel->repaint();
        }
    };
}

void TFormMain::PlaceSavingNotice() {
    // Sized from the text in the face it is drawn in (scaled with the screen),
    // with half a character of room round it; on a stage too narrow for one
    // line it is broken where Japanese allows, never cut.
    const QFontMetrics fm(PanelSaving->font());
    const int em = std::max(1, PanelSaving->font().pixelSize());
    const QRect stage = Stage();
    const int room = std::max(1, stage.width() - 2 * em);
    const QString text = QString::fromUtf8(kSavingNotice);
    auto measure = [&fm](const QString& line) { return fm.horizontalAdvance(line); };
    QStringList lines{text};
    if (measure(text) + em > room) {
        // Each sentence on a line of its own, broken further only if it must.
        lines.clear();
        for (const QString& sentence : text.split(u'。', Qt::SkipEmptyParts))
            lines << platform::BreakBoxLines(sentence + u'。', room - em, measure);
    }
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, measure(line));
    const int w = std::min(stage.width(), widest + em);
    const int h = std::min(stage.height(), static_cast<int>(lines.size()) * fm.lineSpacing() + em);
    PanelSaving->SetCaption(lines.join(u'\n'));
    PanelSaving->setGeometry(stage.x() + (stage.width() - w) / 2,
                             stage.y() + (stage.height() - h) / 2, w, h);
}

TFormMain::~TFormMain() {
    // Screens are deleted while the frame they call back into still stands.
    ChildScreen.CloseChildScreen();
    BusyWait().Notice = nullptr;
    SetTabletFileLostHandler(nullptr);
}

QRect TFormMain::Stage() const {
    // Upright too the frame is the whole window, scaled by its width: the screens keep their
    // design's proportions inside it, and those with a keyboard or the ranking take its height.
    return rect();
}

void TFormMain::AlignControls() {
    const QRect stage = Stage();
    const int X = stage.x();
    const int Y = stage.y();
    const int W = stage.width();
    const int H = stage.height();
    const int T = Scaled(kBar);
    const int B = T;
    const int L = T;
    const int R = T;

    PanelTop->setGeometry(X, Y, W, T);
    ImageWaku1->setGeometry(0, 0, T, T);
    ImageWaku3->setGeometry(W - T, 0, T, T);
    ImageWaku2->setGeometry(T, 0, std::max(0, W - 2 * T), T);
    const int pvw = Scaled(kVersion.width());
    const int pvh = Scaled(kVersion.height());
    PanelVersion->setGeometry(W - T - pvw - T / 5, (T - pvh) / 2, pvw, pvh);
    PanelVersion->raise();

    PanelBottom->setGeometry(X, Y + H - B, W, B);
    ImageWaku6->setGeometry(0, 0, B, B);
    ImageWaku8->setGeometry(W - B, 0, B, B);
    // A corner's picture is drawn as it is unless its box (the bar, scaled
    // down upright) is smaller: then it is fitted, never cut.
    for (TImage* corner : {ImageWaku1, ImageWaku3, ImageWaku6, ImageWaku8})
        corner->SetStretch(corner->Picture().width() > corner->width() ||
                           corner->Picture().height() > corner->height());
    ImageWaku7->setGeometry(B, 0, std::max(0, W - 2 * B), B);
    const int fw = Scaled(kFunc.width());
    const int fh = Scaled(kFunc.height());
    const int fx = W - B - fw - fw / 20;
    LabelButtonFunc->setGeometry(fx, (B - fh) / 2, fw, fh);
    LabelButtonFuncEx->setGeometry(fx - (fw + fw / 20), (B - fh) / 2, fw, fh);
    LabelButtonFunc->raise();
    LabelButtonFuncEx->raise();

    const int middle = std::max(0, H - T - B);
    PanelLeft->setGeometry(X, Y + T, L, middle);
    ImageWaku4->setGeometry(0, 0, L, middle);
    PanelRight->setGeometry(X + W - R, Y + T, R, middle);
    ImageWaku5->setGeometry(0, 0, R, middle);

    PanelMain->setGeometry(X + L, Y + T, std::max(0, W - L - R), middle);
    const int th = Scaled(kTitle);
    PanelMainTitle->setGeometry(0, 0, PanelMain->width(), th);
    PanelMainClient->setGeometry(0, th, PanelMain->width(), std::max(0, middle - th));

    const QSize check(Scaled(kCheck.width()), Scaled(kCheck.height()));
    FrameCheck1->setGeometry(X + (W - check.width()) / 2, Y + (H - check.height()) / 2,
                             check.width(), check.height());
    FrameCheck1->raise();
    if (PanelSaving && PanelSaving->isVisible()) PlaceSavingNotice();

    // The screens docked in the client panel take its new size.
    for (QObject* o : PanelMainClient->children()) {
        if (auto* screen = qobject_cast<TFormBase*>(o)) {
            if (screen->AlignClient)
                screen->setGeometry(PanelMainClient->rect());
            else
                CChildScreen::FitScreen(screen);
        }
    }
}

void TFormMain::FormResize() {
    // Docked screens are fitted again, and each scales its own controls.
    const QRect stage = Stage();
    RescaleTo(stage.width(), stage.height());
}

void TFormMain::closeEvent(QCloseEvent* e) {
    // However the window is closed ("終了", the corners, a close request from
    // the desktop), a run is never cut off silently: the open screens are
    // left from the innermost outward as their own close leaves them (a
    // reading aloud records that it was done), then whoever is logged in is
    // logged out, as closing their menu does.
    if (TFormBase* login = ChildScreen.Screen(); login && login->ChildScreen.Screen()) {
        // The login screen's own child is closed by its holder below.
        std::vector<QPointer<TFormBase>> inner;
        for (TFormBase* s = login->ChildScreen.Screen()->ChildScreen.Screen(); s;
             s = s->ChildScreen.Screen())
            inner.emplace_back(s);
        for (auto it = inner.rbegin(); it != inner.rend(); ++it)
            if (*it) (*it)->close();
        login->OnChildClosing();
        login->ChildScreen.CloseChildScreen();
        login->OnChildClosed();
    }
    TFormBase::closeEvent(e);
}

void TFormMain::resizeEvent(QResizeEvent* e) {
    TFormBase::resizeEvent(e);
    AlignControls();
}

void TFormMain::SetTitle(const QString& title) { PanelMainTitle->SetCaption(title); }

void TFormMain::SetFunctionButton(int index, int command, const QString& caption) {
    TLabelButton* button = index == 0 ? LabelButtonFunc : LabelButtonFuncEx;
    button->setVisible(command != CMD_NONE);
    button->SetCaption(caption);
    button->Tag = command;
}

void TFormMain::SetConfirmText(int index, const QString& text) {
    FrameCheck1->SetPrompt(index, text);
}

void TFormMain::FormShow() {
    setWindowState(windowState() | Qt::WindowMaximized);
    TimerDBLoad->start(10);
    ApplicationEvents1->Start();
    ChildScreen.OpenScreen(this, PanelMainClient, QStringLiteral("Login"), false);
}

void TFormMain::ShowCheck(int prompt, int yesCommand) {
    FrameCheck1->ShowPrompt(prompt);
    FrameCheck1->LabelButtonYes->Tag = yesCommand;
    FrameCheck1->show();
    FrameCheck1->raise();
}

void TFormMain::LabelButtonFuncClick(TLabelButton* sender) {
    switch (sender->Tag) {
        case CMD_EXIT:
            close();
            break;
        case CMD_RETRY_OR_RESULT:
        case CMD_NEXT_TRAINING:
            ShowCheck(1, sender->Tag);
            break;
        case CMD_ABORT:
            ShowCheck(0, CMD_ABORT);
            break;
        case CMD_BACK_CONFIRM:
            ShowCheck(0, CMD_BACK);
            break;
        default:
            DoCommand(ChildScreen.Screen(), sender->Tag);
            break;
    }
}

void TFormMain::FrameCheck1LabelButtonClick(TLabelButton* sender) {
    FrameCheck1->LabelButtonClick();
    if (sender->Tag == CMD_EXIT)
        close();
    else
        DoCommand(ChildScreen.Screen(), sender->Tag);
}

void TFormMain::TimerDBLoadTimer() {
    TimerDBLoad->stop();
    CDBMain* db = CDBMain::Instance();
    SyncReadingCopies(db->Reibun, db->Dokusyo);
}

void TFormMain::ImageWakuClick(QObject* sender) {
    // The gesture counts only while the login screen is on screen.
    TFormBase* child = ChildScreen.Screen();
    if (!child || child->isHidden()) return;
    ++ExitGestureCount;
    const int tag = sender->property("Tag").toInt();
    if (tag != ExitGestureCount) {
        TimerMagicTimer();
        return;
    }
    if (ExitGestureCount == 1)
        TimerMagic->start(10000);
    else if (ExitGestureCount == 4)
        close();
}

void TFormMain::TimerMagicTimer() {
    TimerMagic->stop();
    ExitGestureCount = 0;
}

}  // namespace client
