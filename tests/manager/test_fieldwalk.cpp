// Every text field of every manager screen, and of the dialogs those screens open with stored
// text, is found by walking the widgets: none cuts what the program puts in, each editable one
// follows the one rule of a limited field, and a value one unit past its limit, saved without
// an edit, is stored byte for byte or refused by a message that names the field.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "manager/Registerscreens.h"
#include "manager/content/_dlgtrainingdetail.h"
#include "manager/content/_formoption.h"
#include "manager/content/_formreadingtextsetup.h"
#include "manager/content/_formtraining.h"
#include "manager/content/_formtrainingdetail.h"
#include "manager/people/_dlgrehahistdetail.h"
#include "manager/people/_dlgwritetestresultset.h"
#include "manager/people/_formhomesetup.h"
#include "manager/people/_formusersetup.h"
#include "manager/shell/Childforminfo.h"
#include "manager/shell/Dbserver.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_dlgpasschange.h"
#include "manager/shell/_dlgserveraddr.h"
#include "manager/shell/_formbase.h"
#include "manager/shell/_formmain.h"
#include "platform/Cp932.h"
#include "platform/MessageBoxLook.h"
#include "platform/Password.h"
#include "platform/TextLimit.h"
#include "tests/manager/Screenpress.h"
#include "tests/manager/content/Contentfixture.h"
#include "tests/report/Recordingprinter.h"
#include "tests/support/Limitedfield.h"
#include "tests/support/PersonInput.h"

using namespace manager;
using platform::TextLimit;

namespace {

// The text fields of a widget, as the program built them: line edits, memos and rich edits,
// leaving out the editors inside date pickers and spin boxes (they hold no stored text) and
// non-editable combo boxes' parts.
std::vector<QWidget*> TextFields(QWidget* holder) {
    std::vector<QWidget*> out;
    auto inPicker = [](QWidget* w) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<QAbstractSpinBox*>(p)) return true;
        return false;
    };
    for (QLineEdit* e : holder->findChildren<QLineEdit*>())
        if (!inPicker(e) && !qobject_cast<QComboBox*>(e->parentWidget())) out.push_back(e);
    for (QPlainTextEdit* m : holder->findChildren<QPlainTextEdit*>()) out.push_back(m);
    for (QTextEdit* m : holder->findChildren<QTextEdit*>()) out.push_back(m);
    return out;
}

bool ReadOnly(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->isReadOnly();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->isReadOnly();
    return static_cast<QTextEdit*>(w)->isReadOnly();
}

QString Path(QWidget* w) {
    QString p = w->objectName();
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (!up->objectName().isEmpty()) p = up->objectName() + "/" + p;
    return p;
}

// What holds for every field, whether or not it is walked: nothing cuts what the program puts
// in, and every field a person can edit follows the one rule.
void ExpectFollowsTheRule(QWidget* holder) {
    for (QWidget* w : TextFields(holder)) {
        SCOPED_TRACE(Path(w).toStdString());
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(e->maxLength(), 32767) << "a plain length limit cuts what is loaded";
        }
        EXPECT_TRUE(qobject_cast<QTextEdit*>(w) == nullptr || ReadOnly(w))
            << "a rich-text edit has no limited form";
        if (!ReadOnly(w)) {
            EXPECT_NE(platform::FieldLimit(w), nullptr) << "not on the one rule";
        }
    }
}

// The fields a person could edit now: shown, enabled, writable, on the rule.
std::vector<QWidget*> Walkable(QWidget* holder) {
    std::vector<QWidget*> out;
    for (QWidget* w : TextFields(holder))
        if (w->isVisibleTo(holder) && w->isEnabled() && !ReadOnly(w) && platform::FieldLimit(w))
            out.push_back(w);
    return out;
}

// A text one unit past the field's limit, of characters the field takes.
QString PastLimit(const TextLimit& l) {
    const auto takes = [&](QChar c) {
        return l.Allowed.isEmpty() ||
               QRegularExpression(QStringLiteral("^[%1]$").arg(l.Allowed)).match(c).hasMatch();
    };
    // Led by a blank where the field takes one: a save that trims changes what nobody edited.
    if (takes(QChar(0x3042)) && takes('x'))
        return (takes(' ') ? QStringLiteral(" ") : QString()) +
               ltest::FullText(l, l.Max + (takes(' ') ? 0 : 1));
    for (QChar c : QStringLiteral("a1")) {
        if (takes(c)) return QString(l.Max + 1, c);
    }
    ADD_FAILURE() << "no character to fill the field with";
    return {};
}

// The stored row(s) a save writes, as column -> text.
std::map<QString, QString> Flatten(const QJsonValue& v, const QString& at = QString()) {
    std::map<QString, QString> out;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            for (auto& kv : Flatten(it.value(), at + "/" + it.key().toLower())) out.insert(kv);
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i)
            for (auto& kv : Flatten(a[i], at + "/" + QString::number(i))) out.insert(kv);
    } else {
        out[at] = v.toVariant().toString();
    }
    return out;
}

