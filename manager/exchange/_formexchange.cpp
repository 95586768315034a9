#include "manager/exchange/_formexchange.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "manager/people/Peopleui.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/Editfilter.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "manager/tablet/Datedlist.h"
#include "platform/Application.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/SafeFolder.h"
#include "platform/TextLimit.h"

namespace manager {

using namespace ui;

namespace {

const QString kFilter = QStringLiteral("ユーザーデータファイル(*.dat)");

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name, int x, int y, int w) {
    auto* e = Make<QLineEdit>(parent, name, x, y, w, 24);
    e->setReadOnly(true);
    return e;
}

// A file (or a patient's rows) refused on its content names every record
// and item that fails, in one box; any other failure is shown as everywhere.
// A worker that could not reach the server says so by name, as the window's own actions do.
void ShowFailure(const std::exception_ptr& error, bool exporting = false,
                 const COffThread* worker = nullptr) {
    try {
        std::rethrow_exception(error);
    } catch (const EExchangeFile& e) {
        Msg().ShowMsg(ExchangeRefusalText(e, exporting));
    } catch (const EDatabaseError&) {
        if (worker && worker->Unreachable())
            Msg().ShowMsg(ServerAwayText(worker->ConnectFault()));
        else
            ShowErrorFor(error);
    } catch (...) {
        ShowErrorFor(error);
    }
}

// The photo as the import page shows it: a JPEG picture.
bool PhotoReadable(const std::string& hex) {
    std::vector<unsigned char> bytes;
    QImage img;
    return TDataModuleDB::HexToBin(hex, bytes) &&
           img.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG");
}

// What a login ID may hold, checked as the user screen's edit would: the
// first failure, or "".
std::string LoginIdFailure(const std::string& login) {
    for (unsigned char ch : login)
        if (ch < 0x20 || ch == 0x7F) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
            return std::string("「ログインID」に制御文字（") + code + "）があります。";
        }
    const std::string bad = platform::FirstCharNotInCp932(platform::NormalizeCp932Text(login));
    if (bad.empty()) return {};
    const std::string text = platform::Cp932RefusalMessage("ログインID", bad);
    return text.substr(0, text.find('\n'));
}

void Info(QWidget* owner, const std::string& text) {
    platform::ShowMessageBox(owner, QString::fromStdString(text), QStringLiteral("ソルヴァーネ"),
                             platform::MsgIcon::Information, platform::MsgButtons::Ok);
}

}  // namespace

// Two carers bringing in one new person at once: the one who comes second
// finds the login ID taken while storing, after the screen's own check.
std::string TFormExchange::LoginTakenText(const CImportPerson& p) {
    std::string same;
    try {
        same = data_.FindSamePerson(p.FamilyNameKana, p.NameKana, p.FamilyName, p.Name, p.Birthday);
    } catch (...) {
    }
    if (!same.empty())
        return p.FamilyName + " " + p.Name +
               " さんは、このインポートの間に別の操作（別の画面かコンピューター）で登録されました。"
               "このインポートでは何も登録していません。\nもう一度「インポート」を押し、同じ人とし"
               "て取り込むと、まだない記録だけが追加されます。";
    return "ログインID「" + p.LoginID +
           "」は、このインポートの間に別の操作で使われました。このインポートでは何も登録していま"
           "せん。\n別のログインIDを入力して、もう一度「インポート」を押してください。";
}

