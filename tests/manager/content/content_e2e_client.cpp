// Through the shared database: a menu composed in the manager runs item by
// item on the client, and a reading text registered in the manager is copied
// by the client when it starts and offered to its reading exercise.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <type_traits>

#include "client/Dbmain.h"
#include "client/_formmenurecommend.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/_formgroupplay.h"
#include "exercises/_formplayondokureibun.h"
#include "manager/content/Registercontent.h"
#include "manager/content/_dlgtrainingdetail.h"
#include "manager/content/_formreadingtextsetup.h"
#include "manager/content/_formtrainingdetail.h"
#include "manager/people/Registerpeople.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "manager/shell/_formmain.h"
#include "platform/Cp932.h"
#include "tests/client/screens_fixture.h"
#include "tests/manager/ManagerEnv.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/manager/Screenpress.h"
#include "tests/support/PersonInput.h"
#include "tests/support/Waits.h"

using namespace screenstest;

namespace {

class ContentRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        // The client's session makes the database; the manager connects to the same one.
        session = std::make_unique<ClientSession>(Mode::Server);
        const std::string dbname = qEnvironmentVariable("SOLVANE_PG_DBNAME").toStdString();
        mtest::WriteDataSource(dir.path().toStdString(), solvane::test::Env("PGHOST"),
                               solvane::test::Env("PGPORT"), dbname);
        dm = std::make_unique<manager::TDataModuleDB>();
        manager::DataModuleDB = dm.get();
        manager::DataModuleMsg = &messages;
        manager::gCommonFunc.AttachDatabase(&dm->Database);
        ASSERT_TRUE(dm->ConnectPq());
        dm->Database.Open();
    }
    void TearDown() override {
        manager::gCommonFunc.AttachDatabase(nullptr);
        dm.reset();
        manager::DataModuleDB = nullptr;
        manager::DataModuleMsg = nullptr;
        manager::CDBMain::Release();
        session.reset();
    }

    void AddClick123(manager::TFormTrainingDetail& editor, int levelIndex) {
        ptest::OnNextModal([levelIndex](QWidget* w) {
            auto* dlg = static_cast<manager::TDlgTrainingDetail*>(w);
            mtest::ChooseIn(dlg->ComboTraining, dlg->ComboTraining->findData(1));
            mtest::ChooseIn(dlg->ComboLevel, levelIndex);
            EXPECT_TRUE(solvane::test::Press(dlg->BitBtnSet));
        });
        EXPECT_TRUE(solvane::test::Press(editor.ButtonAdd));
    }

    void Login() { session->LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234")); }

    QTemporaryDir dir;
    std::unique_ptr<ClientSession> session;
    std::unique_ptr<manager::TDataModuleDB> dm;
    manager::TDataModuleMsg messages;
    platform::ScopedMessageBoxRecorder boxes;
};

TEST_F(ContentRoadTest, AMenuComposedInTheManagerRunsItemByItemOnTheClient) {
    session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    {
        manager::TFormTrainingDetail editor;
        editor.show();
        editor.LoadTrainingMenu(1, "", "");
        mtest::TypeOver(editor.EditName, QStringLiteral("朝のクリック"));
        AddClick123(editor, 0);
        AddClick123(editor, 1);
        ASSERT_EQ(editor.ListTraining->topLevelItemCount(), 2);
        EXPECT_TRUE(solvane::test::Press(editor.BitBtnIns));
        ASSERT_FALSE(editor.GroupID.empty());
    }

    platform::ScopedFakeClock clock(100);
    session->Start();
    Login();
    session->ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
    auto* menu = session->Find<client::TFormMenuRecommend>(QStringLiteral("FormMenuRecommend"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->MenuButtons[0]->Caption(), QStringLiteral("朝のクリック"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));
    auto* run = session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->ListView1->topLevelItemCount(), 2);
    session->ClickButton(QStringLiteral("LabelButtonNext"));
    for (int item = 0; item < 2; ++item) {
        client::TFormPlayClick123* play = session->Click123();
        ASSERT_NE(play, nullptr) << item;
        session->ClickButton(QStringLiteral("LabelButtonExplainNext"));
        session->ClickButton(QStringLiteral("LabelButtonPlayStart2"));
        // Level 1 has 5 circles, level 2 has 10.
        EXPECT_EQ(play->Game().Count(), 5 * (item + 1));
        session->PlayClick123(clock, 7000);
        ASSERT_EQ(play->Page, client::PAGE_OUTPUT);
        session->ClickButton(QStringLiteral("LabelButtonNextActionExit"));
    }
    ASSERT_TRUE(run->PanelPageOutput->isVisible());
    EXPECT_EQ(session->Scalar("SELECT string_agg(Level::text, ',' ORDER BY HistoryNo) FROM "
                              "tbl_TrainingHistory WHERE UserID = 2 AND TrainingID = 1"),
              "1,2");
}