QJsonValue Json(const std::string& text) {
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

// One way into stored text: open it where a person would, hand the holder of its fields to
// act, and save when act says so (or leave without saving).
struct Target {
    const char* What;
    std::function<void(std::function<bool(QWidget*)> act)> Run;
    std::string RowSql;  // the row(s) the save writes, as one json text
    // The stored rows the save writes: table, which rows, and the key columns a save numbers
    // anew (a menu is stored as a new version).
    struct Rows {
        std::string Table, Where;
        std::vector<std::string> Renumbered{};
    };
    std::vector<Rows> Stored{};
    // Tables the save changes besides (a patient's link to the menu's new version): put back
    // between the cases, never written into.
    std::vector<std::string> Also{};
};

class FieldWalkTest : public ctest::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        if (!env) return;
        RegisterManagerScreens();
        AddInstitution(1, "H001", "ひかり苑");
        env->Exec(
            "INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES (1, 1)");
        AddPerson(10, "p10", "ヤマダ", 1);
        AddPerson(20, "s20", "スズキ", 0, true, false);
        // A training whose count is typed, in a recommended menu.
        AddTraining(900, "かぞえる", "00001", 10, 1, 999);
        AddMenu(101, 1, "朝", 1);
        AddItem(101, 1, "900, 0, 0, 0, 0, 10, 0, 1");
        env->Exec(
            "INSERT INTO mst_ReadingText (ReadingTextID, No, TitleKana, AuthorKana, Title, Author, "
            "ReadingText, Used) VALUES (1, 1, 'ハシレメロス', 'ダザイ', '走れメロス', '太宰', "
            "E'本文\\r\\n', true)");
        env->Exec("INSERT INTO mst_TrainingReadingText (TrainingID, ReadingTextID) VALUES (14, 1)");
        env->Exec(
            "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, "
            "ResultMark, TrainerUserID, Comment) VALUES (10, '20240301', 1, 1, 25, 1, "
            "E'よい\\r\\n[--MMSEDetailScore--],5,5,5,5')");
        env->Exec(
            "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, "
            "ResultMark, TrainerUserID, Comment) VALUES (10, '20240302', 2, 2, 40, 1, "
            "E'ふつう')");
        env->Exec(
            "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
            "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES (10, '20240301', "
            "'090530', 1, 1, 60, E'よい\\r\\n[--TeachStartStopTime--],09,05,30,09,06,30')");
        // The patient's own menu, on the karte's 指導内容 tab.
        AddMenu(102, 1, "ヤマダさんの", 2);
        AddItem(102, 1, "900, 0, 0, 0, 0, 10, 0, 1");
        env->Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (10, 102)");
    }
    void TearDown() override {
        screen.reset();
        ContentTest::TearDown();
    }

    TFormBase* Screen(int kind) {
        screen.reset(CreateChildForm(nullptr, kind, &main));
        if (screen) screen->show();
        if (screen) opened.insert(kind);
        return screen.get();
    }
    // Chooses the row of the list whose key is id (the first row for -1); false, and a
    // failure, when there is none.
    bool Choose(QTreeWidget* list, int id) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (id < 0 || list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id) {
                return mtest::PushRow(list, list->topLevelItem(i));
            }
        ADD_FAILURE() << "no row " << id;
        return false;
    }
    // A modal dialog opened by click: act on it, then OK or cancel.
    static void OnDialog(QPushButton* opens, const std::function<bool(QWidget*)>& act,
                         const char* ok) {
        if (!opens->isEnabled()) return;
        ptest::OnNextModal([act, ok](QWidget* d) {
            if (act(d)) mtest::Push(d->findChild<QPushButton*>(QString::fromLatin1(ok)));
            if (d->isVisible()) static_cast<QDialog*>(d)->reject();  // whatever is left open
        });
        mtest::Push(opens);
    }
    std::unique_ptr<TFormUserSetup> Person(int kind, int id) {
        std::unique_ptr<TFormUserSetup> f(static_cast<TFormUserSetup*>(Screen(kind)));
        screen.release();
        if (Choose(f->ListUser, id)) mtest::Push(f->BitBtnUserSelect);
        return f;
    }

    std::vector<Target> Targets() {
        auto person = [this](int kind, int id) {
            return [this, kind, id](std::function<bool(QWidget*)> act) {
                auto f = Person(kind, id);
                if (!f->ListUser->selectedItems().isEmpty() && act(f.get()))
                    mtest::Push(f->BitBtnUserUpd);
            };
        };
        auto writeTest = [this](int no) {
            return [this, no](std::function<bool(QWidget*)> act) {
                auto f = Person(cfkKarte, 10);
                if (Choose(f->ListWriteTestHist, no))
                    OnDialog(f->ButtonWriteTestHistMod, act, "BitBtnSet");
            };
        };
        const Target::Rows user10{"mst_User", "UserID = 10"}, user20{"mst_User", "UserID = 20"};
        auto userRow = [](int id) {
            return "SELECT row_to_json(t)::text FROM mst_User t WHERE UserID = " +
                   std::to_string(id);
        };
        const std::string menuRow =
            "SELECT json_agg(t)::text FROM (SELECT g.Name, g.Note, g.SortNo, g.Used, d.DetailNo, "
            "d.TrainingID, d.Count FROM mst_TrainingGroup g JOIN mst_TrainingGroupDetail d USING "
            "(TrainingGroupID) WHERE g.Deleted = false AND g.TrainingAttribute = 1) t";
        auto menuEditor = [this](TFormTraining*& f) {
            f = static_cast<TFormTraining*>(Screen(cfkTraining));
            if (!Choose(f->ListTraining, -1)) return false;
            mtest::Push(f->BitBtnSelect);
            return f->Detail != nullptr;
        };
        const char* const menuWhere = "Deleted = false AND TrainingAttribute = 1";
        const char* const patientMenuWhere = "Deleted = false AND TrainingAttribute = 2";
        const std::string patientMenuRow =
            "SELECT json_agg(t)::text FROM (SELECT g.Name, g.Note, g.SortNo, g.Used, d.DetailNo, "
            "d.TrainingID, d.Count, p.PatientUserID FROM mst_TrainingGroup g JOIN "
            "mst_TrainingGroupDetail d USING (TrainingGroupID) JOIN mst_Patient p USING "
            "(TrainingGroupID) WHERE g.Deleted = false AND g.TrainingAttribute = 2) t";
        const std::vector<Target::Rows> patientMenuRows{
            {"mst_TrainingGroup", patientMenuWhere, {"traininggroupid"}},
            {"mst_TrainingGroupDetail",
             std::string(
                 "TrainingGroupID IN (SELECT TrainingGroupID FROM mst_TrainingGroup WHERE ") +
                 patientMenuWhere + ")",
             {"traininggroupid"}}};
        const std::vector<Target::Rows> menuRows{
            {"mst_TrainingGroup", menuWhere, {"traininggroupid"}},
            {"mst_TrainingGroupDetail",
             std::string(
                 "TrainingGroupID IN (SELECT TrainingGroupID FROM mst_TrainingGroup WHERE ") +
                 menuWhere + ")",
             {"traininggroupid"}}};
        return {
            {"施設登録",
             [this](std::function<bool(QWidget*)> act) {
                 auto* f = static_cast<TFormHomeSetup*>(Screen(cfkHomeSetup));
                 if (!Choose(f->ListHome, 1)) return;
                 mtest::Push(f->BitBtnUpd);
                 if (act(f)) mtest::Push(f->BitBtnExec);
             },
             "SELECT row_to_json(t)::text FROM mst_Institution t WHERE InstitutionID = 1",
             {{"mst_Institution", "InstitutionID = 1"}}},
            {"管理者登録", person(cfkAdminSetup, 20), userRow(20), {user20}},
            {"ユーザー登録", person(cfkUserSetup, 10), userRow(10), {user10}},
            {"カルテ", person(cfkKarte, 10), userRow(10), {user10}},
            {"カルテ（指導内容）",
             [this](std::function<bool(QWidget*)> act) {
                 auto f = Person(cfkKarte, 10);
                 if (f->ListUser->selectedItems().isEmpty()) return;
                 mtest::PushTab(f->Page, f->Page->indexOf(f->TabSheetTraining));
                 auto* menu = f->PanelTraining->findChild<TFormTrainingDetail*>();
                 if (!menu) {
                     ADD_FAILURE() << "the 指導内容 tab holds no menu";
                     return;
                 }
                 if (act(menu)) mtest::Push(menu->BitBtnUpd);
             },
             patientMenuRow,
             patientMenuRows,
             {"mst_Patient"}},
            {"筆記試験結果",
             writeTest(1),
             "SELECT row_to_json(t)::text FROM tbl_WriteTestHistory t WHERE No = 1",
             {{"tbl_WriteTestHistory", "No = 1"}}},
            {"筆記試験結果（かなひろい）",
             writeTest(2),
             "SELECT row_to_json(t)::text FROM tbl_WriteTestHistory t WHERE No = 2",
             {{"tbl_WriteTestHistory", "No = 2"}}},
            {"認知症リハビリ履歴",
             [this](std::function<bool(QWidget*)> act) {
                 auto f = Person(cfkKarte, 10);
                 if (Choose(f->ListRehabiliHist, -1))
                     OnDialog(f->BitBtnRehaDetail, act, "ButtonCommentUpd");
             },
             "SELECT row_to_json(t)::text FROM tbl_TrainingGroupHistory t WHERE GroupHistoryNo = "
             "1",
             {{"tbl_TrainingGroupHistory", "GroupHistoryNo = 1"}}},
            {"トレーニング管理",
             [menuEditor](std::function<bool(QWidget*)> act) {
                 TFormTraining* f = nullptr;
                 if (menuEditor(f) && act(f)) mtest::Push(f->Detail->BitBtnUpd);
             },
             menuRow, menuRows},
            {"トレーニング設定",
             [this, menuEditor](std::function<bool(QWidget*)> act) {
                 TFormTraining* f = nullptr;
                 if (!menuEditor(f)) return;
                 QTreeWidget* items = f->Detail->ListTraining;
                 if (!Choose(items, -1)) return;
                 bool save = false;
                 OnDialog(
                     f->Detail->ButtonMod, [&](QWidget* d) { return save = act(d); }, "BitBtnSet");
                 if (save) mtest::Push(f->Detail->BitBtnUpd);
             },
             menuRow, menuRows},
            {"文章登録",
             [this](std::function<bool(QWidget*)> act) {
                 auto* f = static_cast<TFormReadingTextSetup*>(Screen(cfkReadingText));
                 if (!Choose(f->ListReadingText, -1)) return;
                 mtest::Push(f->BitBtnUpd);
                 if (act(f)) mtest::Push(f->BitBtnExec);
             },
             "SELECT row_to_json(t)::text FROM (SELECT TitleKana, AuthorKana, Title, Author, "
             "ReadingText, Used FROM mst_ReadingText WHERE ReadingTextID = 1) t",
             {{"mst_ReadingText", "ReadingTextID = 1"}}},
            {"環境設定",
             [this](std::function<bool(QWidget*)> act) {
                 auto* f = static_cast<TFormOption*>(Screen(cfkOption));
                 if (act(f)) mtest::Push(f->BitBtnUpd);
             },
             "SELECT json_agg(t ORDER BY WriteTestID)::text FROM mst_WriteTest t",
             {{"mst_WriteTest", "true"}}},
        };
    }

    ptest::FakeMain main;
    std::unique_ptr<TFormBase> screen;
    std::set<int> opened;  // the factory's kinds the targets reached
};

