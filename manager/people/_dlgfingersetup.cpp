#include "manager/people/_dlgfingersetup.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <string>

#include "manager/people/Peopleui.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"

namespace manager {
namespace {

const QString kNotConnected = QStringLiteral("指紋認証機器が接続されていません。");
constexpr int kImageWidth = 129;
constexpr int kImageHeight = 161;
constexpr QRgb kGrey = 0x808080;

}  // namespace

TDlgFingerSetup::TDlgFingerSetup(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("DlgFingerSetup"));
    setWindowTitle(QStringLiteral("指紋登録"));
    setFixedSize(473, 257);

    auto* panelImage = ui::Make<QFrame>(this, "PanelImage", 16, 16, 145, 177);
    panelImage->setAutoFillBackground(true);
    QPalette grey = panelImage->palette();
    grey.setColor(QPalette::Window, QColor(kGrey));
    panelImage->setPalette(grey);
    panelImage->setFrameShape(QFrame::Panel);
    panelImage->setFrameShadow(QFrame::Sunken);

    ImageFinger = ui::Make<QLabel>(panelImage, "ImageFinger", 8, 8, kImageWidth, kImageHeight);
    ImageFinger->setScaledContents(true);
    canvas_ = QImage(kImageWidth, kImageHeight, QImage::Format_RGB32);
    FillCanvasGrey();

    PanelMessage = ui::Make<QLabel>(this, "PanelMessage", 176, 16, 281, 64);
    PanelMessage->setAutoFillBackground(true);
    QPalette white = PanelMessage->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    PanelMessage->setPalette(white);
    PanelMessage->setFrameShape(QFrame::Panel);
    PanelMessage->setFrameShadow(QFrame::Sunken);
    PanelMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PanelMessage->setWordWrap(true);
    PanelMessage->setMargin(4);

    BitBtnStart = ui::Button(this, "BitBtnStart", QStringLiteral("開始"), 176, 213);
    BitBtnDelete = ui::Button(this, "BitBtnDelete", QStringLiteral("削除"), 272, 213);
    BitBtnClose = ui::Button(this, "BitBtnClose", QStringLiteral("閉じる"), 368, 213);
    for (auto* b : {BitBtnStart, BitBtnDelete, BitBtnClose}) b->setAutoDefault(false);
    BitBtnDelete->setEnabled(false);

    connect(BitBtnStart, &QPushButton::clicked, this, [this] { BitBtnStartClick(); });
    connect(BitBtnDelete, &QPushButton::clicked, this, [this] { BitBtnDeleteClick(); });
    connect(BitBtnClose, &QPushButton::clicked, this, [this] { BitBtnCloseClick(); });
}

TDlgFingerSetup::~TDlgFingerSetup() {
    // No capture callback may reach a dialog that is going away.
    if (Fingrel.Impl) Fingrel.Impl->StopCapture();
}

QString TDlgFingerSetup::QualityName(int code) {
    switch (code) {
        case 0:
            return QStringLiteral("高品質");
        case 1:
            return QStringLiteral("特徴点不足");
        case 2:
            return QStringLiteral("中心点未検出");
        case 3:
            return QStringLiteral("品質決定不能");
        case 4:
            return QStringLiteral("指紋エリアが狭い");
        default:
            return QStringLiteral("不明");
    }
}

void TDlgFingerSetup::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TDlgFingerSetup::FormShow() {
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    // Whatever happens later, the capture belongs to this person.
    openedFor_ = UserID;
    BitBtnStart->setEnabled(openedFor_ > 0);
    bool has = false;
    if (openedFor_ > 0) {
        try {
            has = gCommonFunc.HasFingerPrint(std::to_string(openedFor_));
        } catch (...) {
            ShowErrorFor(std::current_exception());
        }
    }
    BitBtnDelete->setEnabled(has);
}

int TDlgFingerSetup::DeviceCount() { return Fingrel.Impl ? Fingrel.Impl->GetDeviceCount() : 0; }

void TDlgFingerSetup::StartEnrolCapture() {
    // Without a reader this still hands the listener over, so an attach
    // event arrives and starts the capture again.
    if (Fingrel.Impl) Fingrel.Impl->StartCapture(true, this, 1000);
}

void TDlgFingerSetup::BitBtnStartClick() {
    if (openedFor_ <= 0 || !BitBtnStart->isEnabled()) return;
    StartEnrolCapture();
    BitBtnStart->setEnabled(false);
    if (DeviceCount() == 0) PanelMessage->setText(kNotConnected);
}

void TDlgFingerSetup::BitBtnDeleteClick() {
    if (openedFor_ <= 0) return;
    if (Msg().ShowMsg("Q051") == mrNo) return;
    try {
        gCommonFunc.DeleteFingerPrint(std::to_string(openedFor_));
        BitBtnDelete->setEnabled(false);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

void TDlgFingerSetup::BitBtnCloseClick() { close(); }

void TDlgFingerSetup::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TDlgFingerSetup::FormClose() {
    if (Fingrel.Impl) Fingrel.Impl->StopCapture();
}

void TDlgFingerSetup::FillCanvasGrey() {
    canvas_.fill(QColor(kGrey));
    ShowCanvas();
}

void TDlgFingerSetup::ShowCanvas() { ImageFinger->setPixmap(QPixmap::fromImage(canvas_)); }

void TDlgFingerSetup::DrawSensorImage() {
    if (!Fingrel.Impl) return;
    int32_t w = 0, h = 0;
    FingrelBitmap* bmp = Fingrel.Impl->GetImageBitmap(nullptr, &w, &h);
    if (!bmp) return;
    const int bw = bmp->header.width, bh = bmp->header.height;
    if (bw > 0 && bh > 0 && bmp->bits.size() >= static_cast<size_t>(bw) * bh * 3) {
        QImage img(bw, bh, QImage::Format_RGB32);
        for (int y = 0; y < bh; ++y) {
            // bottom row first
            const uint8_t* src = bmp->bits.data() + static_cast<size_t>(bh - 1 - y) * bw * 3;
            for (int x = 0; x < bw; ++x)
                img.setPixel(x, y, qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]));
        }
        QPainter p(&canvas_);
        p.drawImage(canvas_.rect(), img);
    }
    delete bmp;
    ShowCanvas();
}

