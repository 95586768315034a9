#include "client/_formlogin.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <vector>

#include "client/Cconfig.h"
#include "client/Dbmain.h"
#include "client/Sqlite3ex.h"
#include "client/_datamoduledb.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameinputalpha.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/TextLimit.h"

namespace client {

namespace {

const QString FontFace = QStringLiteral("ＭＳ Ｐゴシック");

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h, int px, Qt::Alignment align = Qt::AlignCenter) {
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setFont(platform::MakeFont(FontFace, -px));
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->setAlignment(align);
    l->setGeometry(x, y, w, h);
    return l;
}

TLabelButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                         int w, int h, uint32_t color, int px = 40) {
    auto* b = new TLabelButton(parent, name);
    b->SetCaption(caption);
    b->SetColor(color);
    b->SetFontColor(0xFFFFFF);
    b->setFont(platform::MakeFont(FontFace, -px));
    b->setGeometry(x, y, w, h);
    return b;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, int x, int y) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFont(platform::MakeFont(FontFace, -40));
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    e->setGeometry(x, y, 400, 56);
    return e;
}

// Characters below 33 cut from both ends, as the login button judges the ID.
QString TrimControls(const QString& s) {
    int b = 0, e = static_cast<int>(s.size());
    while (b < e && s[b].unicode() < 33) ++b;
    while (e > b && s[e - 1].unicode() < 33) --e;
    return s.mid(b, e - b);
}

}  // namespace

TFormLogin::TFormLogin(QWidget* owner) : TFormBase(owner) {
    setObjectName(QStringLiteral("FormLogin"));
    SetCaption(QStringLiteral("【ログイン認証】"));
    resize(924, 628);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0x30, 0));
    setPalette(pal);

    auto page = [this](const QString& name) {
        auto* p = new TPanel(this, name);
        p->SetColor(12288);
        p->setGeometry(0, 0, 924, 628);
        return p;
    };

    // Fingerprint mode.
    PanelAuto = page(QStringLiteral("PanelAuto"));
    ShapeAuto = new TPanel(PanelAuto, QStringLiteral("ShapeAuto"));
    ShapeAuto->SetColor(0x800000);
    ShapeAuto->SetFontColor(0xFFFFFF);
    ShapeAuto->SetBevel(TPanel::bvRaised, 3);
    ShapeAuto->setStyleSheet(QString());
    ShapeAuto->setGeometry(112, 60, 700, 130);
    MakeLabel(ShapeAuto, QString(), QStringLiteral("ユーザ認証を行ってください。"), 0, 0, 700, 130,
              44);
    LabelFingerConnect =
        MakeLabel(PanelAuto, QStringLiteral("LabelFingerConnect"),
                  QStringLiteral("認証機器によるログインも可能です。"), 62, 210, 800, 50, 34);
    LabelButtonManual = MakeButton(PanelAuto, QStringLiteral("LabelButtonManual"),
                                   QStringLiteral("手動ログイン"), 262, 290, 400, 96, 47974, 44);
    LabelButtonGuest = MakeButton(PanelAuto, QStringLiteral("LabelButtonGuest"),
                                  QStringLiteral("ゲストの方"), 302, 430, 320, 80, 8404992);
    ImageFinger = new TImage(PanelAuto, QStringLiteral("ImageFinger"));
    ImageFinger->setGeometry(700, 290, 200, 250);
    ImageFinger->hide();
    connect(LabelButtonManual, &TLabelButton::clicked, this, [this] { LabelButtonManualClick(); });
    connect(LabelButtonGuest, &TLabelButton::clicked, this, [this] { LabelButtonGuestClick(); });

    // ID and password mode.
    PanelManual = page(QStringLiteral("PanelManual"));
    MakeLabel(PanelManual, QString(), QStringLiteral("手動ユーザ認証を行ってください。"), 20, 40,
              884, 60, 44);
    MakeLabel(PanelManual, QString(), QStringLiteral("ユーザＩＤ"), 80, 160, 220, 56, 40,
              Qt::AlignRight | Qt::AlignVCenter);
    EditUserID = MakeEdit(PanelManual, QStringLiteral("EditUserID"), 320, 160);
    // Letters and digits alone, however text arrives; as long as any stored ID may be.
    platform::LimitTextField(EditUserID,
                             platform::LoginTextLimit(QStringLiteral("ユーザＩＤ"), 32767));
    SpeedButtonUserID = MakeButton(PanelManual, QStringLiteral("SpeedButtonUserID"),
                                   QStringLiteral("⌨"), 736, 156, 80, 64, 8421504, 44);
    MakeLabel(PanelManual, QString(), QStringLiteral("パスワード"), 80, 260, 220, 56, 40,
              Qt::AlignRight | Qt::AlignVCenter);
    EditPassword = MakeEdit(PanelManual, QStringLiteral("EditPassword"), 320, 260);
    platform::LimitTextField(EditPassword, platform::LoginTextLimit(QStringLiteral("パスワード")));
    EditPassword->setEchoMode(QLineEdit::Password);
    SpeedButtonPassword = MakeButton(PanelManual, QStringLiteral("SpeedButtonPassword"),
                                     QStringLiteral("⌨"), 736, 256, 80, 64, 8421504, 44);
    LabelButtonLogin = MakeButton(PanelManual, QStringLiteral("LabelButtonLogin"),
                                  QStringLiteral("ログイン"), 202, 420, 240, 80, 47974);
    LabelButtonCancel = MakeButton(PanelManual, QStringLiteral("LabelButtonCancel"),
                                   QStringLiteral("キャンセル"), 482, 420, 240, 80, 47974);
    connect(EditUserID, &QLineEdit::textChanged, this, [this] { EditUserIDChange(); });
    EditUserID->installEventFilter(this);
    EditPassword->installEventFilter(this);
    connect(SpeedButtonUserID, &TLabelButton::clicked, this,
            [this] { SpeedButtonEditClick(false); });
    connect(SpeedButtonPassword, &TLabelButton::clicked, this,
            [this] { SpeedButtonEditClick(true); });
    connect(LabelButtonLogin, &TLabelButton::clicked, this,
            [this] { LabelButtonLoginClick(true); });
    connect(LabelButtonCancel, &TLabelButton::clicked, this, [this] { LabelButtonCancelClick(); });

    // On-screen keyboard.
    PanelKeyboard = page(QStringLiteral("PanelKeyboard"));
    LabelEditComment =
        MakeLabel(PanelKeyboard, QStringLiteral("LabelEditComment"),
                  QStringLiteral("ユーザーIDを入力してください。"), 20, 30, 884, 60, 40);
    FrameInputAlpha1 = new TFrameInputAlpha(PanelKeyboard, QStringLiteral("FrameInputAlpha1"));
    FrameInputAlpha1->move((924 - FrameInputAlpha1->width()) / 2, 120);
    connect(FrameInputAlpha1->BtnEnter, &TLabelButton::clicked, this,
            [this] { FrameInputAlpha1BtnEnterClick(); });
    connect(FrameInputAlpha1->LabelButton1, &TLabelButton::clicked, this,
            [this] { FrameInputAlpha1LabelButton1Click(); });
    PanelKeyboard->hide();

    TimerFinger = new QTimer(this);
    TimerFinger->setObjectName(QStringLiteral("TimerFinger"));
    TimerFinger->setSingleShot(true);
    connect(TimerFinger, &QTimer::timeout, this, [this] { TimerFingerTimer(); });

    SetMode(true);
}