TEST_F(FieldWalkTest, EveryScreenAndItsDialogsFollowTheOneRule) {
    if (!env) return;
    std::set<QString> walked;
    // Every screen the main window's factory builds, as it first shows, and every field found
    // there passes the cases of a limited field.
    for (int kind : ChildFormKinds()) {
        SCOPED_TRACE(kind);
        TFormBase* f = Screen(kind);
        if (!f) continue;
        ExpectFollowsTheRule(f);
        for (QWidget* w : TextFields(f))
            if (const TextLimit* l = platform::FieldLimit(w); l && !ReadOnly(w))
                ltest::ExpectKeepsWithinLimit({qPrintable(Path(w)), w, *l});
    }
    // Each record a person opens, and the dialogs opened on it.
    const std::vector<Target> targets = Targets();
    for (size_t n = 0; n < targets.size(); ++n) {
        const Target& t = targets[n];
        SCOPED_TRACE(t.What);
        size_t fields = 0;
        t.Run([&](QWidget* holder) {
            ExpectFollowsTheRule(holder);
            for (QWidget* w : Walkable(holder)) {
                ltest::ExpectKeepsWithinLimit({qPrintable(Path(w)), w, *platform::FieldLimit(w)});
                walked.insert(Path(w));
            }
            fields = Walkable(holder).size();
            return false;
        });
        if (std::string(t.What) != "カルテ") {
            EXPECT_GT(fields, 0u) << "nothing to walk";
        }
        for (size_t i = 0; i < fields; ++i) {
            QString value, name, path;
            std::string before;
            bool edited = false;
            rec.Clear();
            t.Run([&](QWidget* holder) {
                const std::vector<QWidget*> found = Walkable(holder);
                if (i >= found.size()) return false;
                QWidget* w = found[i];
                const TextLimit& l = *platform::FieldLimit(w);
                path = Path(w);
                name = l.Name;
                value = PastLimit(l);
                // Each record its own value: a login ID stored on one is not another's.
                if (value.endsWith(QLatin1String("xyz")))
                    value.back() = QChar('a' + static_cast<int>(n % 26));
                ltest::SetText(w, value);
                EXPECT_EQ(ltest::TextOf(w), value) << path.toStdString() << ": not shown whole";
                edited = platform::EditedByUser(w);
                before = S(t.RowSql);
                for (int q = 0; q < 3; ++q) rec.QueueAnswer(ptest::Yes());
                return true;
            });
            SCOPED_TRACE(path.toStdString());
            const std::string after = S(t.RowSql);
            if (after == before) {
                // A value the program put in is no edit: a screen that stores what nobody
                // edited as it was stored keeps the row and says it is done.
                bool named = false, asked = false, refused = false;
                for (const auto& b : rec.Boxes()) {
                    // A refusal names it; the question before a save names it too, and is none.
                    named =
                        named || (b.icon != platform::MsgIcon::Question && b.text.contains(name));
                    asked = asked || b.icon == platform::MsgIcon::Question;
                    refused = refused || (b.icon != platform::MsgIcon::Question &&
                                          b.text != QStringLiteral("処理が完了しました。"));
                }
                EXPECT_TRUE((!name.isEmpty() && named) || (!edited && asked && !refused))
                    << "neither stored, kept nor refused naming 「" << name.toStdString() << "」";
                continue;
            }
            const auto was = Flatten(Json(before)), now = Flatten(Json(after));
            int holding = 0;
            for (const auto& [column, text] : now) {
                if (was.count(column) && was.at(column) == text) continue;
                EXPECT_TRUE(text.contains(value))
                    << column.toStdString() << " became " << text.toStdString();
                ++holding;
            }
            EXPECT_GT(holding, 0);
            // The CP932 form is what the clients read: the stored bytes hold the value's.
            EXPECT_NE(platform::ToCp932(after).find(platform::ToCp932(value.toStdString())),
                      std::string::npos);
        }
    }
    // Every tab of a record that holds fields a person can edit is among those walked: the
    // tabs are the karte's own, with a patient chosen.
    {
        auto karte = Person(cfkKarte, 10);
        size_t tabs = 0, pressed = 0;
        for (QTabWidget* pages : karte->findChildren<QTabWidget*>())
            for (int i = 0; i < pages->count(); ++i) {
                pressed += mtest::TurnTo(pages, i);
                ++tabs;
                for (QWidget* w : Walkable(pages->widget(i)))
                    EXPECT_TRUE(walked.count(Path(w)))
                        << Path(w).toStdString() << " on the tab 「"
                        << pages->tabText(i).toStdString() << "」 is never walked";
            }
        EXPECT_GE(tabs, 2u) << "the karte's tabs were not found";
        EXPECT_EQ(pressed, tabs) << "with a record open, every tab takes its press";
    }
    // The login panel's dialog of the server's name.
    {
        TFormMain form;
        size_t fields = 0;
        OnDialog(
            form.BitBtnSetting,
            [&](QWidget* d) {
                SCOPED_TRACE("サーバー名");
                ExpectFollowsTheRule(d);
                for (QWidget* w : Walkable(d))
                    ltest::ExpectKeepsWithinLimit(
                        {qPrintable(Path(w)), w, *platform::FieldLimit(w)});
                fields = Walkable(d).size();
                return false;
            },
            "BitBtnSet");
        EXPECT_GT(fields, 0u) << "the server's dialog was not walked";
    }
}

// The question before a save names each field still over its limit, and what it holds against
// its limit, before anything is stored. Every field of every record the walk opens is put one
// unit past its limit as a stored value would be (the program's own text, no edit); each
// question asked while it is over names it with the row still as it was, and a value that is
// then stored was named first. Every screen of the factory with a 登録 or 更新 button is among
// those reached, and on each some field was named.
TEST_F(FieldWalkTest, TheStoreQuestionNamesEachFieldStillOverItsLimit) {
    if (!env) return;
    struct Asked {
        QString Text, Line;
        bool RowAsBefore;
    };
    QPointer<QWidget> field;
    std::string before, rowSql;
    std::vector<Asked> asked;
    // The boxes answered here (はい to every question), to see the field as each is asked; the
    // handler goes with the test's locals.
    struct Unset {
        ~Unset() { platform::SetMessageBoxHandler({}); }
    } unset;
    platform::SetMessageBoxHandler([&](const QString& text, const QString&, platform::MsgIcon icon,
                                       platform::MsgButtons) {
        if (icon != platform::MsgIcon::Question) return platform::MsgResult::Ok;
        if (field) {
            const QString line =
                platform::OverLimitLine(platform::FieldText(field), *platform::FieldLimit(field));
            if (!line.isEmpty()) asked.push_back({text, line, S(rowSql) == before});
        }
        return platform::MsgResult::Yes;
    });
    std::map<int, int> namedOn;  // kind -> fields named by its questions
    QString firstNamed;
    const std::vector<Target> targets = Targets();
    for (const Target& t : targets) {
        SCOPED_TRACE(t.What);
        size_t fields = 0;
        t.Run([&](QWidget* holder) {
            fields = Walkable(holder).size();
            return false;
        });
        for (size_t i = 0; i < fields; ++i) {
            QString value, path;
            asked.clear();
            field = nullptr;
            rowSql = t.RowSql;
            opened.clear();
            t.Run([&](QWidget* holder) {
                const std::vector<QWidget*> found = Walkable(holder);
                if (i >= found.size()) return false;
                field = found[i];
                path = Path(field);
                value = PastLimit(*platform::FieldLimit(field));
                ltest::SetText(field, value);
                before = S(t.RowSql);
                return true;
            });
            SCOPED_TRACE(path.toStdString());
            bool named = !asked.empty();
            for (const Asked& a : asked) {
                EXPECT_TRUE(a.Text.contains(a.Line))
                    << "the question does not name it: " << a.Text.toStdString();
                EXPECT_TRUE(a.RowAsBefore) << "stored before it was asked";
                named = named && a.Text.contains(a.Line);
            }
            const std::string after = S(t.RowSql);
            if (after != before && QString::fromStdString(after).contains(value)) {
                EXPECT_TRUE(named) << "stored over its limit without being named";
            }
            if (named)
                for (int kind : opened) ++namedOn[kind];
            if (named && firstNamed.isEmpty()) firstNamed = asked.front().Text;
        }
    }
    int saving = 0;
    for (int kind : ChildFormKinds()) {
        TFormBase* f = Screen(kind);
        if (!f) continue;
        bool stores = false;
        for (QAbstractButton* b : f->findChildren<QAbstractButton*>())
            stores = stores || b->text().endsWith(QStringLiteral("登録")) ||
                     b->text().endsWith(QStringLiteral("更新"));
        if (stores) {
            ++saving;
            EXPECT_GT(namedOn[kind], 0) << "screen " << kind << " saves, and no question of it "
                                        << "named a field over its limit";
        }
    }
    EXPECT_GE(saving, 5) << "the screens that save were not found";
    if (const char* dir = std::getenv("SOLVANE_GRAB_DIR"); dir && !firstNamed.isEmpty()) {
        auto box =
            platform::MakeMessageBox(nullptr, firstNamed, QStringLiteral("ソルヴァーネ"),
                                     platform::MsgIcon::Question, platform::MsgButtons::YesNo);
        box->show();
        box->grab().save(QString::fromLocal8Bit(dir) + "/store-question.png");
    }
}

}  // namespace