TFormExchange::TFormExchange(QWidget* owner)
    : TFormBase(owner), data_(DataModuleDB ? &DataModuleDB->Database : nullptr) {
    setObjectName("FormExchange");
    SetCaption(QStringLiteral("データ移行"));
    PageControl = Make<QTabWidget>(this, "PageControl", 2, 2, DesignWidth - 4, DesignHeight - 4);
    TabSheetExport = new QWidget;
    TabSheetExport->setObjectName("TabSheetExport");
    TabSheetImport = new QWidget;
    TabSheetImport->setObjectName("TabSheetImport");
    PageControl->addTab(TabSheetExport, QStringLiteral("エクスポート"));
    PageControl->addTab(TabSheetImport, QStringLiteral("インポート"));
    BuildExportPage();
    BuildImportPage();
    for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) {
        bar->setFormat(QStringLiteral("%v / %m 件"));
        bar->hide();
    }
    for (QPushButton* b : {ButtonCancel1, ButtonCancel2}) b->hide();
    exportWork_ = std::make_unique<COffThread>(ProgressBar1, ButtonCancel1);
    importWork_ = std::make_unique<COffThread>(ProgressBar2, ButtonCancel2);
    resize(DesignWidth, DesignHeight);

    CCommonFunc::SetUserListColumns(ListUser);
    ComboListInstitution->addItem(QStringLiteral("すべての施設"), 0);
    // Nothing above the screen's creation catches a failure: it is shown
    // here and the lists stay as far as they were filled.
    try {
        CQuery& q = DataModuleDB->QueryInstitution;
        DataModuleDB->OpenInstitutions();
        for (q.First(); !q.Eof(); q.Next()) {
            const QString name = Q(q.FieldByName("Name").AsString());
            const int id = q.FieldByName("InstitutionID").AsInteger();
            ComboInstitution->addItem(name, id);
            ComboListInstitution->addItem(name, id);
        }
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
    ComboListInstitution->setCurrentIndex(0);
    ComboInstitution->setCurrentIndex(-1);
    BitBtnImport->setEnabled(false);
    PageControl->setCurrentWidget(TabSheetExport);
    ListPatients();
}

TFormExchange::~TFormExchange() {
    photoText_.clear();
    // the embedded file object closes whatever it still holds
}

void TFormExchange::resizeEvent(QResizeEvent* e) {
    TFormBase::resizeEvent(e);
    PageControl->setGeometry(rect().adjusted(2, 2, -2, -2));
    // The list takes the height the main window gives; the button stays below it.
    const int h = std::max(200, PageControl->height() - 67 - 80);
    ListUser->setGeometry(4, 67, 620, h);
    BitBtnExport->move(524, 67 + h + 10);
    ProgressBar1->move(4, 67 + h + 14);
    ButtonCancel1->move(418, 67 + h + 10);
    ListDated->setGeometry(4, 372, 620, std::max(48, TabSheetImport->height() - 376));
}

void TFormExchange::BuildExportPage() {
    QWidget* p = TabSheetExport;
    Label1 = Label(p, QStringLiteral("対象施設"), 12, 14, "Label1");
    ComboListInstitution = Make<QComboBox>(p, "ComboListInstitution", 76, 10, 220, 24);
    ComboListInstitution->setMaxVisibleItems(30);
    TabUserSelect = Make<QTabBar>(p, "TabUserSelect", 4, 42, 636, 25);
    for (const char* t : {"全", "あ行", "か行", "さ行", "た行", "な行", "は行", "ま行", "や行",
                          "ら行", "わ行", "他"})
        TabUserSelect->addTab(QString::fromUtf8(t));
    TabUserSelect->setExpanding(false);
    TabUserSelect->setUsesScrollButtons(false);
    TabUserSelect->setStyleSheet(
        QStringLiteral("QTabBar::tab { width: 51px; height: 23px; padding: 0; }"));
    TabUserSelect->setAttribute(Qt::WA_Hover, true);
    ListUser = Make<QTreeWidget>(p, "ListUser", 4, 67, 620, 270);
    SetupReportList(ListUser);
    // The chosen row stays marked while the focus is on the button.
    QPalette pal = ListUser->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    ListUser->setPalette(pal);
    ListUser->setStyleSheet(ListUser->styleSheet() +
                            QStringLiteral(" QTreeView::item:selected { background: #0078d7; "
                                           "color: white; }"));
    BitBtnExport = Button(p, "BitBtnExport", QStringLiteral("エクスポート"), 524, 346, 100, 30);
    ProgressBar1 = Make<QProgressBar>(p, "ProgressBar1", 4, 350, 400, 22);
    ButtonCancel1 = Button(p, "ButtonCancel1", QStringLiteral("中止"), 418, 346, 100, 30);

    connect(ComboListInstitution, &QComboBox::activated, this, [this] { ListPatients(); });
    connect(TabUserSelect, &QTabBar::currentChanged, this, [this] { ListPatients(); });
    connect(ListUser, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateExportButton(); });
    connect(BitBtnExport, &QPushButton::clicked, this, [this] { BitBtnExportClick(); });
}

