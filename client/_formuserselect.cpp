#include "client/_formuserselect.h"

#include "client/Cconfig.h"
#include "client/Dbmain.h"
#include "client/Screenparts.h"
#include "client/_datamoduledb.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/MessageBox.h"

namespace client {

namespace {

struct IndexDef {
    const char* Name;
    const char* Caption;
    int Tag;
    int Row;  // 0 first row, 1 second
    int Col;
};
// In the order of IndexSelect, so a button's position there is its Tag + 1.
const IndexDef IndexDefs[12] = {
    {"BtnIndexAll", "全員", 0, 0, 0}, {"BtnIndex01", "あ", 1, 0, 1},
    {"BtnIndex02", "か", 2, 0, 2},    {"BtnIndex03", "さ", 3, 0, 3},
    {"BtnIndex04", "た", 4, 0, 4},    {"BtnIndex05", "な", 5, 0, 5},
    {"BtnIndex06", "は", 6, 1, 1},    {"BtnIndex07", "ま", 7, 1, 2},
    {"BtnIndex08", "や", 8, 1, 3},    {"BtnIndex09", "ら", 9, 1, 4},
    {"BtnIndex10", "わ", 10, 1, 5},   {"BtnIndexOther", "他", 11, 1, 0},
};

}  // namespace

TFormUserSelect::TFormUserSelect(QWidget* owner) : TFormBase(owner) {
    setObjectName(QStringLiteral("FormUserSelect"));
    resize(924, 628);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    PanelIndexList = new TPanel(this, QStringLiteral("PanelIndexList"));
    PanelIndexList->SetColor(16384);
    PanelIndexList->setGeometry(0, 0, 924, 121);
    for (int i = 0; i < 12; ++i) {
        const IndexDef& d = IndexDefs[i];
        TLabelButton* b = MakeScreenButton(PanelIndexList, QString::fromUtf8(d.Name),
                                           QString::fromUtf8(d.Caption), 12 + d.Col * 152,
                                           8 + d.Row * 56, 144, 48, 8421504, 34);
        b->Tag = d.Tag;
        connect(b, &TLabelButton::clicked, this, [this, b] { BtnIndexClick(b); });
        IndexButtons[i] = b;
        IndexSelect.Add(b);
    }

    PanelNameList = new TPanel(this, QStringLiteral("PanelNameList"));
    PanelNameList->SetColor(0x000000);
    PanelNameList->setGeometry(0, 126, 924, 408);
    for (int i = 0; i < PageSize; ++i) {
        const int col = i / 8, row = i % 8;
        TLabelButton* b = MakeScreenButton(
            PanelNameList, QStringLiteral("BtnUserName%1").arg(i + 1, 2, 10, QChar('0')), QString(),
            22 + col * 300, 8 + row * 50, 280, 40, 8421504, 28);
        b->Tag = i;
        b->hide();
        connect(b, &TLabelButton::clicked, this, [this, b] { BtnUserNameClick(b); });
        NameButtons[i] = b;
        NameSelect.Add(b);
    }

    BtnPagePrev = MakeScreenButton(this, QStringLiteral("BtnPagePrev"), QStringLiteral("前項"), 22,
                                   558, 120, 56, 47974);
    BtnPageNext = MakeScreenButton(this, QStringLiteral("BtnPageNext"), QStringLiteral("次項"), 154,
                                   558, 120, 56, 47974);
    BtnEnter = MakeScreenButton(this, QStringLiteral("BtnEnter"), QStringLiteral("指導開始"), 522,
                                558, 184, 56, 47974);
    BtnCancel = MakeScreenButton(this, QStringLiteral("BtnCancel"), QStringLiteral("やめる"), 718,
                                 558, 184, 56, 47974);
    connect(BtnPagePrev, &TLabelButton::clicked, this, [this] { BtnPagePrevClick(); });
    connect(BtnPageNext, &TLabelButton::clicked, this, [this] { BtnPageNextClick(); });
    connect(BtnEnter, &TLabelButton::clicked, this, [this] { BtnEnterClick(); });
    connect(BtnCancel, &TLabelButton::clicked, this, [this] { BtnCancelClick(); });
    TotalCount = 0;
    ShownCount = 0;
    BtnEnter->setEnabled(false);
    BtnPagePrev->setEnabled(false);
    BtnPageNext->setEnabled(false);
}

void TFormUserSelect::FormShow() {
    if (CDBMain::Instance()->TeachRequested) {
        SetCaption(QStringLiteral("【指導ユーザー選択】 画面"));
        BtnEnter->SetCaption(QStringLiteral("指導開始"));
    } else {
        SetCaption(QStringLiteral("【自習ユーザー選択】 画面"));
        BtnEnter->SetCaption(QStringLiteral("自習開始"));
    }
    SetTitle(Caption());
    SubstitutionTold = false;
    BtnIndexClick(IndexButtons[0]);
}

void TFormUserSelect::BtnIndexClick(TLabelButton* sender) {
    KanaRow = sender->Tag;
    IndexSelect.Select(KanaRow + 1);
    CDBMain* m = CDBMain::Instance();
    TotalCount = DataModuleDB ? DataModuleDB->GetPatientList(m->Staff.UserID, KanaRow, 0, 0) : 0;
    PageCount = (TotalCount + PageSize - 1) / PageSize;
    Page = 0;
    if (TabletMode == 1 && DataModuleDB) DataModuleDB->Query1->Release();
    ShowUserPage();
}

void TFormUserSelect::ShowUserPage() {
    CDBMain* m = CDBMain::Instance();
    ShownCount = 0;
    bool haveRows = false;
    if (DataModuleDB && TotalCount > 0) {
        DataModuleDB->GetPatientList(m->Staff.UserID, KanaRow, Page, PageSize);
        haveRows = true;
        if (TabletMode != 1) {
            try {
                DataModuleDB->Query1->Open();
            } catch (const std::exception&) {
                // The server's own text is English and says nothing to the staff.
                haveRows = false;
                platform::ShowMessageBox(this,
                                         QStringLiteral("利用者の一覧を読み込めませんでした。\n"
                                                        "しばらくしてからもう一度お試しください。"),
                                         QStringLiteral("エラー"));
            }
        }
    }
    ILibDBQuery* q = haveRows ? DataModuleDB->Query1.get() : nullptr;
    if (q && q->Substituted > 0 && !SubstitutionTold) {
        SubstitutionTold = true;
        platform::ShowMessageBox(this,
                                 QStringLiteral("Shift_JIS で表せない文字を含む名前があります。\n"
                                                "その文字は「〓」で表示しています。\n"
                                                "管理ツールで名前を書き直してください。"),
                                 QStringLiteral("お知らせ"));
    }
    for (int i = 0; i < PageSize; ++i) {
        TLabelButton* b = NameButtons[i];
        if (q && !q->Eof()) {
            PageUserIDs[i] = q->FieldAsInteger("UserID");
            b->SetCaption(QString::fromStdString(q->FieldAsString("FamilyName")) +
                          QStringLiteral(" ") + QString::fromStdString(q->FieldAsString("Name")));
            b->show();
            b->Tag = i;
            ++ShownCount;
            q->Next();
        } else {
            PageUserIDs[i] = 0;
            b->SetCaption(QString());
            b->hide();
            b->Tag = 0;
        }
    }
    NameSelect.Select(0);
    if (q) q->Release();
    BtnEnter->setEnabled(false);
    BtnPageNext->setEnabled(PageCount > Page + 1);
    BtnPagePrev->setEnabled(Page > 0);
}

void TFormUserSelect::BtnUserNameClick(TLabelButton* sender) {
    NameSelect.Select(sender->Tag + 1);
    BtnEnter->setEnabled(true);
}

void TFormUserSelect::BtnPagePrevClick() {
    if (Page <= 0) return;
    --Page;
    ShowUserPage();
}

void TFormUserSelect::BtnPageNextClick() {
    if (Page + 1 >= PageCount) return;
    ++Page;
    ShowUserPage();
}

void TFormUserSelect::BtnEnterClick() {
    const int chosen = NameSelect.Selected;
    if (chosen <= 0) return;
    const int32_t u = PageUserIDs[chosen - 1];
    if (u > 0 && DataModuleDB) {
        CDBMain* m = CDBMain::Instance();
        const CDBUser staff = m->Staff;
        const int32_t r = DataModuleDB->LoginByUserID(u);
        if (r == 1) {
            CloseScreen();
            return;
        }
        // Someone who became staff meanwhile is no patient, and must not
        // replace the staff member who is logged in.
        if (r == 2) m->Staff = staff;
    }
    const std::string server = DataModuleDB ? DataModuleDB->LastServerFaultText() : std::string();
    platform::ShowMessageBox(this,
                             server.empty() ? QStringLiteral("患者の情報取得に失敗しました。")
                                            : QStringLiteral("患者の情報を読めませんでした。\n") +
                                                  QString::fromStdString(server),
                             QStringLiteral("エラー"));
}

void TFormUserSelect::BtnCancelClick() { CloseScreen(); }

}  // namespace client