namespace {

// An ID longer than the screens take, written by an older installation: the staff screen's
// unedited save keeps it, and the person logs in with it.
TEST_F(FieldWalkTest, ALoginIdOf27CharactersStillLogsInAfterAnUneditedSave) {
    if (!env) return;
    const std::string id = "abcdefghijklmnopqrstuvwxyz1";
    env->Exec(
        "INSERT INTO mst_User (UserID, LoginID, Passwd, FamilyNameKana, NameKana, FamilyName, "
        "Name, Birthday, Sex, AdminFlg, TrainerFlg) VALUES (30, '" +
        id + "', '" + platform::HashPassword("pw30") +
        "', 'ナガイ', 'イチ', '長井', '一', '19600101', 1, true, false)");
    const std::string before = S("SELECT row_to_json(t)::text FROM mst_User t WHERE UserID = 30");
    {
        auto f = Person(cfkAdminSetup, 30);
        EXPECT_EQ(f->EditLoginID->text().toStdString(), id);
        rec.QueueAnswer(ptest::Yes());
        mtest::Push(f->BitBtnUserUpd);
        ASSERT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
    }
    EXPECT_EQ(S("SELECT row_to_json(t)::text FROM mst_User t WHERE UserID = 30"), before);

    TFormMain form;
    form.show();
    QCoreApplication::processEvents();
    mtest::TypeInto(form.EditUserID, QString::fromStdString(id));
    mtest::TypeInto(form.EditPassword, QStringLiteral("pw30"));
    mtest::Push(form.BitBtnLogin);
    EXPECT_EQ(env->Dm().LoginID, id);
    EXPECT_EQ(env->Dm().UserID, "30");
}

// A code stored without its hyphen is shown as stored and saved unchanged; once a person edits
// it, it must be the three and four digits.
TEST_F(FieldWalkTest, APostalCodeStoredWithoutItsHyphenIsKept) {
    if (!env) return;
    env->Exec("UPDATE mst_Institution SET ZipCode = '9876543' WHERE InstitutionID = 1");
    auto* f = static_cast<TFormHomeSetup*>(Screen(cfkHomeSetup));
    Choose(f->ListHome, 1);
    mtest::Push(f->BitBtnUpd);
    EXPECT_EQ(f->EditZip1->text(), QStringLiteral("9876543"));
    EXPECT_EQ(f->EditZip2->text(), QString());
    rec.QueueAnswer(ptest::Yes());
    mtest::Push(f->BitBtnExec);
    EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
    EXPECT_EQ(S("SELECT ZipCode FROM mst_Institution WHERE InstitutionID = 1"), "9876543");

    Choose(f->ListHome, 1);
    mtest::Push(f->BitBtnUpd);
    mtest::TypeInto(f->EditZip2, QStringLiteral("1"));
    rec.Clear();
    mtest::Push(f->BitBtnExec);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_TRUE(rec.Last().text.contains(QStringLiteral("「郵便番号」が不正です。")));
    EXPECT_EQ(S("SELECT ZipCode FROM mst_Institution WHERE InstitutionID = 1"), "9876543");
}

// A note stored with CR LF line breaks keeps them through the editor.
TEST_F(FieldWalkTest, AMenuNoteKeepsItsCrLf) {
    if (!env) return;
    env->Exec(
        "UPDATE mst_TrainingGroup SET Note = E'一行目\\r\\n二行目' WHERE TrainingGroupID = 101");
    auto* f = static_cast<TFormTraining*>(Screen(cfkTraining));
    mtest::PushRow(f->ListTraining, f->ListTraining->topLevelItem(0));
    mtest::Push(f->BitBtnSelect);
    ASSERT_NE(f->Detail, nullptr);
    EXPECT_EQ(f->Detail->MemoNote->toPlainText(), QStringLiteral("一行目\n二行目"));
    rec.QueueAnswer(ptest::Yes());
    mtest::Push(f->Detail->BitBtnUpd);
    EXPECT_EQ(S("SELECT encode(convert_to(Note, 'UTF8'), 'hex') FROM mst_TrainingGroup WHERE "
                "Deleted = false AND TrainingAttribute = 1"),
              S("SELECT encode(convert_to(E'一行目\\r\\n二行目', 'UTF8'), 'hex')"));
}

// Every field that holds a login ID or a password (a hidden echo, or named for the ID), found on
// every screen of the factory, the records and dialogs they open, the login panel and the
// password change, holds only what the login panels let a person type (a-z, A-Z, 0-9),
// however the text arrives; the save checks it again.
TEST_F(FieldWalkTest, EveryLoginIdAndPasswordHoldsOnlyWhatALoginPanelCanType) {
    if (!env) return;
    std::vector<QString> seen;
    auto walk = [&](QWidget* holder) {
        for (QLineEdit* e : holder->findChildren<QLineEdit*>()) {
            const bool login = e->echoMode() != QLineEdit::Normal ||
                               e->objectName().endsWith(QLatin1String("UserID")) ||
                               e->objectName().endsWith(QLatin1String("LoginID"));
            // A field that only shows (an imported record's password) takes no text.
            if (!login || e->isReadOnly()) continue;
            SCOPED_TRACE(Path(e).toStdString());
            seen.push_back(Path(e));
            const bool enabled = e->isEnabled();
            e->setEnabled(true);
            ltest::ExpectHoldsOnlyLoginCharacters(e);
            e->setEnabled(enabled);
        }
    };
    for (int kind : ChildFormKinds())
        if (TFormBase* s = Screen(kind)) walk(s);
    for (const Target& t : Targets())
        t.Run([&](QWidget* holder) {
            walk(holder);
            return false;
        });
    {
        TDlgPassChange change(nullptr);
        walk(&change);
        TFormMain form;
        walk(&form);
    }
    for (const char* expected :
         {"EditLoginID", "EditPasswd", "EditPasswdConfirm", "EditOldPassword", "EditNewPassword1",
          "EditNewPassword2", "EditUserID", "EditPassword"})
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                                [&](const QString& p) { return p.endsWith(expected); }))
            << expected << " was not found: the walk misses a screen";

    auto f = Person(cfkAdminSetup, 20);
    // Put in by the program past the rule: the save refuses it and stores nothing.
    const std::string before = S("SELECT row_to_json(t)::text FROM mst_User t WHERE UserID = 20");
    f->EditPasswd->setText(QStringLiteral("ｐａｓｓ"));
    f->EditPasswdConfirm->setText(QStringLiteral("ｐａｓｓ"));
    rec.Clear();
    mtest::Push(f->BitBtnUserUpd);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_TRUE(rec.Last().text.contains(QStringLiteral("「パスワード」は半角の英字と数字")));
    EXPECT_EQ(S("SELECT row_to_json(t)::text FROM mst_User t WHERE UserID = 20"), before);
    // An ID put in past the rule and then edited is refused by name; unedited it is kept.
    mtest::TypeOver(f->EditPasswd, QString());
    mtest::TypeOver(f->EditPasswdConfirm, QString());
    f->EditLoginID->setText(QStringLiteral("pat03あ"));  // past the rule, as the first case
    mtest::TypeInto(f->EditLoginID, QStringLiteral("x"));
    EXPECT_EQ(f->EditLoginID->text(), QStringLiteral("pat03あx"));
    rec.Clear();
    mtest::Push(f->BitBtnUserUpd);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_TRUE(rec.Last().text.contains(QStringLiteral("「ログインID」は半角の英字と数字")));
    EXPECT_EQ(S("SELECT row_to_json(t)::text FROM mst_User t WHERE UserID = 20"), before);
}

}  // namespace