void TFormExchange::BuildImportPage() {
    QWidget* p = TabSheetImport;
    GroupBox2 = Make<QGroupBox>(p, "GroupBox2", 4, 4, 620, 236);
    GroupBox2->setTitle(QStringLiteral("基本情報"));
    QWidget* g = GroupBox2;
    Label(g, QStringLiteral("氏名カナ"), 12, 28);
    EditKana1 = ReadOnlyEdit(g, "EditKana1", 90, 24, 130);
    EditKana2 = ReadOnlyEdit(g, "EditKana2", 226, 24, 130);
    Label(g, QStringLiteral("氏名"), 12, 58);
    EditName1 = ReadOnlyEdit(g, "EditName1", 90, 54, 130);
    EditName2 = ReadOnlyEdit(g, "EditName2", 226, 54, 130);
    Label(g, QStringLiteral("所属施設"), 12, 88);
    ComboInstitution = Make<QComboBox>(g, "ComboInstitution", 90, 84, 266, 24);
    ComboInstitution->setMaxVisibleItems(30);
    Label(g, QStringLiteral("性別"), 12, 118);
    EditSex = ReadOnlyEdit(g, "EditSex", 90, 114, 80);
    Label(g, QStringLiteral("生年月日"), 12, 148);
    EditYear = ReadOnlyEdit(g, "EditYear", 90, 144, 52);
    Label(g, QStringLiteral("年"), 146, 148);
    EditMonth = ReadOnlyEdit(g, "EditMonth", 166, 144, 36);
    Label(g, QStringLiteral("月"), 206, 148);
    EditDay = ReadOnlyEdit(g, "EditDay", 226, 144, 36);
    Label(g, QStringLiteral("日"), 266, 148);
    Label(g, QStringLiteral("最終学歴"), 12, 178);
    EditSchool = ReadOnlyEdit(g, "EditSchool", 90, 174, 160);
    Label(g, QStringLiteral("利き手"), 12, 208);
    EditHand = ReadOnlyEdit(g, "EditHand", 90, 204, 80);
    ImagePhoto = Make<QLabel>(g, "ImagePhoto", 440, 22, 150, 190);
    ImagePhoto->setAlignment(Qt::AlignCenter);
    ImagePhoto->hide();

    GroupBox1 = Make<QGroupBox>(p, "GroupBox1", 4, 246, 360, 118);
    GroupBox1->setTitle(QStringLiteral("ログイン情報"));
    Label(GroupBox1, QStringLiteral("ログインID"), 12, 28);
    EditLoginID = Make<QLineEdit>(GroupBox1, "EditLoginID", 120, 24, 160, 24);
    platform::LimitTextField(EditLoginID, platform::LoginTextLimit(QStringLiteral("ログインID")));
    EditLoginID->setAttribute(Qt::WA_InputMethodEnabled, false);
    CLetterDigitFilter::Install(EditLoginID);
    Label(GroupBox1, QStringLiteral("パスワード"), 12, 58);
    EditPasswd = ReadOnlyEdit(GroupBox1, "EditPasswd", 120, 54, 160);
    Label(GroupBox1, QStringLiteral("パスワード確認"), 12, 88);
    EditPasswdConfirm = ReadOnlyEdit(GroupBox1, "EditPasswdConfirm", 120, 84, 160);
    for (QLineEdit* e : {EditPasswd, EditPasswdConfirm}) e->setEchoMode(QLineEdit::Password);

    BitBtnOpen = Button(p, "BitBtnOpen", QStringLiteral("読み込み"), 420, 334, 98, 30);
    BitBtnImport = Button(p, "BitBtnImport", QStringLiteral("インポート"), 526, 334, 98, 30);
    ProgressBar2 = Make<QProgressBar>(p, "ProgressBar2", 372, 262, 252, 22);
    ButtonCancel2 = Button(p, "ButtonCancel2", QStringLiteral("中止"), 526, 292, 98, 30);
    // Below the page's fields, in the height the main window gives.
    ListDated = MakeDatedList(p, 4, 372, 620, 100, false);
    connect(BitBtnOpen, &QPushButton::clicked, this, [this] { BitBtnOpenClick(); });
    connect(BitBtnImport, &QPushButton::clicked, this, [this] { BitBtnImportClick(); });
}

