// Rows another program or an older installation wrote stay in view: every list of the manager
// shows its row and a staff member still logs in, whatever form the schema lets a column hold
// (NULL where it may be NULL, a whole number outside every list of codes). The columns are the
// database's own, read from information_schema, so a column added later is walked too.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "manager/content/Registercontent.h"
#include "manager/people/Registerpeople.h"
#include "manager/shell/Childforminfo.h"
#include "manager/shell/_formmain.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/support/WindowInput.h"

using namespace manager;

namespace {

void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A password hash as this installation makes them (of "hanako1").
const char kHash[] =
    "$argon2id$v=19$m=19456,t=2,p=1$pw+S3J+OZUdzg3ArBJ8Y3A$X+YqMWvroGx+"
    "yNCazesARgkVVUHuznYyNp8LI7s81zY";

struct Column {
    std::string name, type;
    bool nullable;
};

class StoredRowsTest : public ptest::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        if (!env) return;
        AddInstitution(1, "H001", "さくら苑");
        AddPerson(10, "u10", "ヤマダ", 1);
        AddPerson(20, "t20", "スズキ", 1, false, true);
        env->Exec(std::string("UPDATE mst_User SET Passwd = '") + kHash + "' WHERE UserID = 20");
        env->Exec(
            "INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES (20, 1)");
        env->Exec(
            "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
            "TrainingAttribute, Used, Deleted) VALUES (900, 1, '朝のメニュー', '', '', 1, true, "
            "false)");
        RegisterPeopleScreens();
        RegisterContentScreens();
        env->Dm().ClearLogin();
    }
    void TearDown() override {
        form.reset();
        for (int kind : {cfkHomeSetup, cfkAdminSetup, cfkUserSetup, cfkKarte, cfkTraining,
                         cfkReadingText, cfkOption})
            RegisterChildForm(kind, nullptr);
        PeopleTest::TearDown();
    }

    std::vector<Column> Columns(const std::string& table) {
        const std::string list =
            S("SELECT string_agg(c.column_name || ':' || c.data_type || ':' || c.is_nullable, ';' "
              "ORDER BY c.ordinal_position) FROM information_schema.columns c WHERE "
              "c.table_schema = 'public' AND c.table_name = lower('" +
              table +
              "') AND c.column_name NOT IN (SELECT u.column_name FROM "
              "information_schema.table_constraints p JOIN information_schema.key_column_usage u "
              "ON u.constraint_name = p.constraint_name AND u.table_name = p.table_name WHERE "
              "p.constraint_type = 'PRIMARY KEY' AND p.table_name = lower('" +
              table + "'))");
        std::vector<Column> out;
        for (const QString& c : QString::fromStdString(list).split(';', Qt::SkipEmptyParts)) {
            const QStringList p = c.split(':');
            out.push_back({p[0].toStdString(), p[1].toStdString(), p[2] == "YES"});
        }
        return out;
    }

    // The main window, shown, nobody logged in.
    void ShowMain() {
        form = std::make_unique<TFormMain>();
        form->resize(1024, 768);
        form->show();
        Pump();
        if (form->TimerFinger->isActive()) form->TimerFingerTimer();
        Pump();
    }
    // Logs in through the login panel as a person does; true when the panel gave way.
    bool LogIn(const QString& login, const QString& password) {
        solvane::test::PressAt(form->EditUserID);
        form->EditUserID->selectAll();
        solvane::test::TypeText(form->EditUserID, login);
        solvane::test::PressAt(form->EditPassword);
        form->EditPassword->selectAll();
        solvane::test::TypeText(form->EditPassword, password);
        solvane::test::PressAt(form->BitBtnLogin);
        Pump();
        return form->LoggedIn();
    }
    void LogOut() {
        rec.QueueAnswer(platform::MsgResult::Yes);
        solvane::test::PressAt(form->BitBtnLogout);
        Pump();
    }
    // Whether the list of the screen the function button opens holds the row of id.
    bool Listed(const char* function, const char* list, int id) {
        auto* b = form->findChild<QPushButton*>(function);
        if (!b) return false;
        // An administrator reaches the trainer's functions through the trainer's tab.
        for (QWidget* tab : {static_cast<QWidget*>(form->PanelTrainerBtn),
                             static_cast<QWidget*>(form->PanelAdminBtn)})
            if (!b->isVisible() && tab->isVisible()) solvane::test::PressAt(tab);
        if (!b->isVisible()) return false;
        solvane::test::PressAt(b);
        Pump();
        QWidget* screen = form->HostedScreen();
        auto* view = screen ? screen->findChild<QTreeWidget*>(list) : nullptr;
        if (!view) return false;
        QStringList shown;
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            if (view->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id) return true;
            shown << view->topLevelItem(i)->text(0);
        }
        ADD_FAILURE() << function << " lists " << shown.join(", ").toStdString() << " on "
                      << screen->objectName().toStdString() << " titled "
                      << form->LabelTitle->text().toStdString();
        return false;
    }

    std::unique_ptr<TFormMain> form;
};