namespace {

// A comment stored longer than its 400 characters (before the limit held): the memo says by how
// much it is over and that shortening it lets it grow again; a typo is mended by a replacement,
// the comment shortened by deleting, and stored.
TEST_F(FieldWalkTest, AnOverLongStoredCommentSaysByHowMuchAndCanBeCorrected) {
    if (!env) return;
    const QString stored = QStringLiteral("よい") + QString(408, QChar(0x3042));
    env->Exec("UPDATE tbl_TrainingGroupHistory SET Comment = '" + stored.toStdString() +
              "' || E'\\r\\n[--TeachStartStopTime--],09,05,30,09,06,30'");
    auto f = Person(cfkKarte, 10);
    mtest::PushRow(f->ListRehabiliHist, f->ListRehabiliHist->topLevelItem(0));
    QString shown, note, afterKey, afterReplace, noteAtLimit;
    OnDialog(
        f->BitBtnRehaDetail,
        [&](QWidget* d) {
            auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("MemoComment"));
            d->resize(d->size());
            shown = memo->toPlainText();
            note = ltest::OverLimitNoteShown(memo);
            if (const char* dir = std::getenv("SOLVANE_GRAB_DIR"))
                d->grab().save(QString::fromLocal8Bit(dir) + "/overlong-comment.png");
            EXPECT_TRUE(solvane::test::Press(memo));
            ltest::SetCaret(memo, static_cast<int>(shown.size()));
            EXPECT_TRUE(solvane::test::TypeKeys(memo, QStringLiteral("x")));
            afterKey = memo->toPlainText();
            ltest::Select(memo, 0, 2);
            EXPECT_TRUE(solvane::test::TypeKeys(memo, QStringLiteral("良")));
            afterReplace = memo->toPlainText();
            ltest::SetCaret(memo, static_cast<int>(afterReplace.size()));
            for (int i = 0; i < 9; ++i) EXPECT_TRUE(solvane::test::Key(memo, Qt::Key_Backspace));
            noteAtLimit = ltest::OverLimitNoteShown(memo);
            rec.QueueAnswer(ptest::Yes());
            return true;
        },
        "ButtonCommentUpd");
    EXPECT_EQ(shown, stored) << "shown whole";
    EXPECT_EQ(note, QStringLiteral("上限（400文字）を10文字超えています。上限まで短くすると、"
                                   "また書き足せます。"));
    EXPECT_EQ(afterKey, stored) << "a key that lengthens it is refused";
    EXPECT_EQ(afterReplace, QStringLiteral("良") + stored.mid(2));
    EXPECT_TRUE(noteAtLimit.isEmpty());
    EXPECT_EQ(S("SELECT Comment FROM tbl_TrainingGroupHistory WHERE GroupHistoryNo = 1"),
              (QStringLiteral("良") + stored.mid(2, 399)).toStdString() +
                  "\r\n[--TeachStartStopTime--],09,05,30,09,06,30\r\n");
}

}  // namespace

namespace {

// One stored column, as the database's catalogue gives it.
struct Column {
    std::string Name, Type;
    bool Key = false;
    bool Nullable = true;
};

// A form a stored value may take that no screen makes. A whole-row form is written into every
// text column of the rows at once; the others into one column at a time. Sql gives the value
// for a column of that type, nothing when the form is not one for that type.
struct StoredForm {
    const char* What;
    bool WholeRow;
    std::function<std::optional<std::string>(const Column&)> Sql;
    bool Empty = false;  // a required field may refuse the save, naming itself
};

bool IsText(const Column& c) { return c.Type == "text" || c.Type == "character varying"; }

std::vector<StoredForm> StoredForms() {
    auto text = [](std::string sql) {
        return [sql](const Column& c) -> std::optional<std::string> {
            if (IsText(c)) return sql;
            return std::nullopt;
        };
    };
    return {
        {"NULL", true, text("NULL"), true},
        {"empty", true, text("''"), true},
        {"CR LF", true, text("E'一行目\\r\\n二行目'")},
        {"LF alone", true, text("E'一行目\\n二行目'")},
        {"CR alone", true, text("E'一行目\\r二行目'")},
        {"a line break after the last line", true, text("E'よい\\r\\n'")},
        {"trailing blanks", true, text("'あいう　  '")},
        {"past every limit", true, text("repeat('長', 600)")},
        {"the written-test record line", true, text("E'よい\\r\\n[--MMSEDetailScore--],1,2,3,4'")},
        {"the guided-training record line", true,
         text("E'よい\\r\\n[--TeachStartStopTime--],09,05,30,09,06,30'")},
        {"NULL", false,
         [](const Column& c) -> std::optional<std::string> {
             if (IsText(c)) return std::nullopt;
             return "NULL";
         },
         true},
        {"outside every list of choices", false,
         [](const Column& c) -> std::optional<std::string> {
             if (c.Type == "integer" || c.Type == "smallint" || c.Type == "bigint") return "1000";
             return std::nullopt;
         }},
    };
}

class StoredValueTest : public FieldWalkTest, public ::testing::WithParamInterface<int> {
protected:
    std::vector<Column> Columns(const std::string& table) {
        if (auto it = columns.find(table); it != columns.end()) return it->second;
        const std::string list =
            S("SELECT string_agg(c.column_name || ':' || c.data_type || ':' || (k.column_name IS "
              "NOT NULL)::text || ':' || c.is_nullable, ';' ORDER BY c.ordinal_position) FROM "
              "information_schema.columns c "
              "LEFT JOIN (SELECT u.column_name FROM information_schema.table_constraints p JOIN "
              "information_schema.key_column_usage u ON u.constraint_name = p.constraint_name AND "
              "u.table_name = p.table_name WHERE p.constraint_type = 'PRIMARY KEY' AND "
              "p.table_name = lower('" +
              table +
              "')) k ON k.column_name = c.column_name WHERE c.table_schema = 'public' AND "
              "c.table_name = lower('" +
              table + "')");
        std::vector<Column> out;
        for (const QString& c : QString::fromStdString(list).split(';', Qt::SkipEmptyParts)) {
            const QStringList p = c.split(':');
            out.push_back({p[0].toStdString(), p[1].toStdString(), p[2] == "true", p[3] == "YES"});
        }
        return columns[table] = out;
    }
    std::map<std::string, std::vector<Column>> columns;
    // The rows as json objects without the renumbered keys, in a stable order.
    std::vector<QJsonObject> Rows(const Target::Rows& r) {
        std::string drop = "ARRAY[]::text[]";
        if (!r.Renumbered.empty()) {
            drop = "ARRAY[";
            for (size_t i = 0; i < r.Renumbered.size(); ++i)
                drop += (i ? ",'" : "'") + r.Renumbered[i] + "'";
            drop += "]";
        }
        const std::string text =
            S("SELECT coalesce(json_agg(j ORDER BY j::text), '[]')::text FROM "
              "(SELECT to_jsonb(t) - " +
              drop + " AS j FROM " + r.Table + " t WHERE " + r.Where + ") x");
        std::vector<QJsonObject> out;
        for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray::fromStdString(text)).array())
            out.push_back(v.toObject());
        return out;
    }
};