void TFormExchange::ListPatients() {
    ListUser->clear();
    try {
        const int idx = ComboListInstitution->currentIndex();
        const int institution = idx > 0 ? ComboListInstitution->itemData(idx).toInt() : 0;
        for (const CExchangeListRow& r :
             data_.ListPatients(institution, TabUserSelect->currentIndex())) {
            QTreeWidgetItem* item =
                AddRow(ListUser,
                       {Q(r.FullName), Q(r.SexName), QString(), Q(r.LoginID),
                        r.HasFingerprint ? QStringLiteral("○") : QString(), Q(r.InstitutionName)},
                       r.UserID);
            CCommonFunc::ShowAge(item, 2, r.Birthday);
            for (int c : {1, 2, 4}) item->setTextAlignment(c, Qt::AlignCenter);
        }
        CCommonFunc::FitColumn(ListUser, 2);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
    UpdateExportButton();
}

void TFormExchange::UpdateExportButton() {
    BitBtnExport->setEnabled(!ListUser->selectedItems().isEmpty());
}

void TFormExchange::BitBtnExportClick() {
    if (ListUser->selectedItems().isEmpty()) return;
    const std::string userId =
        std::to_string(ListUser->selectedItems().front()->data(0, Qt::UserRole).toInt());
    const QString cwd = QDir::currentPath();
    const QString path = platform::GetSaveFileName(this, QString(), QString(), kFilter, "dat");
    QDir::setCurrent(cwd);
    if (path.isEmpty()) return;
    // A person's whole record: only where no other account can take it, as a dump.
    if (const std::string refused = platform::RefusedFolderText(
            QFile::encodeName(QFileInfo(path).absolutePath()).toStdString());
        !refused.empty()) {
        platform::ShowMessageBox(this, QString::fromStdString(refused),
                                 platform::ApplicationTitle(), platform::MsgIcon::Error);
        return;
    }
    int leftOut = 0;
    bool written = false;
    BitBtnExport->setEnabled(false);
    auto exportFile = [&](bool leaveOut) {
        return OffThread(*exportWork_, [&](CDBExchange& data) {
            written = data.Export(userId, path.toStdString(), UserDataExchange, PhotoReadable,
                                  leaveOut, &leftOut);
        });
    };
    std::exception_ptr error = exportFile(false);
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const EExchangeFile& e) {
            // Rows no screen can change (runs, written tests, a menu) never
            // keep a patient here: they are named, and the file can be
            // written without them. A user record that fails is mended in
            // the user screen.
            if (!e.UserRecord) {
                const std::string question = ExchangeLeaveOutQuestion(e);
                if (platform::ShowMessageBox(
                        this, QString::fromStdString(question), QStringLiteral("ソルヴァーネ"),
                        platform::MsgIcon::Question,
                        platform::MsgButtons::YesNo) != platform::MsgResult::Yes) {
                    UpdateExportButton();
                    return;
                }
                error = exportFile(true);
            }
        } catch (...) {
        }
    }
    ProgressBar1->hide();
    UpdateExportButton();
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const ECancelled&) {
            platform::ShowMessageBox(
                this,
                QStringLiteral(
                    "エクスポートを中止しました。ファイルは書き出していません（同じ名前の"
                    "ファイルがあれば、そのままです）。"),
                QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Information,
                platform::MsgButtons::Ok);
        } catch (...) {
            ShowFailure(std::current_exception(), true, exportWork_.get());
        }
        return;
    }
    if (!written) {
        if (UserDataExchange.LastWriteFault() == UserDataReadFault::Held)
            platform::ShowMessageBox(
                this,
                QString::fromStdString(
                    "「" + QFileInfo(path).fileName().toStdString() +
                    "」は、ほかのプログラムが開いて使っているため、書き出せませんでした。"
                    "ファイルは書き換えていません。\nそのプログラムでファイルを閉じてから、もう一度"
                    "エクスポートしてください（別の名前で保存することもできます）。"),
                QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Error, platform::MsgButtons::Ok);
        else if (UserDataExchange.LastWriteFault() == UserDataReadFault::NotFile)
            platform::ShowMessageBox(
                this,
                QString::fromStdString(
                    "「" + QFileInfo(path).fileName().toStdString() + "」には書き出せません。" +
                    UserDataExchange.LastOpenReason() + "\n別の名前で保存してください。"),
                QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Error, platform::MsgButtons::Ok);
        else
            Msg().ShowMsg("E001");
        return;
    }
    ShowDone(leftOut > 0 ? "\n\nインポートできない " + std::to_string(leftOut) +
                               " 件のデータを除いてエクスポートしました。"
                         : std::string());
}