TEST_F(ContentRoadTest, AReadingTextRegisteredInTheManagerIsCopiedAtTheClientsNextStart) {
    ASSERT_TRUE(session->Exec("DELETE FROM mst_TrainingReadingText; DELETE FROM mst_ReadingText"));
    {
        platform::ScopedFileDialogAnswers answers;
        const QString path = dir.filePath(QStringLiteral("melos.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(
            platform::ToCp932("メロスは激怒した。\n必ず、かの王を除かなければならぬ。\r")));
        f.close();
        answers.QueueAnswer(path);
        manager::TFormReadingTextSetup screen;
        screen.show();
        EXPECT_TRUE(solvane::test::Press(screen.BitBtnIns));
        mtest::TypeOver(screen.EditTitle, QStringLiteral("走れメロス"));
        mtest::TypeOver(screen.EditTitleKana, QStringLiteral("ハシレメロス"));
        mtest::TypeOver(screen.EditAuthor, QStringLiteral("太宰治"));
        EXPECT_TRUE(solvane::test::Press(screen.ButtonReadingTextAdd));
        EXPECT_TRUE(solvane::test::Press(screen.BitBtnExec));
        ASSERT_EQ(screen.ListReadingText->topLevelItemCount(), 1);
    }

    // The client's start: its stores open, then the one-shot refresh runs.
    client::CDBMain::Release();
    ASSERT_EQ(client::CDBMain::Instance()->LoadAll(), 0);
    client::TFormMain* main = session->Start();
    main->TimerDBLoadTimer();  // the start's one-shot refresh
    client::CDBOndokuReibun& reibun = client::CDBMain::Instance()->Reibun;
    ASSERT_EQ(reibun.Count, 1);
    EXPECT_EQ(reibun.EntryTitle(0), "走れメロス");
    EXPECT_EQ(reibun.EntryAuthor(0), "太宰治");
    ASSERT_EQ(reibun.Select(0), 0);
    EXPECT_EQ(reibun.Text.size(), 2u);
    QFile copy(QStringLiteral("sysdata/reibun/1.txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll().toStdString(),
              platform::ToCp932("メロスは激怒した。\r\n必ず、かの王を除かなければならぬ。\r\n"));
    EXPECT_EQ(client::CDBMain::Instance()->Dokusyo.Count, 0);

    // Its reading exercise lists it and opens it.
    const size_t shown = boxes.Count();
    session->ClickButton(QStringLiteral("LabelButtonGuest"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));  // 自由トレーニング
    session->ClickButton(QStringLiteral("LabelButtonPage3"));
    session->ClickButton(QStringLiteral("LabelButtonMenu3"));  // 文章の音読
    auto* play =
        session->Find<client::TFormPlayOndokuReibun>(QStringLiteral("FormPlayOndokuReibun"));
    ASSERT_NE(play, nullptr);
    ASSERT_EQ(play->Page, client::PAGE_INPUT);
    EXPECT_EQ(play->TitleButtons[0]->Caption(), QStringLiteral(" 【太宰治】　走れメロス"));
    EXPECT_FALSE(play->TitleButtons[1]->isVisible());
    session->ClickButton(QStringLiteral("LabelButton1"));
    ASSERT_EQ(play->Page, client::PAGE_PLAY);
    EXPECT_EQ(play->LabelPageNo->Caption(), QStringLiteral("1 / 1 頁"));
    EXPECT_EQ(boxes.Count(), shown);
}

// The staff guide's first day (docs/staff-guide.ja.md, 1.) as a carer follows it: the widgets are
// found by the captions the guide names (buttons, tabs, checkboxes, the labels of fields), in the
// login it names, and every press, key and choice goes in as a person's does, so a step that names
// a button, tab or field the screen does not have, or one a person could not reach, fails here;
// each step ends with what the guide says the screen then shows.
namespace readme {

QRect Within(QWidget* root, QWidget* w) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

// The one visible widget of kind W under root that shows caption.
template <class W>
W* Captioned(QWidget* root, const QString& caption) {
    std::vector<W*> found;
    for (W* w : root->findChildren<W*>())
        if constexpr (std::is_same_v<W, QGroupBox>) {
            if (w->isVisible() && w->title() == caption) found.push_back(w);
        } else if (w->isVisible() && w->text() == caption) {
            found.push_back(w);
        }
    EXPECT_EQ(found.size(), 1u) << caption.toStdString();
    return found.size() == 1 ? found.front() : nullptr;
}

QLabel* LabelOf(QWidget* root, const QString& caption) { return Captioned<QLabel>(root, caption); }

// The visible boxes of kind W in the row of the label caption, left to right.
template <class W>
std::vector<W*> Row(QWidget* root, const QString& caption) {
    std::vector<W*> row;
    QLabel* label = LabelOf(root, caption);
    if (!label) return row;
    const QRect l = Within(root, label);
    for (W* w : root->findChildren<W*>()) {
        const QRect r = Within(root, w);
        if (w->isVisible() && r.left() > l.left() && r.top() < l.bottom() && r.bottom() > l.top())
            row.push_back(w);
    }
    std::sort(row.begin(), row.end(),
              [&](W* a, W* b) { return Within(root, a).left() < Within(root, b).left(); });
    EXPECT_FALSE(row.empty()) << "nothing beside " << caption.toStdString();
    return row;
}

// The visible box of kind W below the label caption (a list under its heading).
template <class W>
W* Below(QWidget* root, const QString& caption) {
    QLabel* label = LabelOf(root, caption);
    if (!label) return nullptr;
    const QRect l = Within(root, label);
    W* best = nullptr;
    for (W* w : root->findChildren<W*>()) {
        const QRect r = Within(root, w);
        if (w->isVisible() && r.top() >= l.bottom() && r.left() < l.right() &&
            r.right() > l.left() && (!best || r.top() < Within(root, best).top()))
            best = w;
    }
    EXPECT_NE(best, nullptr) << "nothing below " << caption.toStdString();
    return best;
}

// What a person types into a field: the field's text selected and typed over.
void Type(QLineEdit* e, const QString& text) {
    ASSERT_NE(e, nullptr);
    if (!e->text().isEmpty()) {
        ASSERT_TRUE(solvane::test::Press(e));
        ASSERT_TRUE(solvane::test::Key(e, Qt::Key_A, Qt::ControlModifier));
        ASSERT_TRUE(solvane::test::Key(e, Qt::Key_Delete));
    }
    ASSERT_TRUE(solvane::test::Type(e, text));
    EXPECT_EQ(e->text(), text);
}

void Fill(QWidget* root, const QString& caption, const QStringList& texts) {
    const std::vector<QLineEdit*> boxes = Row<QLineEdit>(root, caption);
    ASSERT_GE(boxes.size(), static_cast<size_t>(texts.size())) << caption.toStdString();
    for (int i = 0; i < texts.size(); ++i) Type(boxes[static_cast<size_t>(i)], texts[i]);
}

// The list opened by a press on the box, and its item pressed.
void Pick(QComboBox* box, int index) {
    ASSERT_NE(box, nullptr);
    // The list opens on the press; the release then falls on the open list, which stays open
    // (a quick click), so it does not reach the box.
    ASSERT_TRUE(solvane::test::PressDown(box));
    (void)solvane::test::Release(box);
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(solvane::test::WaitUntil([&] { return view->isVisible(); },
                                         std::chrono::seconds(10),
                                         [] { QApplication::processEvents(); }));
    const QModelIndex at = box->model()->index(index, box->modelColumn(), box->rootModelIndex());
    view->scrollTo(at);
    ASSERT_TRUE(solvane::test::Press(view->viewport(), view->visualRect(at).center()));
    EXPECT_EQ(box->currentIndex(), index);
}

void Choose(QWidget* root, const QString& caption, const QString& item) {
    const std::vector<QComboBox*> boxes = Row<QComboBox>(root, caption);
    ASSERT_FALSE(boxes.empty());
    const int index = boxes.front()->findText(item);
    ASSERT_GE(index, 0) << caption.toStdString() << ": " << item.toStdString();
    Pick(boxes.front(), index);
}

void Press(QWidget* root, const QString& caption) {
    QPushButton* b = Captioned<QPushButton>(root, caption);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << caption.toStdString();
    ASSERT_TRUE(solvane::test::Press(b)) << caption.toStdString();
}

void Tick(QWidget* root, const QString& caption) {
    QCheckBox* c = Captioned<QCheckBox>(root, caption);
    ASSERT_NE(c, nullptr);
    if (!c->isChecked()) {
        ASSERT_TRUE(solvane::test::Press(c));
    }
    EXPECT_TRUE(c->isChecked());
}

void ChooseTab(QWidget* root, const QString& caption) {
    for (QTabBar* bar : root->findChildren<QTabBar*>()) {
        if (!bar->isVisible()) continue;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == caption) {
                ASSERT_TRUE(solvane::test::Press(bar, bar->tabRect(i).center()));
                EXPECT_EQ(bar->currentIndex(), i);
                return;
            }
    }
    ADD_FAILURE() << "no tab " << caption.toStdString();
}

void ChooseRow(QTreeWidget* list, const QString& text) {
    ASSERT_NE(list, nullptr);
    const QList<QTreeWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    list->scrollToItem(items.front());
    ASSERT_TRUE(
        solvane::test::Press(list->viewport(), list->visualItemRect(items.front()).center()));
    EXPECT_TRUE(items.front()->isSelected());
}

// Runs fn on the dialog that the next step opens.
void InDialog(std::function<void(QWidget*)> fn) { ptest::OnNextModal(std::move(fn)); }

// The one visible touch button of the client showing caption.
client::TLabelButton* Touch(QWidget* root, const QString& caption) {
    std::vector<client::TLabelButton*> found;
    for (auto* b : root->findChildren<client::TLabelButton*>())
        if (b->isVisible() && b->Caption() == caption) found.push_back(b);
    EXPECT_EQ(found.size(), 1u) << caption.toStdString();
    return found.size() == 1 ? found.front() : nullptr;
}

}  // namespace readme