// Every stored row a screen or dialog saves, written straight into the database in each form a
// row may hold, opened where a person opens it and saved without an edit, is stored byte for
// byte, column by column; the columns are the database's own. One test for each form.
TEST_P(StoredValueTest, AnUneditedSaveStoresEveryColumnAsItWas) {
    if (!env) return;
    const StoredForm form = StoredForms().at(static_cast<size_t>(GetParam()));
    SCOPED_TRACE(form.What);
    const std::vector<Target> targets = Targets();
    std::vector<std::string> tables;
    for (const Target& t : targets) {
        std::vector<std::string> changed = t.Also;
        for (const Target::Rows& r : t.Stored) changed.push_back(r.Table);
        for (const std::string& table : changed)
            if (std::find(tables.begin(), tables.end(), table) == tables.end())
                tables.push_back(table);
    }
    for (const std::string& table : tables)
        env->Exec("CREATE TABLE kept_" + table + " AS SELECT * FROM " + table);
    auto restore = [&] {
        for (const std::string& table : tables)
            env->Exec("DELETE FROM " + table + "; INSERT INTO " + table + " SELECT * FROM kept_" +
                      table);
    };
    size_t saved = 0;
    for (const Target& t : targets) {
        SCOPED_TRACE(t.What);
        ASSERT_FALSE(t.Stored.empty()) << "a screen that saves names the rows it saves";
        {
            // The cases of this form: the whole row, or each column it applies to.
            std::vector<std::vector<std::pair<const Target::Rows*, Column>>> cases;
            for (const Target::Rows& r : t.Stored)
                for (const Column& c : Columns(r.Table)) {
                    // Only the forms the schema lets the column hold.
                    if (c.Key || !form.Sql(c) || (*form.Sql(c) == "NULL" && !c.Nullable)) continue;
                    if (!form.WholeRow || cases.empty()) cases.emplace_back();
                    cases.back().emplace_back(&r, c);
                }
            for (const auto& columns : cases) {
                restore();
                std::string what = form.What;
                for (const auto& [r, c] : columns) {
                    env->Exec("UPDATE " + r->Table + " SET " + c.Name + " = " + *form.Sql(c) +
                              " WHERE " + r->Where);
                    if (!form.WholeRow) what += " in " + c.Name;
                }
                SCOPED_TRACE(what);
                std::vector<std::vector<QJsonObject>> before;
                for (const Target::Rows& r : t.Stored) before.push_back(Rows(r));
                bool reached = false;
                rec.Clear();
                t.Run([&](QWidget*) {
                    reached = true;
                    rec.Clear();
                    for (int q = 0; q < 3; ++q) rec.QueueAnswer(ptest::Yes());
                    return true;
                });
                // No stored value hides its row: a code outside every list, a person no row
                // names, still lists the row where it is saved.
                EXPECT_TRUE(reached) << "the save was never reached: " << t.What << ", " << what;
                if (!reached) continue;
                bool asked = false;
                QString refused;
                for (const auto& b : rec.Boxes()) {
                    if (b.icon == platform::MsgIcon::Question)
                        asked = true;
                    else if (b.text != QStringLiteral("処理が完了しました。"))
                        refused += b.text + "\n";
                }
                if (!refused.isEmpty()) {
                    EXPECT_TRUE(form.Empty)
                        << "an unedited save was refused: " << refused.toStdString();
                } else {
                    EXPECT_TRUE(asked) << "nothing was saved";
                    ++saved;
                }
                for (size_t i = 0; i < t.Stored.size(); ++i) {
                    const std::vector<QJsonObject> now = Rows(t.Stored[i]);
                    ASSERT_EQ(now.size(), before[i].size()) << t.Stored[i].Table;
                    for (size_t row = 0; row < now.size(); ++row)
                        for (const QString& col : before[i][row].keys())
                            EXPECT_EQ(now[row].value(col), before[i][row].value(col))
                                << t.Stored[i].Table << "." << col.toStdString() << " was "
                                << QJsonDocument(QJsonArray{before[i][row].value(col)})
                                       .toJson(QJsonDocument::Compact)
                                       .toStdString()
                                << ", became "
                                << QJsonDocument(QJsonArray{now[row].value(col)})
                                       .toJson(QJsonDocument::Compact)
                                       .toStdString();
                }
            }
        }
    }
    EXPECT_GT(saved, 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryForm, StoredValueTest,
                         ::testing::Range(0, static_cast<int>(StoredForms().size())));

}  // namespace

namespace {

// A menu item stored with a count its training does not offer (1000 where the list has 10 and
// 20, or where three digits may be typed): the item dialog's OK names it and asks whether to keep
// it before it takes the item, いいえ leaves the dialog open with the item as it was; an item
// within everything takes OK without a question.
TEST_F(FieldWalkTest, TheItemDialogNamesAStoredValueOutsideItsChoicesBeforeOk) {
    if (!env) return;
    AddTraining(901, "えらぶ", "00001", 10, 1, 999);
    AddPara(901, 5, 10, "10", 1);
    AddPara(901, 5, 20, "20", 2);
    const struct {
        int training, count;
        QString named;  // what the question names; empty: no question
    } cases[] = {
        {901, 1000, QStringLiteral("「問題数」の登録値 1000")},
        {900, 1000, QStringLiteral("over its limit")},
        {901, 20, {}},
        {900, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.training) + " " + std::to_string(c.count));
        TTrainingInfo info;
        info.TrainingID = c.training;
        info.Count = c.count;
        TDlgTrainingDetail dlg;
        dlg.LoadItem(&info);
        dlg.show();
        QString named = c.named;
        if (named == QLatin1String("over its limit")) {
            EXPECT_EQ(dlg.EditCount->text(), QStringLiteral("1000")) << "shown whole";
            // Its note read whole, over nothing of the dialog (the group box has no room for it).
            auto* note = dlg.findChild<QLabel*>(QStringLiteral("EditCountOverLimit"));
            ASSERT_NE(note, nullptr);
            EXPECT_TRUE(note->isVisible());
            EXPECT_EQ(note->text(), platform::OverLimitNote(dlg.EditCount->text(),
                                                            *platform::FieldLimit(dlg.EditCount)));
            EXPECT_GE(note->height(), note->heightForWidth(note->width()));
            if (const char* dir = std::getenv("SOLVANE_GRAB_DIR"))
                dlg.grab().save(QString::fromLocal8Bit(dir) + "/item-over-limit.png");
            const QRect at(note->mapTo(&dlg, QPoint(0, 0)), note->size());
            EXPECT_TRUE(dlg.rect().contains(at));
            for (QWidget* w : dlg.findChildren<QWidget*>()) {
                if (w == note || !w->isVisible() || w->isAncestorOf(note) || note->isAncestorOf(w))
                    continue;
                EXPECT_FALSE(at.intersects(QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size())))
                    << "covers " << w->objectName().toStdString();
            }
            named = platform::OverLimitLine(dlg.EditCount->text(),
                                            *platform::FieldLimit(dlg.EditCount));
        }
        rec.Clear();
        rec.QueueAnswer(ptest::No());
        mtest::Push(dlg.BitBtnSet);
        if (c.named.isEmpty()) {
            EXPECT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            continue;
        }
        ASSERT_EQ(rec.Count(), 1u);
        EXPECT_EQ(rec.Last().icon, platform::MsgIcon::Question);
        EXPECT_TRUE(!named.isEmpty() && rec.Last().text.contains(named))
            << rec.Last().text.toStdString();
        // The dialog stores nothing: it asks whether to keep the value, never the 登録 question
        // the menu's 登録 asks once.
        EXPECT_FALSE(rec.Last().text.contains(QString::fromStdString(Msg().MessageText("Q012"))))
            << rec.Last().text.toStdString();
        EXPECT_TRUE(rec.Last().text.startsWith(QStringLiteral("表示の値をこのまま残しますか？")))
            << rec.Last().text.toStdString();
        EXPECT_TRUE(dlg.isVisible()) << "いいえ takes nothing";
        EXPECT_EQ(info.Count, c.count);
        rec.QueueAnswer(ptest::Yes());
        mtest::Push(dlg.BitBtnSet);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(info.Count, c.count) << "an unedited OK keeps the stored count";
        if (const char* dir = std::getenv("SOLVANE_GRAB_DIR"); dir && c.training == 901) {
            auto box =
                platform::MakeMessageBox(nullptr, rec.Last().text, QStringLiteral("ソルヴァーネ"),
                                         platform::MsgIcon::Question, platform::MsgButtons::YesNo);
            box->show();
            box->grab().save(QString::fromLocal8Bit(dir) + "/item-question.png");
        }
    }
}

}  // namespace

namespace {

// The server's name as the data source file holds it.
std::string StoredServerName(const std::string& dir) {
    std::ifstream in(dir + "/odbc.ini", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (key != "Servername") continue;
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return value;
    }
    return "<none>";
}

// The login panel's dialog of the server's name, OK without an edit, writes back the name the
// data source held byte for byte: one past the field's limit, and one longer than a host name
// (an older installation's file, edited by hand).
TEST_F(FieldWalkTest, TheServerNameDialogKeepsAStoredNameByteForByte) {
    if (!env) return;
    const int limit = [] {
        TDlgServerAddr probe;
        return platform::FieldLimit(probe.EditIPAddr)->Max;
    }();
    for (const std::string& name : {std::string(limit + 1, 'h'), std::string(300, 'h')}) {
        SCOPED_TRACE(name.size());
        mtest::WriteDataSource(env->Dir(), name, env->Db().port(), env->Db().name());
        ASSERT_EQ(StoredServerName(env->Dir()), name);
        TFormMain form;
        QString shown;
        rec.Clear();
        OnDialog(
            form.BitBtnSetting,
            [&](QWidget* d) {
                shown = static_cast<TDlgServerAddr*>(d)->EditIPAddr->text();
                return true;
            },
            "BitBtnSet");
        EXPECT_EQ(shown.toStdString(), name) << "shown whole";
        EXPECT_EQ(StoredServerName(env->Dir()), name);
    }
}

}  // namespace