void TDlgFingerSetup::StoreEnrolment(int32_t result, const std::vector<uint8_t>& templ) {
    QString message;
    if (result != 0) {
        if (DeviceCount() == 0) {
            // The reader went away mid-capture: wait for it and start again.
            PanelMessage->setText(kNotConnected);
            return;
        }
        message = QStringLiteral("指紋読み取りに失敗しました。");
    } else {
        message = QStringLiteral("指紋登録に失敗しました。");
        CDBMain* main = CDBMain::Instance();
        const std::string name = std::to_string(openedFor_);
        uint32_t number = 0;
        // Stored only for the person the dialog was opened for, and "done"
        // only when the database really holds it.
        // One finger never logs in two people: a finger another person
        // holds is neither cached nor stored, and the box names its holder.
        TDataModuleDB::FingerHolder holder;
        bool held = false, checked = false;
        if (openedFor_ > 0 && !templ.empty() && DataModuleDB) {
            try {
                held = TDataModuleDB::FindFingerHolder(DataModuleDB->Database, openedFor_, templ,
                                                       holder);
                checked = true;
            } catch (...) {
                ShowErrorFor(std::current_exception());
            }
        }
        if (checked && !held && main->IsOpen() && main->AddUser(name.c_str(), &number) &&
            main->AddFinger(number, templ) && DataModuleDB) {
            if (DataModuleDB->SaveFingerprint(openedFor_, templ.data(),
                                              static_cast<int>(templ.size()), &holder))
                message = QStringLiteral("指紋登録完了");
            else if (holder.UserID != 0) {
                // Enrolled elsewhere meanwhile: the local templates lose it again.
                held = true;
                DataModuleDB->TryLoadFingerprints();
            }
        }
        if (held) {
            BitBtnStart->setEnabled(openedFor_ > 0);
            PanelMessage->setText(message);
            BitBtnDelete->setEnabled(true);
            Msg().ShowMsg("この指紋は、すでに " + holder.Name + " さん（ログインID " +
                          holder.LoginID +
                          "）の指紋として登録されています。\n同じ指紋を二人の指紋として登録すること"
                          "はできません。登録する人の指で、もう一度登録してください。");
            return;
        }
    }
    BitBtnStart->setEnabled(openedFor_ > 0);
    PanelMessage->setText(message);
    BitBtnDelete->setEnabled(true);
}

void TDlgFingerSetup::WndProc(platform::WindowMessage& msg) {
    switch (msg.id) {
        case WM_FINGER_PROMPT:
            if (DeviceCount() != 0)
                PanelMessage->setText(QStringLiteral("指紋をセンサー上に置いてください。"));
            break;
        case WM_FINGER_IMAGE:
            DrawSensorImage();
            break;
        case WM_FINGER_SAMPLE:
            PanelMessage->setText(QStringLiteral("%1 回目　指紋読み取り完了（品質＝%2)")
                                      .arg(msg.lParam)
                                      .arg(QualityName(static_cast<int>(msg.wParam))));
            break;
        case WM_FINGER_ENROLLED: {
            EnrolRecord rec;
            {
                std::lock_guard lock(templatesMutex_);
                auto it = templates_.find(msg.lParam);
                if (it == templates_.end()) break;
                rec = std::move(it->second);
                templates_.erase(it);
            }
            StoreEnrolment(rec.result, rec.templ);
            break;
        }
        case WM_FINGER_ATTACHED:
            if (PanelMessage->text() == kNotConnected) PanelMessage->clear();
            if (!BitBtnStart->isEnabled() && openedFor_ > 0) {
                FillCanvasGrey();
                StartEnrolCapture();
            }
            break;
        case WM_FINGER_DETACHED:
            PanelMessage->setText(kNotConnected);
            break;
        default:
            break;
    }
}

void TDlgFingerSetup::OnPlaceFinger() { platform::PostMessageTo(this, WM_FINGER_PROMPT); }

void TDlgFingerSetup::OnImageReady() { platform::PostMessageTo(this, WM_FINGER_IMAGE); }

void TDlgFingerSetup::OnSampleCaptured(int32_t quality, int32_t count) {
    platform::PostMessageTo(this, WM_FINGER_SAMPLE, quality, count);
}

void TDlgFingerSetup::OnEnrolResult(int32_t result, const uint8_t* templ, int32_t length) {
    // The library reuses its buffer with the next capture: copy it now.
    intptr_t key;
    {
        std::lock_guard lock(templatesMutex_);
        key = nextTemplate_++;
        EnrolRecord& rec = templates_[key];
        rec.result = result;
        if (result == 0 && templ && length > 0) rec.templ.assign(templ, templ + length);
    }
    platform::PostMessageTo(this, WM_FINGER_ENROLLED, 0, key);
}

void TDlgFingerSetup::OnDeviceAttached() { platform::PostMessageTo(this, WM_FINGER_ATTACHED); }

void TDlgFingerSetup::OnDeviceDetached() { platform::PostMessageTo(this, WM_FINGER_DETACHED); }

}  // namespace manager