TEST_F(StoredRowsTest, EveryStoredFormKeepsItsRowInEveryListAndTheStaffLogin) {
    if (!env) return;
    const QString admin = QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD"));
    struct Place {
        const char* function;
        const char* list;
    };
    const struct Row {
        const char* table;
        const char* where;
        int id;
        std::vector<Place> places;
        bool logsIn;
        bool byTrainer;  // the list is the trainer's (the karte): his institutions' patients
    } rows[] = {
        {"mst_User", "UserID = 10", 10, {{"ButtonUserSetup", "ListUser"}}, false, false},
        {"mst_User", "UserID = 10", 10, {{"ButtonKarte", "ListUser"}}, false, true},
        {"mst_User", "UserID = 20", 20, {{"ButtonAdminSetup", "ListUser"}}, true, false},
        {"mst_Institution",
         "InstitutionID = 1",
         1,
         {{"ButtonHomeSetup", "ListHome"}},
         false,
         false},
        {"mst_TrainingGroup",
         "TrainingGroupID = 900",
         900,
         {{"ButtonTrainingSetup", "ListTraining"}},
         false,
         false},
    };
    for (const char* t : {"mst_User", "mst_Institution", "mst_TrainingGroup"})
        env->Exec(std::string("CREATE TABLE kept_") + t + " AS SELECT * FROM " + t);
    auto restore = [&] {
        for (const char* t : {"mst_User", "mst_Institution", "mst_TrainingGroup"})
            env->Exec(std::string("DELETE FROM ") + t + "; INSERT INTO " + t +
                      " SELECT * FROM kept_" + t);
    };
    ShowMain();
    int walked = 0;
    for (const Row& r : rows) {
        for (const Column& c : Columns(r.table)) {
            std::vector<std::string> forms;
            if (c.nullable) forms.push_back("NULL");
            if (c.type == "integer") forms.push_back("1000");
            for (const std::string& value : forms) {
                SCOPED_TRACE(std::string(r.table) + "." + c.name + " = " + value + " where " +
                             r.where);
                restore();
                env->Exec(std::string("UPDATE ") + r.table + " SET " + c.name + " = " + value +
                          " WHERE " + r.where);
                rec.Clear();
                ASSERT_TRUE(r.byTrainer ? LogIn("t20", "hanako1") : LogIn("admin", admin))
                    << (rec.Count() ? rec.Last().text.toStdString() : "");
                for (const Place& p : r.places)
                    EXPECT_TRUE(Listed(p.function, p.list, r.id)) << p.function;
                EXPECT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();
                LogOut();
                const bool credential = c.name == "loginid" || c.name == "passwd";
                if (r.logsIn && !credential) {
                    rec.Clear();
                    EXPECT_TRUE(LogIn("t20", "hanako1"))
                        << (rec.Count() ? rec.Last().text.toStdString() : "");
                    if (form->LoggedIn()) LogOut();
                }
                ++walked;
            }
        }
    }
    // Every table's columns were found, each with at least one form.
    EXPECT_GT(walked, 55);
    restore();
}

}  // namespace

namespace {

// A staff member with the longest names the screens take (20 + 20 characters) is greeted by
// the whole name, on as many lines as it needs; the login panel's narrow box ends it with an
// ellipsis and holds it whole in its tooltip.
TEST_F(StoredRowsTest, TheLongestNameIsShownWholeAfterLogin) {
    if (!env) return;
    const QString family = QString(20, QChar(0x9577)), given = QString(20, QChar(0x540D));
    env->Exec("UPDATE mst_User SET FamilyName = '" + family.toStdString() + "', Name = '" +
              given.toStdString() + "' WHERE UserID = 20");
    ShowMain();
    ASSERT_TRUE(LogIn("t20", "hanako1")) << (rec.Count() ? rec.Last().text.toStdString() : "");
    QWidget* welcome = form->HostedScreen();
    ASSERT_NE(welcome, nullptr);
    auto* label = welcome->findChild<QLabel*>("LabelUserName");
    ASSERT_NE(label, nullptr);
    const QString whole = family + " " + given + QStringLiteral(" さん");
    EXPECT_EQ(label->text(), whole);
    const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                         Qt::AlignCenter | Qt::TextWordWrap, whole);
    EXPECT_LE(need.height(), label->height()) << "the name is cut at the label's ends";
    EXPECT_LE(label->geometry().bottom(), welcome->height());
    auto* panel = form->findChild<QLabel*>("PanelUserName");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->toolTip(), family + " " + given);
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width());
    EXPECT_TRUE(panel->text().endsWith(QChar(0x2026))) << panel->text().toStdString();
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
        form->grab().save(QString::fromLocal8Bit(dir) + "/welcome-longest-name.png");
}

}  // namespace