namespace {

// A text of the limit's size in one wide character.
QString LongestOf(const TextLimit& l, QChar c) {
    QString s;
    while (platform::MeasureText(s + c, l) <= l.Max) s += c;
    return s;
}

// Where the whole of a text in a list's cell or a choice does not show.
// What a widget paints as text, in the order it paints it: the widget rendered onto a device that
// keeps its texts.
class CTextsDrawn : public QPaintDevice {
public:
    explicit CTextsDrawn(QWidget* w) : size_(w->size()) { w->render(this); }
    QString All() const {
        QString all;
        for (const rtest::DrawnText& t : engine_.Texts) all += t.Text;
        return all;
    }
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                return qRound(size_.width() * 25.4 / 96);
            case PdmHeightMM:
                return qRound(size_.height() * 25.4 / 96);
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
            default:
                return 96;  // the resolutions
        }
    }

private:
    QSize size_;
    mutable rtest::RecordingPaintEngine engine_;
};

struct NameFaults {
    std::vector<std::string> List;
    int Seen = 0;
};

// The cell's text needs no more than its place: the delegate's own measure (margins, icon,
// check) against the cell's rectangle in the view.
// A list that wraps its cells shows a long text on more lines: its text wrapped in the cell's
// width (less the cell's margins) within the row's height.
// The view's own option for its cells, as it paints them: its widget (so its style sheet), font,
// icon size and wrapping (the member is protected; a pointer to it taken through a class of ours
// calls it on any view).
struct COptionOfView : QAbstractItemView {
    static QStyleOptionViewItem Of(const QAbstractItemView* view) {
        QStyleOptionViewItem o;
        (view->*&COptionOfView::initViewItemOption)(&o);
        return o;
    }
};

bool CellWhole(QAbstractItemView* view, const QModelIndex& i, int width) {
    const QStyleOptionViewItem o = COptionOfView::Of(view);
    if (auto* tree = qobject_cast<QTreeView*>(view); tree && tree->wordWrap()) {
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view);
        const QRect text = view->fontMetrics().boundingRect(
            QRect(0, 0, std::max(1, width - 2 * (margin + 1)), 1 << 20), Qt::TextWordWrap,
            i.data(Qt::DisplayRole).toString());
        return text.height() <= view->visualRect(i).height();
    }
    return view->itemDelegateForIndex(i)->sizeHint(o, i).width() <= width;
}

// Every cell of every item view of holder, and every choice and closed text of every combo
// box, that shows one of names: the name is in it whole, and it is shown whole. A list scrolls,
// so its cells always have room; a closed box has the place the screen gives it, so a text
// longer than that may end in 「…」 when its tooltip holds it whole.
void CheckNames(QWidget* holder, const QStringList& names, NameFaults& out) {
    auto shows = [&](const QString& text) {
        for (const QString& n : names)
            if (text.contains(n.left(8))) return n;
        return QString();
    };
    auto fault = [&](QWidget* w, const QString& what) {
        out.List.push_back(Path(w).toStdString() + ": " + what.toStdString());
    };
    for (QAbstractItemView* view : holder->findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QHeaderView*>(view) || qobject_cast<QComboBox*>(view->parentWidget()) ||
            view->window() != holder->window())
            continue;  // a combo box's list is looked at opened, below
        QAbstractItemModel* m = view->model();
        if (!m) continue;
        auto* tree = qobject_cast<QTreeView*>(view);
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                if (tree && tree->isColumnHidden(c)) continue;
                const QModelIndex i = m->index(r, c);
                const QString text = i.data(Qt::DisplayRole).toString();
                const QString name = shows(text);
                if (name.isEmpty()) continue;
                ++out.Seen;
                if (!text.contains(name)) fault(view, "cut in its text 「" + text + "」");
                const int width = tree ? tree->columnWidth(c) : view->visualRect(i).width();
                if (!CellWhole(view, i, width))
                    fault(view, QStringLiteral("column %1 (%2 by %3 pixels) smaller than 「%4」")
                                    .arg(c)
                                    .arg(width)
                                    .arg(view->visualRect(i).height())
                                    .arg(text));
            }
    }
    for (QComboBox* box : holder->findChildren<QComboBox*>()) {
        bool any = false;
        for (int i = 0; i < box->count(); ++i) any = any || !shows(box->itemText(i)).isEmpty();
        if (!any) continue;
        // Its list as it opens (what opens it is not looked at here, and a box on a tab not
        // shown cannot be pressed): as wide as its longest name.
        const bool enabled = box->isEnabled();
        box->setEnabled(true);
        QCoreApplication::processEvents();  // what the window does before a person can press
        box->showPopup();
        QAbstractItemView* list = box->view();
        for (int i = 0; i < box->count(); ++i) {
            const QString text = box->itemText(i), name = shows(text);
            if (name.isEmpty()) continue;
            ++out.Seen;
            if (!text.contains(name)) fault(box, "cut in its text 「" + text + "」");
            const QRect cell = list->visualRect(list->model()->index(i, box->modelColumn()));
            if (auto* wrapped = qobject_cast<QListView*>(list); wrapped && wrapped->wordWrap()) {
                // A list as wide as the screen wraps a longer choice: the text wrapped in the
                // row's width (less its margins) within the row's height, the row in the list.
                const int margin =
                    list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list);
                const QRect need = list->fontMetrics().boundingRect(
                    QRect(0, 0, std::max(1, cell.width() - 2 * (margin + 1)), 1 << 20),
                    Qt::TextWordWrap, text);
                if (need.height() > cell.height() || cell.right() >= list->viewport()->width())
                    fault(box,
                          QStringLiteral("its wrapped row (%1 by %2 pixels) smaller than 「%3」")
                              .arg(cell.width())
                              .arg(cell.height())
                              .arg(text));
                continue;
            }
            // The popup's rows are menu items, which measure the row they are given: the text
            // itself against the open list.
            const int need = list->fontMetrics().horizontalAdvance(text);
            if (list->viewport()->width() < need || cell.width() < need)
                fault(box, QStringLiteral("its list (%1 pixels) narrower than 「%2」")
                               .arg(list->viewport()->width())
                               .arg(text));
        }
        box->hidePopup();
        box->setEnabled(enabled);
        const QString current = box->currentText();
        if (shows(current).isEmpty()) continue;
        QStyleOptionComboBox o;
        o.initFrom(box);
        o.editable = box->isEditable();
        // The style puts the text a pixel inside the edit field on either side.
        const QRect field =
            box->style()
                ->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, box)
                .adjusted(1, 0, -1, 0);
        // What the closed box paints: the name whole, or where it has no room, its start and
        // 「…」 with the whole name in its tooltip.
        const QString drawn = CTextsDrawn(box).All();
        if (box->fontMetrics().horizontalAdvance(current) <= field.width()) {
            if (drawn != current)
                fault(box, "closed on 「" + current + "」, shows 「" + drawn + "」");
        } else {
            if (!drawn.endsWith(QChar(0x2026)) || !current.startsWith(drawn.chopped(1)))
                fault(box, "closed on 「" + current + "」, cut without 「…」: 「" + drawn + "」");
            if (box->toolTip() != current)
                fault(box, "closed on 「" + current + "」, cut and without it as its tooltip");
        }
    }
}

// Every dialog a press opens, handed to look at and then closed (cancelled): while alive, each
// dialog window that shows is looked at once it has come up.
class CDialogCatcher : public QObject {
public:
    explicit CDialogCatcher(std::function<void(QDialog*)> look) : look_(std::move(look)) {
        qApp->installEventFilter(this);
    }
    ~CDialogCatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* d = qobject_cast<QDialog*>(o);
        if (e->type() != QEvent::Show || !d || !d->isWindow() || d->property(kLooked).toBool())
            return false;
        d->setProperty(kLooked, true);
        QTimer::singleShot(0, d, [d, look = look_] {
            look(d);
            if (d->isVisible()) d->reject();
        });
        return false;
    }