std::exception_ptr TFormExchange::OffThread(COffThread& worker,
                                            const std::function<void(CDBExchange&)>& work) {
    worker.showAfterMs = progressAfterMs;
    return worker.Run([&](CDatabase& db) {
        CDBExchange data(&db);
        data.Progress = [&](int done, int total) {
            worker.SetTotal(total);
            worker.Step(done);
        };
        work(data);
    });
}

void TFormExchange::ClearImportPage() {
    for (QLineEdit* e : {EditKana1, EditKana2, EditName1, EditName2, EditSex, EditYear, EditMonth,
                         EditDay, EditSchool, EditHand, EditLoginID, EditPasswd, EditPasswdConfirm})
        e->clear();
    ComboInstitution->setCurrentIndex(-1);
    photoText_.clear();
    person_ = CImportPerson();
    rest_.reset();
    textFontSize_ = 0;
    ImagePhoto->clear();
    ImagePhoto->hide();
    ShowDatedRows(ListDated, {});
    BitBtnImport->setEnabled(false);
}

bool TFormExchange::ReadFile(const QString& path) {
    std::vector<std::string> v;
    rest_.reset();
    ShowDatedRows(ListDated, {});
    // A file held elsewhere or not Shift_JIS is no fault of its sender.
    auto unread = [&](std::string line) {
        EExchangeFile e(std::move(line));
        const UserDataReadFault f = UserDataExchange.LastReadFault();
        e.Unread = f == UserDataReadFault::Held || f == UserDataReadFault::NotCp932;
        return e;
    };
    if (!UserDataExchange.OpenRead(path.toStdString())) throw unread(OpenFailure(UserDataExchange));
    if (!UserDataExchange.ReadRecord(v)) throw unread(ReadFailure(UserDataExchange, udkUser));
    // Every value of the person is checked here, before any question.
    CExchangeCheck check;
    CImportPerson p = CDBExchange::PersonFromRecord(v, check);
    if (!check.Failed()) CDBExchange::CheckPerson(p, data_.LoadMasters(), check);
    EditKana1->setText(Q(p.FamilyNameKana));
    EditKana2->setText(Q(p.NameKana));
    EditName1->setText(Q(p.FamilyName));
    EditName2->setText(Q(p.Name));
    const QString birthday = Q(p.Birthday);
    EditYear->setText(birthday.mid(0, 4));
    EditMonth->setText(birthday.mid(4, 2));
    EditDay->setText(birthday.mid(6, 2));
    EditLoginID->setText(Q(p.LoginID));
    // The stored password value travels as it is, but no edit ever holds it.
    EditPasswd->clear();
    EditPasswdConfirm->clear();
    const std::pair<QLineEdit*, std::pair<const char*, int>> codes[] = {
        {EditSex, {"SEX", p.Sex}},
        {EditSchool, {"SCHOOL_EDUCATION", p.SchoolEducation}},
        {EditHand, {"DOMINANT_HAND", p.DominantHand}}};
    for (const auto& [edit, code] : codes) {
        bool found = false;
        const std::string name = data_.CodeName(code.first, code.second, found);
        if (found) edit->setText(Q(name));
    }
    textFontSize_ = p.TextFontSize;
    photoText_.clear();
    if (UserDataExchange.Header().hasPhoto != 0 && !UserDataExchange.ReadString(photoText_))
        throw unread(ReadFailure(UserDataExchange, -1));
    // Stored as every picture and template is: upper-case digits.
    for (char& ch : photoText_)
        if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 'a' + 'A');
    if (!photoText_.empty()) {
        CDBExchange::CheckPhoto(photoText_, check);
        if (!check.Failed() && !PhotoReadable(photoText_)) {
            check.At(udkUser);
            check.Fail("PhotoFile", "", "JPEG 画像として読み込めません。");
        }
    }
    check.ThrowIfFailed();
    CCommonFunc::ShowPhoto(ImagePhoto, photoText_);
    if (!photoText_.empty() && !ImagePhoto->pixmap().isNull())
        ImagePhoto->setPixmap(ImagePhoto->pixmap().scaled(ImagePhoto->size(), Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation));
    p.PhotoFile = photoText_;
    person_ = std::move(p);
    return true;
}

void TFormExchange::BitBtnOpenClick() {
    const QString cwd = QDir::currentPath();
    const QString path = platform::GetOpenFileName(this, QString(), QString(), kFilter);
    QDir::setCurrent(cwd);
    if (path.isEmpty()) return;
    BitBtnImport->setEnabled(false);
    ComboInstitution->setCurrentIndex(-1);
    try {
        ReadFile(path);
    } catch (...) {
        UserDataExchange.CloseRead();
        ShowFailure(std::current_exception());
        return;
    }
    BitBtnImport->setEnabled(true);
}