TFormLogin::~TFormLogin() {
    if (Fingrel.Impl) Fingrel.Impl->StopCapture();
}

int TFormLogin::DeviceCount() { return Fingrel.Impl ? Fingrel.Impl->GetDeviceCount() : 0; }

void TFormLogin::FormShow() {
    SetMode(true);
    TimerFinger->setInterval(10);
    TimerFinger->start();
    LabelFingerConnect->setVisible(DeviceCount() != 0);
}

void TFormLogin::FormHide() {
    TimerFinger->stop();  // its capture would run under the menu
    if (Fingrel.Impl) Fingrel.Impl->StopCapture();
}

void TFormLogin::TimerFingerTimer() {
    TimerFinger->stop();
    if (DataModuleDB) DataModuleDB->LoadFingerprints();
    StartFingerCapture();
}

void TFormLogin::StartFingerCapture() {
    if (Fingrel.Impl) Fingrel.Impl->StartCapture(false, this, 100);
    // A reader attached before the capture listened raised its event to nobody; the count read
    // once it listens tells, and later changes reach it as events.
    LabelFingerConnect->setVisible(DeviceCount() != 0);
}

void TFormLogin::SetMode(bool fingerprint) {
    PanelAuto->setVisible(fingerprint);
    PanelManual->setVisible(!fingerprint);
    PanelKeyboard->hide();
    if (!fingerprint) {
        EditUserID->clear();
        EditUserID->setFocus();
        EditPassword->clear();
        EditUserIDChange();
    }
    SetFunctionButton(0, CMD_EXIT, QStringLiteral("終了"));
}