private:
    static constexpr const char* kLooked = "solvaneLookedAt";
    std::function<void(QDialog*)> look_;
};

// The buttons a person can press on holder now, in the order the widgets hold them.
std::vector<QPushButton*> Pressable(QWidget* holder) {
    std::vector<QPushButton*> out;
    for (QPushButton* b : holder->findChildren<QPushButton*>())
        if (b->isVisibleTo(holder->window()) && b->isEnabled() && b->window() == holder->window())
            out.push_back(b);
    return out;
}

// Every list, table and combo box of every screen of the main window's factory, of each record
// a person opens and the dialogs opened on it, filled with the longest names the screens take
// (a person's, an institution's, a menu's and a training's): each shows each name whole.
TEST_F(FieldWalkTest, EveryNameInAListOrAChoiceIsShownWhole) {
    if (!env) return;
    QStringList names;
    {
        ptest::FakeMain m;
        TFormUserSetup user(nullptr, &m);
        TFormHomeSetup home(nullptr);
        TFormTrainingDetail menu(nullptr);
        // The longest name each column holds: the screen's own limit, or more where the schema
        // lets another program or an older installation store more (an unlimited text: a long
        // name of 40 characters).
        auto longest = [this](const char* table, const char* column, QWidget* edit, QChar c) {
            const std::string room =
                S(std::string("SELECT coalesce(character_maximum_length, 0) FROM "
                              "information_schema.columns WHERE table_schema = 'public' AND "
                              "table_name = lower('") +
                  table + "') AND column_name = lower('" + column + "')");
            EXPECT_FALSE(room.empty()) << table << "." << column << " not in the schema";
            const int stored = room.empty() || std::stoi(room) == 0 ? 40 : std::stoi(room);
            const QString typed = LongestOf(*platform::FieldLimit(edit), c);
            return typed.size() >= stored ? typed : QString(stored, c);
        };
        const QString family = longest("mst_User", "FamilyName", user.EditName1, QChar(0x9577));
        const QString given = longest("mst_User", "Name", user.EditName2, QChar(0x540D));
        const QString kana = longest("mst_User", "FamilyNameKana", user.EditKana1, QChar(0x30F4));
        const QString institution =
            longest("mst_Institution", "Name", home.EditName, QChar(0x82D1));
        const QString menuName = longest("mst_TrainingGroup", "Name", menu.EditName, QChar(0x671D));
        // A training is named only by another program or an older installation.
        const QString training =
            longest("mst_Training", "TrainingName", menu.EditName, QChar(0x7B97));
        ASSERT_GE(family.size(), 20);
        ASSERT_GE(institution.size(), 50);
        for (int id : {10, 20})
            env->Exec("UPDATE mst_User SET FamilyName = '" + family.toStdString() + "', Name = '" +
                      given.toStdString() + "', FamilyNameKana = '" + kana.toStdString() +
                      "', NameKana = '" + kana.toStdString() +
                      "' WHERE UserID = " + std::to_string(id));
        // The staff member a trainer of the institution (its dialog), and a default menu (the
        // picker's).
        env->Exec("UPDATE mst_User SET TrainerFlg = true WHERE UserID = 20");
        env->Exec(
            "INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES (20, 1)");
        AddMenu(103, 1, "既定", 4);
        AddItem(103, 1, "900, 0, 0, 0, 0, 10, 0, 1");
        env->Exec("UPDATE mst_Institution SET Name = '" + institution.toStdString() + "'");
        env->Exec("UPDATE mst_TrainingGroup SET Name = '" + menuName.toStdString() + "'");
        env->Exec("UPDATE mst_Training SET TrainingName = '" + training.toStdString() + "'");
        names = {family, given, institution, menuName, training};
    }
    NameFaults faults;
    std::set<std::string> where;
    auto check = [&](QWidget* holder, const char* what) {
        NameFaults here;
        CheckNames(holder, names, here);
        faults.Seen += here.Seen;
        for (const std::string& f : here.List)
            if (where.insert(f).second) faults.List.push_back(std::string(what) + " " + f);
    };
    for (int kind : ChildFormKinds())
        if (TFormBase* f = Screen(kind)) check(f, "screen");
    for (const Target& t : Targets())
        t.Run([&](QWidget* holder) {
            check(holder, t.What);
            if (auto* pages = holder->findChild<QTabWidget*>())
                for (int i = 0; i < pages->count(); ++i) {
                    mtest::TurnTo(pages, i);
                    check(holder, t.What);
                }
            return false;
        });
    // The dialogs each screen and record opens, found by pressing each button a person can press
    // there (every tab's, each press on a fresh opening, every question answered いいえ and every
    // file dialog cancelled): each dialog shows each name whole.
    std::set<QString> dialogs;
    platform::ScopedFileDialogAnswers noFiles;
    auto look = [&](QDialog* d) {
        if (const char* dir = std::getenv("SOLVANE_GRAB_DIR");
            dir && !dialogs.count(d->objectName()))
            d->grab().save(QString::fromLocal8Bit(dir) + "/names-whole-" + d->objectName() +
                           ".png");
        dialogs.insert(d->objectName());
        check(d, qPrintable("dialog " + d->objectName()));
        if (auto* pages = d->findChild<QTabWidget*>())
            for (int i = 0; i < pages->count(); ++i) {
                mtest::TurnTo(pages, i);
                check(d, qPrintable("dialog " + d->objectName()));
            }
    };
    using Opening = std::function<void(std::function<bool(QWidget*)>)>;
    std::vector<std::pair<std::string, Opening>> openings;
    for (int kind : ChildFormKinds())
        openings.emplace_back("screen " + std::to_string(kind),
                              [this, kind](std::function<bool(QWidget*)> act) {
                                  if (TFormBase* f = Screen(kind)) act(f);
                              });
    for (const Target& t : Targets()) openings.emplace_back(t.What, t.Run);
    for (const auto& [what, open] : openings) {
        SCOPED_TRACE(what);
        // Each tab of the holder, and the buttons found on it.
        std::vector<std::pair<int, size_t>> presses;
        open([&](QWidget* holder) {
            auto* pages = holder->findChild<QTabWidget*>();
            for (int tab = pages ? 0 : -1; tab < (pages ? pages->count() : 0); ++tab) {
                if (pages) mtest::TurnTo(pages, tab);
                for (size_t i = 0; i < Pressable(holder).size(); ++i) presses.emplace_back(tab, i);
            }
            return false;
        });
        for (const auto& [tab, index] : presses)
            open([&](QWidget* holder) {
                if (auto* pages = holder->findChild<QTabWidget*>(); pages && tab >= 0)
                    mtest::TurnTo(pages, tab);
                const std::vector<QPushButton*> buttons = Pressable(holder);
                if (index >= buttons.size()) return false;
                for (int q = 0; q < 8; ++q) rec.QueueAnswer(ptest::No());
                const CDialogCatcher catcher(look);
                // A press another control takes opens nothing: the dialogs reached are asked below.
                (void)solvane::test::Press(buttons[index]);
                return false;
            });
    }
    for (const char* reached :
         {"DlgTrainingGraph", "DlgWriteTestGraph", "DlgDefTrainingMenu", "DlgInstitution"})
        EXPECT_TRUE(dialogs.count(QString::fromLatin1(reached))) << reached << " never opened";
    EXPECT_GE(faults.Seen, 10) << "the names were not found";
    if (const char* dir = std::getenv("SOLVANE_GRAB_DIR")) {
        auto* users = static_cast<TFormUserSetup*>(Screen(cfkUserSetup));
        users->grab().save(QString::fromLocal8Bit(dir) + "/names-whole-list.png");
        QCoreApplication::processEvents();
        users->ComboListInstitution->showPopup();
        users->ComboListInstitution->view()->window()->grab().save(QString::fromLocal8Bit(dir) +
                                                                   "/names-whole-choices.png");
        users->ComboListInstitution->hidePopup();
    }
    std::string all;
    for (const std::string& f : faults.List) all += "\n  " + f;
    EXPECT_TRUE(faults.List.empty()) << all;
}

}  // namespace