bool TFormExchange::ValidateImport() {
    const std::string login = S(EditLoginID->text());
    std::vector<std::string> failed;
    if (ComboInstitution->currentIndex() < 0) failed.push_back("E029");
    if (login.empty()) {
        failed.push_back("E030");
    } else {
        try {
            if (data_.LoginIdUsed(login)) failed.push_back("E034");
        } catch (...) {
            ShowErrorFor(std::current_exception());
            Msg().ShowValidation(failed);
            return false;
        }
    }
    return Msg().ShowValidation(failed);
}

bool TFormExchange::CheckFileRest() {
    if (rest_) return true;
    // The rest of the file, read and checked whole before any question: a
    // file that cannot be stored is refused before the staff decide anything
    // about it.
    CImportRest rest;
    BitBtnOpen->setEnabled(false);
    BitBtnImport->setEnabled(false);
    std::exception_ptr error = OffThread(*importWork_, [&](CDBExchange& data) {
        CExchangeCheck check;
        rest = CDBExchange::ReadRest(UserDataExchange, check);
        std::vector<size_t> retired;  // left out by the import, and named then
        CDBExchange::CheckRest(rest, data.LoadMasters(), check, &retired);
        check.ThrowIfFailed();
        futureRows_ = CDBExchange::FutureRows(rest);
    });
    BitBtnOpen->setEnabled(true);
    ProgressBar2->hide();
    if (error) {
        // The file's position is lost: it has to be read again.
        UserDataExchange.CloseRead();
        try {
            std::rethrow_exception(error);
        } catch (const ECancelled&) {
            Info(this, "読み込みを中止しました。何も登録していません。");
        } catch (...) {
            ShowFailure(std::current_exception(), false, importWork_.get());
        }
        return false;
    }
    // A cut copy: its whole records are offered, nothing stored unasked.
    if (rest.Cut &&
        platform::ShowMessageBox(this, QString::fromStdString(ExchangeCutQuestion(rest)),
                                 QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Question,
                                 platform::MsgButtons::YesNo,
                                 platform::MsgDefault::Second) != platform::MsgResult::Yes) {
        UserDataExchange.CloseRead();
        Info(this, "何も登録していません。");
        return false;
    }
    BitBtnImport->setEnabled(true);
    rest_ = std::move(rest);
    return true;
}

