#include "client/_formfingersetup.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "client/Dbforminfo.h"
#include "client/Dbmain.h"
#include "client/Winmain.h"
#include "client/_datamoduledb.h"
#include "client/components/Image.h"
#include "client/components/Panel.h"
#include "platform/Colors.h"
#include "platform/MessageBox.h"

namespace client {
namespace {

constexpr uint32_t kBackColor = 12288;
constexpr uint32_t kMoneyGreen = 0xC0DCC0;

QFont PixelFont(QWidget* w, int px) {
    QFont f = w->font();
    f.setPixelSize(px);
    return f;
}

// The operator's own row stays red when it is the selected one too.
class OwnRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant fg = index.data(Qt::ForegroundRole);
        if (fg.isValid())
            option->palette.setColor(QPalette::HighlightedText, fg.value<QBrush>().color());
        else
            option->palette.setColor(QPalette::HighlightedText, Qt::black);
    }
};

}  // namespace

TFormFingerSetup::TFormFingerSetup(QWidget* owner) : TFormBase(owner) {
    setObjectName(QStringLiteral("FormFingerSetup"));
    SetCaption(QStringLiteral("指紋登録"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::FromTColor(kBackColor));
    setPalette(pal);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(40, 24, 849, 47);
    PageControl1->setFont(PixelFont(this, 40));
    PageControl1->tabBar()->setMouseTracking(true);  // hot tracking
    PageControl1->setStyleSheet(
        QStringLiteral("QTabWidget::pane { border: 0; }"
                       "QTabBar::tab { color: white; background: #204020; padding: 0 16px; }"
                       "QTabBar::tab:hover { background: #306030; }"
                       "QTabBar::tab:selected { background: #008000; }"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("ユーザ"));
    PageControl1->addTab(TabSheet2, QStringLiteral("管理者"));

    ListViewUser = new QTreeWidget(this);
    ListViewUser->setObjectName(QStringLiteral("ListViewUser"));
    ListViewUser->setGeometry(40, 69, 849, 258);
    ListViewUser->setColumnCount(3);
    ListViewUser->setHeaderLabels(
        {QStringLiteral("名前"), QStringLiteral("登録"), QStringLiteral("備考")});
    ListViewUser->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    ListViewUser->setRootIsDecorated(false);
    ListViewUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewUser->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewUser->setStyleSheet(QStringLiteral(
        "QTreeWidget { background: white; color: black; }"
        "QTreeWidget::item { border-right: 1px solid #c0c0c0; border-bottom: 1px solid #c0c0c0; }"
        "QTreeWidget::item:selected { background: #99c2ff; }"));
    ListViewUser->setFont(PixelFont(this, 40));
    ListViewUser->setItemDelegate(new OwnRowDelegate(ListViewUser));

    ImageFinger = new TImage(this, QStringLiteral("ImageFinger"));
    ImageFinger->setGeometry(40, 360, 200, 250);
    ImageFinger->SetStretch(true);

    BitBtnStart = new QPushButton(QStringLiteral("開始"), this);
    BitBtnStart->setObjectName(QStringLiteral("BitBtnStart"));
    BitBtnStart->setGeometry(280, 424, 200, 64);
    BitBtnStart->setFont(PixelFont(this, 40));
    BitBtnStart->setEnabled(false);

    PanelMessage = new TPanel(this, QStringLiteral("PanelMessage"));
    PanelMessage->setGeometry(280, 536, 625, 50);
    PanelMessage->SetBevel(TPanel::bvLowered);
    PanelMessage->SetColor(kMoneyGreen);
    PanelMessage->SetFontColor(platform::clBlack);
    PanelMessage->setFont(PixelFont(this, 30));

    LabelDefFont = new QLabel(this);
    LabelDefFont->setObjectName(QStringLiteral("LabelDefFont"));
    LabelDefFont->setGeometry(0, 0, 0, 0);
    LabelDefFont->setFont(PixelFont(this, 40));

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(ListViewUser, &QTreeWidget::itemSelectionChanged, this,
            [this] { ListViewUserClick(); });
    connect(BitBtnStart, &QPushButton::clicked, this, [this] { BitBtnStartClick(); });
    ClearImage();
}

TFormFingerSetup::~TFormFingerSetup() {
    // Ends a running capture before anything of the window goes.
    if (Fingrel.Impl) Fingrel.Impl->StopCapture();
}

void TFormFingerSetup::FormShow() {
    PageControl1->blockSignals(true);
    PageControl1->setCurrentIndex(0);
    PageControl1->blockSignals(false);
    PageControl1Change();
}

void TFormFingerSetup::PageControl1Change() {
    // The highlight follows the active tab through the style sheet.
    LoadUserList();
}

void TFormFingerSetup::FormResize() {
    TFormBase::FormResize();
    QFont f = ListViewUser->font();
    f.setPixelSize(LabelDefFont->font().pixelSize());
    ListViewUser->setFont(f);
}

bool TFormFingerSetup::RowAllowsEnrolment(QTreeWidgetItem* item) const {
    if (!item) return false;
    const bool staff = item->data(0, Qt::UserRole + 1).toBool();
    const int32_t userId = item->data(0, Qt::UserRole).toInt();
    return staff ? userId == OwnUserID && OwnUserID != 0 : true;
}

void TFormFingerSetup::ListViewUserClick() {
    if (capturing_) return;  // the list is locked; nothing may change the person
    // Another row, or none: a Start that waits for a reader is dropped.
    waiting_ = false;
    const auto selected = ListViewUser->selectedItems();
    BitBtnStart->setEnabled(!selected.isEmpty() && RowAllowsEnrolment(selected.first()));
}

void TFormFingerSetup::LoadUserList() {
    const int tab = PageControl1->currentIndex();
    ListViewUser->blockSignals(true);
    for (int c = 0; c < 3; ++c) ListViewUser->setColumnWidth(c, 0);
    ListViewUser->clear();
    QFont f = ListViewUser->font();
    f.setPixelSize(LabelDefFont->font().pixelSize());
    ListViewUser->setFont(f);
    CDBMain* main = CDBMain::Instance();
    OwnUserID = main->Staff.IsSet ? main->Staff.UserID : 0;
    if (DataModuleDB) {
        DataModuleDB->GetFingerUserList();
        ILibDBQuery& q = *DataModuleDB->Query1;
        try {
            for (; !q.Eof(); q.Next()) {
                const bool admin = q.FieldAsBoolean("AdminFlg");
                const bool trainer = q.FieldAsBoolean("TrainerFlg");
                const bool staff = admin || trainer;
                if ((tab == 0) == staff) continue;
                const int32_t userId = q.FieldAsInteger("UserID");
                auto* item = new QTreeWidgetItem(ListViewUser);
                item->setText(0, QString::fromStdString(q.FieldAsString("FamilyName") + " " +
                                                        q.FieldAsString("Name")));
                item->setData(0, Qt::UserRole, userId);
                item->setData(0, Qt::UserRole + 1, staff);
                item->setText(
                    1, q.FieldAsInteger("No") == 1 ? QStringLiteral("○") : QStringLiteral("×"));
                item->setTextAlignment(1, Qt::AlignCenter);
                if (staff) {
                    QString remark;
                    if (admin) remark = QStringLiteral("管理者");
                    if (trainer)
                        remark +=
                            (admin ? QStringLiteral(", ") : QString()) + QStringLiteral("ﾄﾚｰﾅｰ");
                    if (userId == OwnUserID) remark += QStringLiteral(", 本人");
                    item->setText(2, remark);
                }
                if (userId == OwnUserID)
                    for (int c = 0; c < 3; ++c) item->setForeground(c, QColor(Qt::red));
            }
        } catch (const std::exception&) {
        }
        q.Release();
    }
    ListViewUser->resizeColumnToContents(0);
    ListViewUser->resizeColumnToContents(1);
    ListViewUser->resizeColumnToContents(2);
    ListViewUser->clearSelection();
    ListViewUser->setCurrentItem(nullptr);
    ListViewUser->blockSignals(false);
    ListViewUserClick();
}

void TFormFingerSetup::ClearImage() {
    QImage& canvas = ImageFinger->Canvas();
    QPainter p(&canvas);
    p.fillRect(0, 0, ImageFinger->width(), ImageFinger->height(), platform::FromTColor(kBackColor));
    ImageFinger->update();
}

bool TFormFingerSetup::StartEnrolCapture() {
    ClearImage();
    const bool ok = Fingrel.Impl && Fingrel.Impl->StartCapture(true, this, 1000);
    SetCapturing(ok);
    waiting_ = !ok;
    return ok;
}

void TFormFingerSetup::SetCapturing(bool on) {
    capturing_ = on;
    ListViewUser->setEnabled(!on);
    PageControl1->setEnabled(!on);
}

void TFormFingerSetup::BitBtnStartClick() {
    const auto selected = ListViewUser->selectedItems();
    if (capturing_ || selected.isEmpty() || !RowAllowsEnrolment(selected.first())) return;
    captureUserId_ = selected.first()->data(0, Qt::UserRole).toInt();
    captureIsStaff_ = selected.first()->data(0, Qt::UserRole + 1).toBool();
    BitBtnStart->setEnabled(false);
    // Without a reader nothing shows; attaching one starts the capture.
    StartEnrolCapture();
}

void TFormFingerSetup::EndCapture() {
    SetCapturing(false);
    waiting_ = false;
    const auto selected = ListViewUser->selectedItems();
    BitBtnStart->setEnabled(!selected.isEmpty() && RowAllowsEnrolment(selected.first()));
}

void TFormFingerSetup::StoreEnrolment(const uint8_t* templ, int32_t length) {
    EndCapture();
    QString message = QStringLiteral("指紋登録に失敗しました。");
    CDBMain* main = CDBMain::Instance();
    const int32_t own = main->Staff.IsSet ? main->Staff.UserID : 0;
    // The rule again, on the person fixed at Start: a patient, or oneself.
    const bool allowed =
        captureUserId_ != 0 && (!captureIsStaff_ || (own != 0 && captureUserId_ == own));
    // One finger never logs in two people: a finger another person holds is
    // neither cached here nor stored, and the box names its holder.
    TDataModuleDB::FingerHolder holder;
    bool held = false;
    if (allowed && templ && length > 0 && DataModuleDB) {
        held = DataModuleDB->FingerHeldBy(captureUserId_, templ, length, holder);
        CDBFinger& finger = main->Finger;
        uint32_t number = 0;
        const std::string name = std::to_string(captureUserId_);
        if (!held && finger.IsOpen() && finger.AddUser(name, &number) &&
            finger.AddFinger(number, templ)) {
            if (DataModuleDB->SaveFingerprint(captureUserId_, templ, length, &holder)) {
                message = QStringLiteral("指紋登録完了");
                // The list says so at once: a carer seeing × would enrol again.
                for (int i = 0; i < ListViewUser->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* row = ListViewUser->topLevelItem(i);
                    if (row->data(0, Qt::UserRole).toInt() == captureUserId_)
                        row->setText(1, QStringLiteral("○"));
                }
            } else if (holder.UserID != 0) {
                // Enrolled elsewhere meanwhile: the cache loses it again.
                held = true;
                DataModuleDB->LoadFingerprints();
            }
        }
    }
    captureUserId_ = 0;
    captureIsStaff_ = false;
    PanelMessage->SetCaption(message);
    if (held) ShowHeldFinger(this, holder.Name);
}

void TFormFingerSetup::ShowHeldFinger(QWidget* parent, const std::string& holder) {
    platform::ShowMessageBox(
        parent,
        QStringLiteral("この指紋は、すでに %1 さんの指紋として登録されています。\n"
                       "同じ指紋を二人の指紋として登録することはできません。\n"
                       "登録する人の指で、もう一度登録してください。")
            .arg(QString::fromStdString(holder)),
        QString::fromUtf8(ApplicationTitle), platform::MsgIcon::Warning);
}

QString TFormFingerSetup::QualityText(int32_t code) {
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

void TFormFingerSetup::DrawSensorImage() {
    if (!Fingrel.Impl) return;
    int32_t w = 0, h = 0;
    FingrelBitmap* bmp = Fingrel.Impl->GetImageBitmap(nullptr, &w, &h);
    if (!bmp) return;
    const int bw = bmp->header.width, bh = bmp->header.height;
    QImage img(bw, bh, QImage::Format_RGB32);
    if (bmp->bits.size() >= static_cast<size_t>(bw) * bh * 3)
        for (int y = 0; y < bh; ++y) {
            const uint8_t* src = bmp->bits.data() + static_cast<size_t>(bh - 1 - y) * bw * 3;
            for (int x = 0; x < bw; ++x)
                img.setPixel(x, y, qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]));
        }
    delete bmp;
    QPainter p(&ImageFinger->Canvas());
    p.drawImage(ImageFinger->rect(), img);
    ImageFinger->update();
}

void TFormFingerSetup::WndProc(platform::WindowMessage& msg) {
    switch (msg.id) {
        case WM_FINGER_PROMPT:
            PanelMessage->SetCaption(QStringLiteral("指紋をセンサー上に置いてください。"));
            return;
        case WM_FINGER_IMAGE:
            DrawSensorImage();
            return;
        case WM_FINGER_SAMPLE:
            PanelMessage->SetCaption(QStringLiteral("%1 回目　指紋読み取り完了（品質＝%2)")
                                         .arg(msg.lParam)
                                         .arg(QualityText(static_cast<int32_t>(msg.wParam))));
            return;
        case WM_FINGER_ENROLLED: {
            std::vector<uint8_t> templ;
            {
                std::lock_guard lock(templatesMutex_);
                auto it = templates_.find(msg.wParam);
                if (it == templates_.end()) return;
                templ = std::move(it->second);
                templates_.erase(it);
            }
            StoreEnrolment(templ.data(), static_cast<int32_t>(templ.size()));
            return;
        }
        case WM_FINGER_FAILED:
            EndCapture();
            PanelMessage->SetCaption(QStringLiteral("指紋読み取りに失敗しました。"));
            return;
        case WM_FINGER_ATTACHED:
            // Only for a Start the operator pressed for an allowed row.
            if (waiting_ || capturing_) StartEnrolCapture();
            return;
        default:
            TFormBase::WndProc(msg);
            return;
    }
}

void TFormFingerSetup::OnPlaceFinger() { platform::PostMessageTo(this, WM_FINGER_PROMPT); }

void TFormFingerSetup::OnImageReady() { platform::PostMessageTo(this, WM_FINGER_IMAGE); }

void TFormFingerSetup::OnSampleCaptured(int32_t quality, int32_t count) {
    platform::PostMessageTo(this, WM_FINGER_SAMPLE, quality, count);
}

void TFormFingerSetup::OnEnrolResult(int32_t result, const uint8_t* templ, int32_t length) {
    if (result == 0 && templ && length > 0) {
        intptr_t key;
        {
            std::lock_guard lock(templatesMutex_);
            key = nextTemplate_++;
            templates_.emplace(key, std::vector<uint8_t>(templ, templ + length));
        }
        platform::PostMessageTo(this, WM_FINGER_ENROLLED, key, length);
    } else {
        platform::PostMessageTo(this, WM_FINGER_FAILED);
    }
}

void TFormFingerSetup::OnDeviceAttached() { platform::PostMessageTo(this, WM_FINGER_ATTACHED); }

void RegisterFingerSetupScreen() {
    RegisterScreen(QStringLiteral("FingerSetup"),
                   [](QWidget* o) { return new TFormFingerSetup(o); });
}

}  // namespace client