void TFormLogin::EditUserIDChange() {
    LabelButtonLogin->setEnabled(!TrimControls(EditUserID->text()).isEmpty());
}

void TFormLogin::EditUserIDKeyPress() { EditPassword->setFocus(); }

void TFormLogin::EditPasswordKeyPress() { LabelButtonLoginClick(true); }

bool TFormLogin::eventFilter(QObject* watched, QEvent* event) {
    // Under a menu the fields take no keys: Return would log in again.
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == EditUserID) {
                EditUserIDKeyPress();
                return true;
            }
            if (watched == EditPassword) {
                EditPasswordKeyPress();
                return true;
            }
        }
    }
    return TFormBase::eventFilter(watched, event);
}

void TFormLogin::LabelButtonLoginClick(bool fromButton) {
    if (!DataModuleDB) {
        LoginResult = 0;
    } else if (fromButton) {
        LoginResult = DataModuleDB->LoginByPassword(EditUserID->text().toStdString(),
                                                    EditPassword->text().toStdString());
    } else {
        LoginResult = DataModuleDB->LoginByUserID(FingerUserID);
    }
    if (LoginResult == 1) {
        OpenMenu(QStringLiteral("MenuUser"));
        return;
    }
    if (LoginResult == 2) {
        OpenMenu(QStringLiteral("MenuAdmin"));
        return;
    }
    EditUserID->clear();
    EditPassword->clear();
    if (PanelManual->isVisible()) EditUserID->setFocus();
    // Not a wrong password: the main window names the file that is gone or
    // damaged, once.
    if (TabletFileFault()) {
        if (!fromButton) StartFingerCapture();
        return;
    }
    if (fromButton && DataModuleDB && DataModuleDB->LastLoginHashUnusable)
        platform::ShowMessageBox(
            this,
            QStringLiteral("このアカウントのパスワードは、このシステムでは確かめられない形で"
                           "保存されています。\n職員にパスワードを設定し直してもらってください。"),
            QStringLiteral("エラー"));
    else if (DataModuleDB && DataModuleDB->LastServerFault != platform::ServerFault::None)
        // Not the typing: the server is named with what is wrong with it.
        platform::ShowMessageBox(this,
                                 QStringLiteral("ログインできませんでした。\n") +
                                     QString::fromStdString(DataModuleDB->LastServerFaultText()),
                                 QStringLiteral("エラー"));
    else
        platform::ShowMessageBox(this, QStringLiteral("ログインに失敗しました。"),
                                 QStringLiteral("エラー"));
    // A failed fingerprint login would otherwise leave the reader idle.
    if (!fromButton) StartFingerCapture();
}

bool TFormLogin::TabletFileFault() const {
    if (TabletMode != 1) return false;
    const QString file =
        QFileInfo(QString::fromStdString(TDataModuleDB::TabletDatabaseFile())).absoluteFilePath();
    return !TabletFileFaultText(file.toStdString()).empty();
}

void TFormLogin::LabelButtonGuestClick() { OpenMenu(QStringLiteral("MenuGuest")); }

void TFormLogin::OpenMenu(const QString& name) {
    CDBMain* m = CDBMain::Instance();
    const int32_t u = m->IsPatientSet() ? m->Patient.UserID : 0;
    // The typed ID and password are not kept under the menu.
    EditUserID->clear();
    EditPassword->clear();
    hide();
    // Fitted, not filling the panel: a menu stands centred at every screen
    // size, as the training pages do, never at the left of a wider panel.
    ChildScreen.OpenScreen(this, parentWidget(), name, false);
    if (DataModuleDB) {
        DataModuleDB->SetLogined(u, 1);
        DataModuleDB->SetLoginDateTime(u, 1);
    }
}

void TFormLogin::OnChildClosed() {
    CDBMain* m = CDBMain::Instance();
    const int32_t u = m->Patient.UserID;
    m->ClearPatient();
    m->ClearStaff();
    if (DataModuleDB) {
        DataModuleDB->SetLogined(u, 0);
        DataModuleDB->SetLoginDateTime(u, 0);
    }
    SetMode(true);
}

void TFormLogin::SpeedButtonEditClick(bool password) {
    EditingPassword = password;
    FrameInputAlpha1->SetPasswordMode(EditingPassword);
    FrameInputAlpha1->SetText(EditingPassword ? EditPassword->text() : EditUserID->text());
    PanelManual->hide();
    PanelKeyboard->show();
}

void TFormLogin::FrameInputAlpha1BtnEnterClick() {
    if (EditingPassword)
        EditPassword->setText(FrameInputAlpha1->GetText());
    else
        EditUserID->setText(FrameInputAlpha1->GetText());
    PanelManual->show();
    PanelKeyboard->hide();
}

