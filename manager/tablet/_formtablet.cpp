#include "manager/tablet/_formtablet.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <algorithm>

#include "manager/people/Peopleui.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "manager/tablet/Datedlist.h"
#include "platform/MessageBox.h"

namespace manager {

using namespace ui;

namespace {

const QString kCaption = QStringLiteral("ソルヴァーネ");
const QString kFilter = QStringLiteral("タブレットのファイル (velmora.db *.db)");

void Info(QWidget* owner, const std::string& text) {
    platform::ShowMessageBox(owner, Q(text), kCaption, platform::MsgIcon::Information,
                             platform::MsgButtons::Ok);
}

void Error(QWidget* owner, const std::string& text) {
    platform::ShowMessageBox(owner, Q(text), kCaption, platform::MsgIcon::Error,
                             platform::MsgButtons::Ok);
}

// What a damaged file could not give up, per table.
std::string UnreadableText(const CTabletFile& file) {
    const std::vector<CTabletUnreadable>& lost = file.Unreadable();
    // A copy stopped before its end: the rest of the file is on the tablet still.
    std::string text =
        file.Cut() ? "ファイルが途中で切れています（コピーが最後まで終わっていないようです）。"
                     "切れた部分の記録は読み込めません（件数はわかりません）。読み込めた記録だけ"
                     "を取り込み、このファイルには取り込んだ記録の印を書き込みません。タブレット"
                     "からもう一度コピーしたファイルで取り込み直すと、残りの記録も取り込めます。\n"
                   : "";
    if (lost.empty()) return text;
    text +=
        "ファイルに壊れている部分があり、次の記録は読み込めませんでした（取り込めません）。"
        "読み込めた記録だけを取り込みます。\n";
    for (const CTabletUnreadable& u : lost) {
        text += "　" + u.Table + " ";
        if (u.Counted)
            text += std::to_string(u.Rows) + " 件";
        else if (u.Rows > 0)
            text += "少なくとも " + std::to_string(u.Rows) + " 件";
        else
            text += "（件数はわかりません）";
        if (!u.Counted && u.TailLost && u.Rows > 0) text += "（終わりの部分も読めません）";
        text += "\n";
    }
    return text;
}

}  // namespace

TFormTablet::TFormTablet(QWidget* owner) : TFormBase(owner) {
    setObjectName("FormTablet");
    SetCaption(QStringLiteral("タブレット取込"));
    Label1 = Label(this, QStringLiteral("タブレットのファイル（velmora.db）"), 12, 14, "Label1");
    EditFile = Make<QLineEdit>(this, "EditFile", 12, 36, 500, 24);
    EditFile->setReadOnly(true);
    BitBtnOpen = Button(this, "BitBtnOpen", QStringLiteral("ファイル選択"), 520, 34, 106, 28);
    Label(this, QStringLiteral("サーバーに追加する記録"), 12, 70, "Label3");
    ListPreview = Make<QTreeWidget>(this, "ListPreview", 12, 90, 614, 170);
    SetupReportList(ListPreview);
    SetColumns(ListPreview, {{"利用者", 150, Qt::AlignLeft},
                             {"ユーザーID", 74, Qt::AlignCenter},
                             {"結果", 56, Qt::AlignCenter},
                             {"指導記録", 70, Qt::AlignCenter},
                             {"読書位置・しおり", 110, Qt::AlignCenter},
                             {"指紋", 50, Qt::AlignCenter},
                             {"取り込まない", 90, Qt::AlignCenter}});
    Label2 = Label(this, QStringLiteral("取り込まない記録"), 12, 268, "Label2");
    MemoRefused = Make<QPlainTextEdit>(this, "MemoRefused", 12, 288, 614, 80);
    MemoRefused->setReadOnly(true);
    // Rows dated after today, each with its own choice; shown only when there are some.
    ListDated = MakeDatedList(this, 12, 328, 614, 40, true);
    ProgressBar1 = Make<QProgressBar>(this, "ProgressBar1", 12, 380, 400, 22);
    ProgressBar1->setFormat(QStringLiteral("%v / %m 件"));
    ProgressBar1->hide();
    BitBtnImport = Button(this, "BitBtnImport", QStringLiteral("取り込み"), 526, 376, 100, 30);
    BitBtnImport->setEnabled(false);
    ButtonCancel = Button(this, "ButtonCancel", QStringLiteral("中止"), 420, 376, 100, 30);
    ButtonCancel->hide();
    work_ = std::make_unique<COffThread>(ProgressBar1, ButtonCancel);
    connect(BitBtnOpen, &QPushButton::clicked, this, [this] { BitBtnOpenClick(); });
    connect(BitBtnImport, &QPushButton::clicked, this, [this] { BitBtnImportClick(); });
    resize(DesignWidth, DesignHeight);
}

TFormTablet::~TFormTablet() = default;

std::exception_ptr TFormTablet::OffThread(
    const std::function<void(CDatabase&, COffThread&)>& work) {
    work_->showAfterMs = progressAfterMs;
    return work_->Run([&](CDatabase& db) { work(db, *work_); });
}

void TFormTablet::resizeEvent(QResizeEvent* e) {
    TFormBase::resizeEvent(e);
    LayOut();
}

void TFormTablet::LayOut() {
    // The lists take the height the main window gives; the buttons stay below them.
    const int spare = std::max(0, height() - DesignHeight);
    ListPreview->setGeometry(12, 90, 614, 170 + spare / 2);
    Label2->move(12, 268 + spare / 2);
    const int below = 80 + spare - spare / 2;
    // The dated rows' choices share the memo's place, below it.
    const int dated = ListDated->isVisibleTo(this) ? below / 2 : 0;
    MemoRefused->setGeometry(12, 288 + spare / 2, 614, below - dated);
    ListDated->setGeometry(12, 288 + spare / 2 + below - dated, 614, dated);
    ProgressBar1->move(12, 380 + spare);
    BitBtnImport->move(526, 376 + spare);
    ButtonCancel->move(420, 376 + spare);
}

void TFormTablet::Clear() {
    file_.Close();
    unsent_.clear();
    preview_ = {};
    ListPreview->clear();
    ListDated->clear();
    ListDated->hide();
    MemoRefused->clear();
    EditFile->clear();
    BitBtnImport->setEnabled(false);
}

void TFormTablet::ShowPlan(const CTabletPlan& plan) {
    ListPreview->clear();
    QString refused;
    if (plan.Unknown)
        refused += QStringLiteral(
            "このファイルには、どのシステムで作られたかの記録がありません。誰のファイルか分から"
            "ないため、どの利用者もこのシステムの利用者とは一致させず、取り込みの前に一人ずつ"
            "確かめます（ファイルの氏名・生年月日・ログインIDとサーバーのものを並べて示しま"
            "す）。\n");
    if (plan.HasChangedPeople()) {
        refused += plan.Unknown ? QStringLiteral("確かめる利用者:\n")
                                : QStringLiteral(
                                      "ファイルを作った後に氏名・生年月日が変わった利用者（取り"
                                      "込みの前に確認します）:\n");
        for (const CTabletPersonPlan& p : plan.People)
            if (!p.Changed.empty())
                refused += QStringLiteral("　ユーザーID %1 ").arg(p.UserID) + Q(p.Changed) + "\n";
    }
    std::vector<CDatedRow> dated;
    if (plan.HasFutureRows()) {
        refused += QStringLiteral(
            "今日より後の日付の記録（下の一覧で 1 件ずつ、取り込み方を選んでください。選ばない記録"
            "は取り込まず、ファイルに残します）:\n");
        for (const CTabletPersonPlan& p : plan.People)
            for (CDatedRow d : p.FutureRows) {
                refused += QStringLiteral("　") + Q(p.Name) +
                           QStringLiteral("（ユーザーID %1） ").arg(p.UserID) + Q(d.Label) + "\n";
                d.Person = p.Name;
                dated.push_back(std::move(d));
            }
    }
    ShowDatedRows(ListDated, dated);
    LayOut();
    for (const CTabletPersonPlan& p : plan.People) {
        auto n = [](int v) { return v ? QString::number(v) : QStringLiteral("－"); };
        // Not yet confirmed: listed as the file names them, never under a resident's name.
        const QString name = p.Changed.empty()
                                 ? Q(p.Name)
                                 : Q(p.FileName) + QStringLiteral("（ファイルの氏名・未確認）");
        AddRow(ListPreview,
               {name, QString::number(p.UserID), n(p.Add.Runs), n(p.Add.Sessions),
                n(p.Add.Positions), n(p.Add.Fingers), n(static_cast<int>(p.Refused.size()))},
               p.UserID);
        for (const std::string& r : p.Refused)
            refused += Q(p.Name) + QStringLiteral("（ユーザーID %1） ").arg(p.UserID) + Q(r) + "\n";
    }
    refused.prepend(Q(UnreadableText(file_)));
    if (plan.Adding() == 0)
        refused.prepend(
            QStringLiteral("このファイルの記録はすべてサーバーにあります（取り込む記録は"
                           "ありません）。\n"));
    MemoRefused->setPlainText(refused);
    BitBtnImport->setEnabled(plan.Adding() > 0);
}

void TFormTablet::ShowWorkerFailure(const std::exception_ptr& error) {
    if (work_ && work_->Unreachable())
        Msg().ShowMsg(ServerAwayText());
    else
        ShowErrorFor(error);
}

bool TFormTablet::ReadFile(const QString& path) {
    ListPreview->clear();
    MemoRefused->clear();
    EditFile->clear();
    BitBtnImport->setEnabled(false);
    BitBtnOpen->setEnabled(false);
    const std::string file = path.toStdString();
    std::exception_ptr error = OffThread([&](CDatabase& db, COffThread&) {
        // What the last reading held (a long history) is freed here, not by the window.
        file_.Close();
        unsent_.clear();
        preview_ = {};
        file_.Open(file);
        unsent_ = file_.ReadUnsent();
        preview_ = CDBTablet(&db).Preview(unsent_, file_.Installation());
    });
    BitBtnOpen->setEnabled(true);
    if (error) {
        Clear();
        try {
            std::rethrow_exception(error);
        } catch (const ETabletFile& e) {
            Error(this, e.what());
        } catch (...) {
            ShowWorkerFailure(std::current_exception());
        }
        return false;
    }
    EditFile->setText(path);
    ShowPlan(preview_);
    return true;
}

void TFormTablet::BitBtnOpenClick() {
    // Opens where the last file was chosen.
    static QString lastFolder;
    const QString cwd = QDir::currentPath();
    const QString path = platform::GetOpenFileName(
        this, QStringLiteral("タブレットのファイルを選択"), lastFolder, kFilter);
    QDir::setCurrent(cwd);
    if (path.isEmpty()) return;
    lastFolder = QFileInfo(path).absolutePath();
    ReadFile(path);
}

void TFormTablet::BitBtnImportClick() {
    if (!BitBtnImport->isEnabled()) return;
    if (platform::ShowMessageBox(this,
                                 QStringLiteral("タブレットの記録をサーバーに取り込みます。"
                                                "よろしいですか？"),
                                 kCaption, platform::MsgIcon::Question,
                                 platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
        return;
    // The preview's questions, asked before anything is stored.
    CTabletConsent consent;
    // What the preview showed: a person or a date that appears only later is left out.
    const CTabletPlan& shown = preview_;
    // One person at a time, いいえ the default: nobody is matched unasked.
    for (const CTabletPersonPlan& p : shown.People) {
        if (p.Changed.empty()) continue;
        std::string text =
            shown.Unknown
                ? "このファイルには、どのシステムで作られたかの記録がありません。誰のファイルか"
                  "分からないため、次の利用者がこのシステムの利用者と同じ人かどうかを確かめて"
                  "ください。\n"
                : "次の利用者は、このファイルを作った後にサーバーで氏名・生年月日が変わってい"
                  "ます（ファイルに記録がない利用者も含みます）。\n";
        text += "\nユーザーID " + std::to_string(p.UserID) + "\n　" + p.Changed + "\n";
        text +=
            "\n同じ人の記録として取り込みますか？（「いいえ」ではこの利用者の記録を取り込み"
            "ません）";
        if (platform::ShowMessageBox(this, Q(text), kCaption, platform::MsgIcon::Question,
                                     platform::MsgButtons::YesNo,
                                     platform::MsgDefault::Second) == platform::MsgResult::Yes)
            consent.SamePeople.insert(p.UserID);
    }
    // Each dated row as the carer chose it in the list (取り込まない unless chosen).
    std::vector<std::string> leftDated;
    consent.Dated = DatedChoices(ListDated, &leftDated);
    // The bar counts what will be added, as the questions were answered.
    int expected = 0;
    for (const CTabletPersonPlan& p : shown.People) {
        if (!p.Changed.empty() && !consent.Same(p.UserID)) continue;
        expected += p.Add.Sum();
    }
    expected = std::max(0, expected - static_cast<int>(leftDated.size()));
    BitBtnImport->setEnabled(false);
    BitBtnOpen->setEnabled(false);
    const std::string installation = file_.Installation();
    std::string unmarked;  // why the file could not record what was brought in
    std::string text;      // what was added; the plan itself (a mark per row) stays with the worker
    std::exception_ptr error = OffThread([&](CDatabase& db, COffThread& work) {
        work.SetTotal(expected);
        auto progress = [&](int done, int) { work.Step(done); };
        const CTabletPlan plan =
            CDBTablet(&db).Import(unsent_, progress, installation, consent, expected);
        // Only once the server has committed: the file then records what it sent.
        try {
            file_.RecordSent(plan.Marks, plan.LeftOut);
        } catch (const ETabletFile& e) {
            unmarked = e.what();
        }
        text = TabletPlanText(plan, true);
    });
    if (error) {
        ProgressBar1->hide();
        BitBtnOpen->setEnabled(true);
        // Rolled back whole: the server and the file are as they were.
        try {
            std::rethrow_exception(error);
        } catch (const ECancelled&) {
            Info(this,
                 "取り込みを中止しました。サーバーにもタブレットのファイルにも何も書き込んでいま"
                 "せん。");
        } catch (...) {
            if (work_->Lost())
                Error(this,
                      "サーバーとの接続が切れたため、タブレットの記録は何も保存していません（ファ"
                      "イルもそのままです）。サーバーが動いていることを確かめてから、もう一度「取"
                      "り込み」を押してください。");
            else
                ShowWorkerFailure(std::current_exception());
        }
        ReadFile(EditFile->text());
        return;
    }
    ProgressBar1->hide();
    BitBtnOpen->setEnabled(true);
    const QString path = EditFile->text();
    if (file_.Damaged()) text += "\n\n" + UnreadableText(file_);
    if (!unmarked.empty())
        text += "\n" + unmarked +
                "\nサーバーにある記録は、もう一度取り込んでも二重には追加されません。";
    Info(this, text);
    ReadFile(path);
}

}  // namespace manager