TEST_F(ContentRoadTest, TheStaffGuidesFirstDayLeadsToAPatientWhoReadsAndTrainsDaily) {
    using namespace readme;
    ASSERT_TRUE(session->Exec("DELETE FROM mst_TrainingReadingText; DELETE FROM mst_ReadingText"));
    manager::RegisterPeopleScreens();
    manager::RegisterContentScreens();
    const QString adminPassword = qEnvironmentVariable("SOLVANE_TEST_ADMIN_PASSWORD");
    ASSERT_FALSE(adminPassword.isEmpty());
    dm->Database.Close();
    dm->DisconnectPq();  // the main window connects as the program does
    auto form = std::make_unique<manager::TFormMain>();
    form->show();
    Settle();
    auto logIn = [&](const QString& id, const QString& password) {
        Fill(form->PanelEntrance, QStringLiteral("ログインID"), {id});
        Fill(form->PanelEntrance, QStringLiteral("パスワード"), {password});
        Press(form->PanelEntrance, QStringLiteral("ログイン"));
        Settle();
        ASSERT_TRUE(form->LoggedIn()) << id.toStdString();
    };
    auto screen = [&](const QString& button) -> QWidget* {
        Press(form->PanelLeft, button);
        Settle();
        return form->PanelMain->findChildren<manager::TFormBase*>(Qt::FindDirectChildrenOnly)
            .value(0);
    };
    auto stored = [&](const QString& what) {
        ASSERT_GE(boxes.Count(), 2u) << what.toStdString();
        EXPECT_EQ(boxes.Boxes()[boxes.Count() - 2].text,
                  QStringLiteral("新規登録処理を行います。よろしいですか？"));
        EXPECT_EQ(boxes.Last().text, QStringLiteral("処理が完了しました。")) << what.toStdString();
    };

    // 1. and 2.: admin logs in and changes the password.
    logIn(QStringLiteral("admin"), adminPassword);
    InDialog([](QWidget* dlg) {
        Fill(dlg, QStringLiteral("現パスワード"),
             {qEnvironmentVariable("SOLVANE_TEST_ADMIN_PASSWORD")});
        Fill(dlg, QStringLiteral("新パスワード"), {QStringLiteral("Shinki2024")});
        Fill(dlg, QStringLiteral("（再入力）"), {QStringLiteral("Shinki2024")});
        Press(dlg, QStringLiteral("OK"));
    });
    Press(form->PanelLeft, QStringLiteral("ﾊﾟｽﾜｰﾄﾞ変更"));
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("パスワードが変更されました。"));

    // 3. The institution.
    QWidget* homes = screen(QStringLiteral("施設登録"));
    ASSERT_NE(homes, nullptr);
    Press(homes, QStringLiteral("新規"));
    Fill(homes, QStringLiteral("施設コード"), {QStringLiteral("H01")});
    Fill(homes, QStringLiteral("施設名"), {QStringLiteral("ひだまり苑")});
    Fill(homes, QStringLiteral("郵便番号"), {QStringLiteral("160"), QStringLiteral("0022")});
    Choose(homes, QStringLiteral("県名"), QStringLiteral("東京都"));
    Fill(homes, QStringLiteral("住所１"), {QStringLiteral("新宿区新宿1-1")});
    Press(homes, QStringLiteral("登録"));
    stored(QStringLiteral("施設登録"));

    // 4. A trainer of that institution.
    QWidget* staff = screen(QStringLiteral("管理者登録"));
    ASSERT_NE(staff, nullptr);
    Press(staff, QStringLiteral("新規"));
    Fill(staff, QStringLiteral("ログインID"), {QStringLiteral("trainer1")});
    Fill(staff, QStringLiteral("パスワード"), {QStringLiteral("Tr4iner")});
    Fill(staff, QStringLiteral("パスワード確認"), {QStringLiteral("Tr4iner")});
    Tick(staff, QStringLiteral("トレーナー権限"));
    Fill(staff, QStringLiteral("氏名カナ"), {QStringLiteral("サトウ"), QStringLiteral("ケン")});
    Fill(staff, QStringLiteral("氏名"), {QStringLiteral("佐藤"), QStringLiteral("健")});
    Choose(staff, QStringLiteral("性別"), QStringLiteral("男性"));
    Fill(staff, QStringLiteral("生年月日"),
         {QStringLiteral("1980"), QStringLiteral("04"), QStringLiteral("01")});
    InDialog([](QWidget* dlg) {
        auto* list = Below<QListWidget>(dlg, QStringLiteral("施設選択"));
        ASSERT_NE(list, nullptr);
        const QList<QListWidgetItem*> items =
            list->findItems(QStringLiteral("ひだまり苑"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        ASSERT_TRUE(
            solvane::test::Press(list->viewport(), list->visualItemRect(items.front()).center()));
        Press(dlg, QStringLiteral("← 追加"));
        Press(dlg, QStringLiteral("OK"));
    });
    Press(staff, QStringLiteral("設定"));  // beside 所属施設
    Press(staff, QStringLiteral("登録"));
    stored(QStringLiteral("管理者登録"));

    // 5. The patient.
    QWidget* users = screen(QStringLiteral("ユーザー登録"));
    ASSERT_NE(users, nullptr);
    Press(users, QStringLiteral("新規"));
    Fill(users, QStringLiteral("ログインID"), {QStringLiteral("p1")});
    Fill(users, QStringLiteral("パスワード"), {QStringLiteral("pw1234")});
    Fill(users, QStringLiteral("パスワード確認"), {QStringLiteral("pw1234")});
    Fill(users, QStringLiteral("氏名カナ"), {QStringLiteral("ヤマダ"), QStringLiteral("ハナコ")});
    Fill(users, QStringLiteral("氏名"), {QStringLiteral("山田"), QStringLiteral("花子")});
    Choose(users, QStringLiteral("所属施設"), QStringLiteral("ひだまり苑"));
    Choose(users, QStringLiteral("性別"), QStringLiteral("女性"));
    Fill(users, QStringLiteral("生年月日"),
         {QStringLiteral("1940"), QStringLiteral("05"), QStringLiteral("12")});
    for (const QString& caption : {QStringLiteral("最終学歴"), QStringLiteral("利き手")}) {
        const std::vector<QComboBox*> box = Row<QComboBox>(users, caption);
        ASSERT_FALSE(box.empty());
        Pick(box.front(), 0);
    }
    Press(users, QStringLiteral("登録"));
    stored(QStringLiteral("ユーザー登録"));

    // 6. A reading text: its file read in, then stored.
    {
        platform::ScopedFileDialogAnswers answers;
        const QString path = dir.filePath(QStringLiteral("gauche.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(
            platform::ToCp932("ゴーシュは町の活動写真館でセロを弾く係りでした。\n")));
        f.close();
        answers.QueueAnswer(path);
        QWidget* texts = screen(QStringLiteral("音読文章登録"));
        ASSERT_NE(texts, nullptr);
        EXPECT_EQ(form->LabelTitle->text(), QStringLiteral("文章登録"));
        ChooseTab(texts, QStringLiteral("音読文章"));
        Press(texts, QStringLiteral("新規"));
        Fill(texts, QStringLiteral("題名カナ"), {QStringLiteral("セロヒキノゴーシュ")});
        Fill(texts, QStringLiteral("題名"), {QStringLiteral("セロ弾きのゴーシュ")});
        Fill(texts, QStringLiteral("作者"), {QStringLiteral("宮沢賢治")});
        Press(texts, QStringLiteral("読み込み"));
        Press(texts, QStringLiteral("登録"));
        stored(QStringLiteral("音読文章登録"));
    }

    // 7. A recommended menu, from a copy of one of the installation's menus, then named.
    QWidget* menus = screen(QStringLiteral("トレーニング管理"));
    ASSERT_NE(menus, nullptr);
    ChooseTab(menus, QStringLiteral("推奨トレーニング管理"));
    Press(menus, QStringLiteral("新規"));
    QString copied;
    int listed = 0;
    InDialog([&copied, &listed](QWidget* dlg) {
        auto* list = Below<QTreeWidget>(dlg, QStringLiteral("トレーニングメニュー"));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->topLevelItemCount(), 0);
        copied = list->topLevelItem(0)->text(0);
        ChooseRow(list, copied);
        // Its trainings listed below, as the guide says.
        for (QTreeWidget* other : dlg->findChildren<QTreeWidget*>())
            if (other != list && other->isVisible()) listed += other->topLevelItemCount();
        Press(dlg, QStringLiteral("OK"));
    });
    Press(menus, QStringLiteral("既定トレーニングメニュー"));
    EXPECT_GT(listed, 0) << "the chosen menu's trainings below it";
    const std::vector<QLineEdit*> name = Row<QLineEdit>(menus, QStringLiteral("トレーニング名"));
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.front()->text(), copied) << "the copy brings its own name";
    Type(name.front(), QStringLiteral("朝のクリック"));
    QCheckBox* hidden = Captioned<QCheckBox>(menus, QStringLiteral("公開しない"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isChecked()) << "a new menu is shown to the patients";
    Press(menus, QStringLiteral("登録"));
    stored(QStringLiteral("推奨トレーニング管理"));

    // The training room's screen now: the text copied at its start, the recommended menu there,
    // 毎日トレーニング gray until the trainer makes the patient's own menu.
    client::CDBMain::Release();
    ASSERT_EQ(client::CDBMain::Instance()->LoadAll(), 0);
    client::TFormMain* main = session->Start();
    main->TimerDBLoadTimer();
    auto patientLogsIn = [&] {
        ASSERT_TRUE(solvane::test::Press(Touch(main, QStringLiteral("手動ログイン"))));
        Settle();
        Type(session->Find<QLineEdit>(QStringLiteral("EditUserID")), QStringLiteral("p1"));
        Type(session->Find<QLineEdit>(QStringLiteral("EditPassword")), QStringLiteral("pw1234"));
        ASSERT_TRUE(solvane::test::Press(Touch(main, QStringLiteral("ログイン"))));
        Settle();
    };
    patientLogsIn();
    client::TLabelButton* every = Touch(main, QStringLiteral("毎日トレーニング"));
    ASSERT_NE(every, nullptr);
    EXPECT_FALSE(every->isEnabled()) << "gray before step 8";
    client::TLabelButton* recommended = Touch(main, QStringLiteral("推奨トレーニング"));
    ASSERT_NE(recommended, nullptr);
    EXPECT_TRUE(recommended->isEnabled());
    ASSERT_TRUE(solvane::test::Press(recommended));
    Settle();
    EXPECT_NE(Touch(main, QStringLiteral("朝のクリック")), nullptr);
    session->FunctionButton(false);  // 戻る
    ASSERT_TRUE(solvane::test::Press(Touch(main, QStringLiteral("自由トレーニング"))));
    Settle();
    ASSERT_TRUE(solvane::test::Press(Touch(main, QStringLiteral("音読・教養"))));
    Settle();
    EXPECT_NE(Touch(main, QStringLiteral("文章の読書")), nullptr);
    ASSERT_TRUE(solvane::test::Press(Touch(main, QStringLiteral("文章の音読"))));
    Settle();
    auto* play =
        session->Find<client::TFormPlayOndokuReibun>(QStringLiteral("FormPlayOndokuReibun"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->TitleButtons[0]->Caption(),
              QStringLiteral(" 【宮沢賢治】　セロ弾きのゴーシュ"));
    session->ClickButton(QStringLiteral("LabelButton1"));
    ASSERT_EQ(play->Page, client::PAGE_PLAY);
    // Back to the patient menu, and 終了: the login screen for the next person.
    for (int i = 0; i < 12 && !every->isVisible(); ++i) {
        if (main->FrameCheck1->isVisible()) {
            ASSERT_TRUE(solvane::test::Press(main->FrameCheck1->LabelButtonYes));
            Settle();
        } else {
            session->FunctionButton(false);
        }
    }
    ASSERT_TRUE(every->isVisible());
    ASSERT_EQ(main->LabelButtonFunc->Caption(), QStringLiteral("終了"));
    ASSERT_TRUE(solvane::test::Press(main->LabelButtonFunc));
    Settle();
    if (main->FrameCheck1->isVisible()) {
        ASSERT_TRUE(solvane::test::Press(main->FrameCheck1->LabelButtonYes));
        Settle();
    }
    EXPECT_NE(Touch(main, QStringLiteral("手動ログイン")), nullptr) << "the login screen again";

    // 8. The patient's own menu, by their trainer, in the karte.
    boxes.QueueAnswer(platform::MsgResult::Yes);  // ログアウトします。よろしいですか？
    Press(form.get(), QStringLiteral("ログアウト"));
    Settle();
    ASSERT_FALSE(form->LoggedIn());
    logIn(QStringLiteral("trainer1"), QStringLiteral("Tr4iner"));
    QWidget* karte = screen(QStringLiteral("カルテ"));
    ASSERT_NE(karte, nullptr);
    ChooseRow(karte->findChild<QTreeWidget*>(QStringLiteral("ListUser")),
              QStringLiteral("山田　花子"));
    Press(karte, QStringLiteral("選択"));
    ChooseTab(karte, QStringLiteral("指導内容"));
    Fill(karte, QStringLiteral("トレーニング名"), {QStringLiteral("花子さんの毎日")});
    InDialog([](QWidget* dlg) {
        Choose(dlg, QStringLiteral("トレーニング"), QStringLiteral("クリック１２３"));
        const std::vector<QComboBox*> level = Row<QComboBox>(dlg, QStringLiteral("難易度"));
        ASSERT_FALSE(level.empty());
        Pick(level.front(), 0);
        Press(dlg, QStringLiteral("OK"));
    });
    QGroupBox* items = Captioned<QGroupBox>(karte, QStringLiteral("トレーニング内容"));
    ASSERT_NE(items, nullptr);
    Press(items, QStringLiteral("新規"));
    Press(karte, QStringLiteral("登録"));
    stored(QStringLiteral("指導内容"));
    EXPECT_EQ(session->Scalar("SELECT count(*) FROM mst_Patient p JOIN mst_User u ON "
                              "u.UserID = p.PatientUserID WHERE u.LoginID = 'p1'"),
              "1");
    form.reset();

    // The patient again: 毎日トレーニング now runs that menu, item by item.
    patientLogsIn();
    every = Touch(main, QStringLiteral("毎日トレーニング"));
    ASSERT_NE(every, nullptr);
    EXPECT_TRUE(every->isEnabled());
    ASSERT_TRUE(solvane::test::Press(every));
    Settle();
    auto* run = session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->ListView1->topLevelItemCount(), 1);
}

}  // namespace