void TFormExchange::BitBtnImportClick() {
    if (!BitBtnImport->isEnabled()) return;
    if (!CheckFileRest()) return;
    // Records dated after today are decided one by one before anything else is asked.
    if (!futureRows_.empty() && ListDated->topLevelItemCount() == 0) {
        ShowDatedRows(ListDated, futureRows_);
        Info(this, "このファイルには、今日より後の日付の記録が " +
                       std::to_string(futureRows_.size()) +
                       " 件あります（記録したコンピューターの時計が違っていたかもしれません）。"
                       "\n下の一覧で 1 件ずつ取り込み方（取り込まない・この日付のまま・今日の日付"
                       "に直す）を選んでから、もう一度「インポート」を押してください。選ばない記録"
                       "は取り込みません。");
        return;
    }
    // The login ID typed or pasted (the key filter does not see a paste)
    // must be one the clients can read; the same step as the file's checks.
    const std::string loginFailure = LoginIdFailure(S(EditLoginID->text()));
    if (!loginFailure.empty()) {
        Msg().ShowMsg(Msg().ValidationMessage({loginFailure}));
        return;
    }
    std::string existing;
    bool deleted = false;
    try {
        existing =
            data_.FindSamePerson(person_.FamilyNameKana, person_.NameKana, person_.FamilyName,
                                 person_.Name, person_.Birthday, &deleted);
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return;
    }
    if (!existing.empty()) {
        const int answer = Msg().ShowMsg("S001");
        if (answer == mrCancel) return;
        if (answer == mrNo) existing.clear();
    }
    if (existing.empty() && !ValidateImport()) return;

    // Each record dated after today (a machine whose clock was wrong) as the carer chose for it
    // in the list; not chosen, it is left out.
    std::vector<std::string> leftDated;
    const CDatedChoices dated = DatedChoices(ListDated, &leftDated);
    int today = 0;
    for (const auto& [row, choice] : dated) today += choice == CDatedChoice::Today;

    const bool cut = rest_->Cut;
    const size_t cutRuns = rest_->Runs.size(), cutTests = rest_->WriteTests.size();
    CImportPerson p = person_;
    p.LoginID = S(EditLoginID->text());
    p.InstitutionID = std::to_string(ComboValue(ComboInstitution));
    p.TextFontSize = textFontSize_;
    p.PhotoFile = photoText_;
    CImportResult result;
    BitBtnOpen->setEnabled(false);
    BitBtnImport->setEnabled(false);
    // A long history is copied and freed by the worker too, never by the window.
    std::exception_ptr error = OffThread(*importWork_, [&](CDBExchange& data) {
        if (!dated.empty()) {
            const CImportRest rest = CDBExchange::WithDatedChoices(*rest_, dated);
            result = data.Import(p, existing, rest);
        } else {
            result = data.Import(p, existing, *rest_);
        }
        rest_.reset();
    });
    BitBtnOpen->setEnabled(true);
    ProgressBar2->hide();
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const ELoginIdTaken&) {
            // Nothing stored; the file's records are still in hand.
            BitBtnImport->setEnabled(true);
            Info(this, LoginTakenText(p));
            return;
        } catch (const ECancelled&) {
            BitBtnImport->setEnabled(true);
            Info(this,
                 "インポートを中止しました。何も登録していません。もう一度「インポート」を押すと、"
                 "はじめから取り込みます。");
            return;
        } catch (...) {
            // The file's position is lost: it has to be read again.
            UserDataExchange.CloseRead();
            ShowFailure(std::current_exception(), false, importWork_.get());
            return;
        }
    }
    UserDataExchange.CloseRead();
    std::string notes;
    if (!result.ItemsLeftOut.empty()) {
        notes +=
            "\n\nトレーニングメニューの次の項目は、このシステムでは使われなくなった条件のため"
            "登録しませんでした。";
        for (const std::string& item : result.ItemsLeftOut) notes += "\n  - " + item;
        if (result.GroupLeftOut)
            notes += "\nメニューに残る項目がないため、トレーニングメニューは登録していません。";
    }
    if (result.WriteTestsWithoutInstitution > 0) {
        std::string ids;
        for (int id : result.UnknownInstitutions)
            ids += (ids.empty() ? "" : "、") + std::to_string(id);
        notes += "\n\n筆記試験履歴の " + std::to_string(result.WriteTestsWithoutInstitution) +
                 " 件は、ファイルの施設番号（" + ids +
                 "）がどのホームの施設か分からないため、施設を「" + kUnknownInstitution +
                 "」として登録しました。";
    }
    if (today > 0)
        notes += "\n\n今日より後の日付の " + std::to_string(today) +
                 " 件は、日付を今日に直して取り込みました。";
    if (!leftDated.empty()) {
        notes += "\n\n今日より後の日付の次の " + std::to_string(leftDated.size()) +
                 " 件は取り込みませんでした（ファイルにはそのまま残っています）。";
        for (size_t i = 0; i < leftDated.size() && i < 10; ++i) notes += "\n　" + leftDated[i];
        if (leftDated.size() > 10)
            notes += "\n　ほか " + std::to_string(leftDated.size() - 10) + " 件";
    }
    if (cut)
        notes += "\n\nファイルが途中で切れていたため、読み込めた記録だけを取り込みました（" +
                 EExchangeFile::Record(udkTrainingHistory) + " " + std::to_string(cutRuns) +
                 " 件、" + EExchangeFile::Record(udkWriteTestHistory) + " " +
                 std::to_string(cutTests) + " 件）。";
    if (!existing.empty() && deleted)
        notes += "\n\nこのユーザーは削除されているため、一覧には表示されません。";
    // The format has no place for them: a carer looking for them here is told where they are.
    notes += "\n\n" + std::string(kSessionsStayNote);
    ShowDone(notes);
    ClearImportPage();
    // The export page's list shows the person brought in.
    ListPatients();
}

void TFormExchange::ShowDone(const std::string& notes) {
    if (notes.empty()) {
        Msg().ShowMsg("I011");
        return;
    }
    platform::ShowMessageBox(this, QString::fromStdString(Msg().MessageText("I011") + notes),
                             QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Information,
                             platform::MsgButtons::Ok);
}

}  // namespace manager