void TFormLogin::FrameInputAlpha1LabelButton1Click() {
    PanelManual->show();
    PanelKeyboard->hide();
}

void TFormLogin::DrawFingerImage() {
    if (!Fingrel.Impl) return;
    int32_t w = 0, h = 0;
    FingrelBitmap* bmp = Fingrel.Impl->GetImageBitmap(nullptr, &w, &h);
    if (!bmp) return;
    // 24-bit rows, bottom row first, no padding.
    const int bw = bmp->header.width,
              bh = bmp->header.height < 0 ? -bmp->header.height : bmp->header.height;
    QImage img(bw, bh, QImage::Format_RGB32);
    for (int y = 0; y < bh && bmp->bits.size() >= static_cast<size_t>(bw) * bh * 3; ++y) {
        const int srcRow = bmp->header.height > 0 ? bh - 1 - y : y;
        const uint8_t* src = bmp->bits.data() + static_cast<size_t>(srcRow) * bw * 3;
        for (int x = 0; x < bw; ++x)
            img.setPixel(x, y, qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]));
    }
    delete bmp;
    QPainter p(&ImageFinger->Canvas());
    p.drawImage(0, 0, img);
}

void TFormLogin::IdentifyFingerUser(const uint8_t* features, int length) {
    char name[80] = {};
    int32_t unused = 0;
    (void)length;
    if (CDBMain::Instance()->Finger.Identify(features, &unused, name)) {
        FingerUserID = std::atoi(name);
        LabelButtonLoginClick(false);
        return;
    }
    StartFingerCapture();
}

bool TFormLogin::AcceptsFinger() const {
    const CDBMain* m = CDBMain::Instance();
    return isVisible() && !ChildScreen.Screen() && !m->IsPatientSet() && !m->IsStaffSet();
}

void TFormLogin::WndProc(platform::WindowMessage& msg) {
    // A finger event queued before a login hid this screen must neither log
    // anyone in over the open menu nor restart the capture under it.
    const bool fingerEvent = msg.id == WM_FINGER_IMAGE || msg.id == WM_FINGER_FEATURES ||
                             msg.id == WM_FINGER_FAILED || msg.id == WM_FINGER_ATTACHED;
    if (fingerEvent && !AcceptsFinger()) {
        if (msg.id == WM_FINGER_FEATURES)
            delete reinterpret_cast<std::vector<uint8_t>*>(msg.wParam);
        else if (msg.id == WM_FINGER_ATTACHED)
            LabelFingerConnect->show();
        return;
    }
    switch (msg.id) {
        case WM_FINGER_IMAGE:
            DrawFingerImage();
            return;
        case WM_FINGER_FEATURES: {
            auto* copy = reinterpret_cast<std::vector<uint8_t>*>(msg.wParam);
            if (copy) {
                IdentifyFingerUser(copy->data(), static_cast<int>(copy->size()));
                delete copy;
            }
            return;
        }
        case WM_FINGER_FAILED:
            StartFingerCapture();
            return;
        case WM_FINGER_ATTACHED:
            StartFingerCapture();
            LabelFingerConnect->show();
            return;
        case WM_FINGER_DETACHED:
            LabelFingerConnect->hide();
            return;
        case WM_FINGER_SAMPLE:
            return;
        default:
            TFormBase::WndProc(msg);
            return;
    }
}

void TFormLogin::OnImageReady() { platform::PostMessageTo(this, WM_FINGER_IMAGE); }

void TFormLogin::OnSampleCaptured(int32_t quality, int32_t count) {
    platform::PostMessageTo(this, WM_FINGER_SAMPLE, quality, count);
}

void TFormLogin::OnVerifyResult(int32_t r1, int32_t r2, int32_t r3, const uint8_t* features,
                                int32_t length) {
    if (r1 == 0 && r2 == 0 && r3 == 0 && features && length > 0) {
        // The library reuses its buffer; the message carries its own copy.
        auto* copy = new std::vector<uint8_t>(features, features + length);
        platform::PostMessageTo(this, WM_FINGER_FEATURES, reinterpret_cast<intptr_t>(copy), length);
    } else {
        platform::PostMessageTo(this, WM_FINGER_FAILED);
    }
}

void TFormLogin::OnDeviceAttached() { platform::PostMessageTo(this, WM_FINGER_ATTACHED); }

void TFormLogin::OnDeviceDetached() { platform::PostMessageTo(this, WM_FINGER_DETACHED); }

}  // namespace client
