// Every text field of every manager screen, and of the dialogs those screens open with stored
// text, is found by walking the widgets: none cuts what the program puts in, each editable one
// follows the one rule of a limited field, and a value one unit past its limit, saved without
// an edit, is stored byte for byte or refused by a message that names the field.
#include <QAbstractSpinBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <map>

#include "manager/content/Registercontent.h"
#include "manager/content/_dlgtrainingdetail.h"
#include "manager/content/_formoption.h"
#include "manager/content/_formreadingtextsetup.h"
#include "manager/content/_formtraining.h"
#include "manager/content/_formtrainingdetail.h"
#include "manager/exchange/Registerexchange.h"
#include "manager/people/Registerpeople.h"
#include "manager/people/_dlgrehahistdetail.h"
#include "manager/people/_dlgwritetestresultset.h"
#include "manager/people/_formhomesetup.h"
#include "manager/people/_formusersetup.h"
#include "manager/reports/Registerreports.h"
#include "manager/shell/Childforminfo.h"
#include "manager/shell/Dbserver.h"
#include "manager/shell/_dlgpasschange.h"
#include "manager/shell/_dlgserveraddr.h"
#include "manager/shell/_formbase.h"
#include "manager/shell/_formmain.h"
#include "platform/Cp932.h"
#include "platform/Password.h"
#include "platform/TextLimit.h"
#include "tests/manager/content/Contentfixture.h"
#include "tests/support/Limitedfield.h"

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
};

class FieldWalkTest : public ctest::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        if (!env) return;
        RegisterPeopleScreens();
        RegisterContentScreens();
        RegisterReportScreens();
        RegisterExchangeScreens();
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
            "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
            "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES (10, '20240301', "
            "'090530', 1, 1, 60, E'よい\\r\\n[--TeachStartStopTime--],09,05,30,09,06,30')");
    }
    void TearDown() override {
        screen.reset();
        ContentTest::TearDown();
    }

    TFormBase* Screen(int kind) {
        screen.reset(CreateChildForm(nullptr, kind, &main));
        if (screen) screen->show();
        return screen.get();
    }
    static void Choose(QTreeWidget* list, int id) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id) {
                list->setCurrentItem(list->topLevelItem(i));
                list->topLevelItem(i)->setSelected(true);
                return;
            }
        ADD_FAILURE() << "no row " << id;
    }
    // A modal dialog opened by click: act on it, then OK or cancel.
    static void OnDialog(QPushButton* opens, const std::function<bool(QWidget*)>& act,
                         const char* ok) {
        ptest::OnNextModal([act, ok](QWidget* d) {
            if (act(d)) d->findChild<QPushButton*>(QString::fromLatin1(ok))->click();
            if (d->isVisible()) static_cast<QDialog*>(d)->reject();
        });
        opens->click();
    }
    std::unique_ptr<TFormUserSetup> Person(int kind, int id) {
        std::unique_ptr<TFormUserSetup> f(static_cast<TFormUserSetup*>(Screen(kind)));
        screen.release();
        Choose(f->ListUser, id);
        f->BitBtnUserSelect->click();
        return f;
    }

    std::vector<Target> Targets() {
        auto person = [this](int kind, int id) {
            return [this, kind, id](std::function<bool(QWidget*)> act) {
                auto f = Person(kind, id);
                if (act(f.get())) f->BitBtnUserUpd->click();
            };
        };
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
            f->ShowTrainingMenus(1);
            f->ListTraining->setCurrentItem(f->ListTraining->topLevelItem(0));
            f->ListTraining->topLevelItem(0)->setSelected(true);
            f->BitBtnSelect->click();
        };
        return {
            {"施設登録",
             [this](std::function<bool(QWidget*)> act) {
                 auto* f = static_cast<TFormHomeSetup*>(Screen(cfkHomeSetup));
                 Choose(f->ListHome, 1);
                 f->BitBtnUpd->click();
                 if (act(f)) f->BitBtnExec->click();
             },
             "SELECT row_to_json(t)::text FROM mst_Institution t WHERE InstitutionID = 1"},
            {"管理者登録", person(cfkAdminSetup, 20), userRow(20)},
            {"ユーザー登録", person(cfkUserSetup, 10), userRow(10)},
            {"カルテ", person(cfkKarte, 10), userRow(10)},
            {"筆記試験結果",
             [this](std::function<bool(QWidget*)> act) {
                 auto f = Person(cfkKarte, 10);
                 f->ListWriteTestHist->topLevelItem(0)->setSelected(true);
                 OnDialog(f->ButtonWriteTestHistMod, act, "BitBtnSet");
             },
             "SELECT row_to_json(t)::text FROM tbl_WriteTestHistory t WHERE No = 1"},
            {"認知症リハビリ履歴",
             [this](std::function<bool(QWidget*)> act) {
                 auto f = Person(cfkKarte, 10);
                 f->ListRehabiliHist->topLevelItem(0)->setSelected(true);
                 OnDialog(f->BitBtnRehaDetail, act, "ButtonCommentUpd");
             },
             "SELECT row_to_json(t)::text FROM tbl_TrainingGroupHistory t WHERE GroupHistoryNo = "
             "1"},
            {"トレーニング管理",
             [menuEditor](std::function<bool(QWidget*)> act) {
                 TFormTraining* f = nullptr;
                 menuEditor(f);
                 if (act(f)) f->Detail->BitBtnUpd->click();
             },
             menuRow},
            {"トレーニング設定",
             [menuEditor](std::function<bool(QWidget*)> act) {
                 TFormTraining* f = nullptr;
                 menuEditor(f);
                 QTreeWidget* items = f->Detail->ListTraining;
                 items->setCurrentItem(items->topLevelItem(0));
                 items->topLevelItem(0)->setSelected(true);
                 bool save = false;
                 OnDialog(
                     f->Detail->ButtonMod, [&](QWidget* d) { return save = act(d); }, "BitBtnSet");
                 if (save) f->Detail->BitBtnUpd->click();
             },
             menuRow},
            {"文章登録",
             [this](std::function<bool(QWidget*)> act) {
                 auto* f = static_cast<TFormReadingTextSetup*>(Screen(cfkReadingText));
                 f->ListReadingText->setCurrentItem(f->ListReadingText->topLevelItem(0));
                 f->ListReadingText->topLevelItem(0)->setSelected(true);
                 f->BitBtnUpd->click();
                 if (act(f)) f->BitBtnExec->click();
             },
             "SELECT row_to_json(t)::text FROM (SELECT TitleKana, AuthorKana, Title, Author, "
             "ReadingText, Used FROM mst_ReadingText WHERE ReadingTextID = 1) t"},
            {"環境設定",
             [this](std::function<bool(QWidget*)> act) {
                 auto* f = static_cast<TFormOption*>(Screen(cfkOption));
                 if (act(f)) f->BitBtnUpd->click();
             },
             "SELECT json_agg(t ORDER BY WriteTestID)::text FROM mst_WriteTest t"},
        };
    }

    ptest::FakeMain main;
    std::unique_ptr<TFormBase> screen;
};

TEST_F(FieldWalkTest, EveryScreenAndItsDialogsFollowTheOneRule) {
    if (!env) return;
    // Every screen the main window's factory builds, as it first shows, and every field found
    // there passes the cases of a limited field.
    for (int kind = cfkNone; kind <= cfkExchange + 5; ++kind) {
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
            for (QWidget* w : Walkable(holder))
                ltest::ExpectKeepsWithinLimit({qPrintable(Path(w)), w, *platform::FieldLimit(w)});
            fields = Walkable(holder).size();
            return false;
        });
        if (std::string(t.What) != "カルテ") {
            EXPECT_GT(fields, 0u) << "nothing to walk";
        }
        for (size_t i = 0; i < fields; ++i) {
            QString value, name, path;
            std::string before;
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
                before = S(t.RowSql);
                for (int q = 0; q < 3; ++q) rec.QueueAnswer(ptest::Yes());
                return true;
            });
            SCOPED_TRACE(path.toStdString());
            const std::string after = S(t.RowSql);
            if (after == before) {
                bool named = false;
                for (const auto& b : rec.Boxes()) named = named || b.text.contains(name);
                EXPECT_TRUE(!name.isEmpty() && named)
                    << "neither stored nor refused naming 「" << name.toStdString() << "」";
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
        f->BitBtnUserUpd->click();
        ASSERT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
    }
    EXPECT_EQ(S("SELECT row_to_json(t)::text FROM mst_User t WHERE UserID = 30"), before);

    TFormMain form;
    form.show();
    QCoreApplication::processEvents();
    form.EditUserID->setText(QString::fromStdString(id));
    QTest::keyClicks(form.EditPassword, QStringLiteral("pw30"));
    form.BitBtnLogin->click();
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
    f->BitBtnUpd->click();
    EXPECT_EQ(f->EditZip1->text(), QStringLiteral("9876543"));
    EXPECT_EQ(f->EditZip2->text(), QString());
    rec.QueueAnswer(ptest::Yes());
    f->BitBtnExec->click();
    EXPECT_EQ(rec.Last().text, QStringLiteral("処理が完了しました。"));
    EXPECT_EQ(S("SELECT ZipCode FROM mst_Institution WHERE InstitutionID = 1"), "9876543");

    Choose(f->ListHome, 1);
    f->BitBtnUpd->click();
    QTest::keyClicks(f->EditZip2, QStringLiteral("1"));
    rec.Clear();
    f->BitBtnExec->click();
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
    f->ShowTrainingMenus(1);
    f->ListTraining->setCurrentItem(f->ListTraining->topLevelItem(0));
    f->ListTraining->topLevelItem(0)->setSelected(true);
    f->BitBtnSelect->click();
    ASSERT_NE(f->Detail, nullptr);
    EXPECT_EQ(f->Detail->MemoNote->toPlainText(), QStringLiteral("一行目\n二行目"));
    rec.QueueAnswer(ptest::Yes());
    f->Detail->BitBtnUpd->click();
    EXPECT_EQ(S("SELECT encode(convert_to(Note, 'UTF8'), 'hex') FROM mst_TrainingGroup WHERE "
                "Deleted = false AND TrainingAttribute = 1"),
              S("SELECT encode(convert_to(E'一行目\\r\\n二行目', 'UTF8'), 'hex')"));
}

// The password fields hold only what the login panels let a person type (a-z, A-Z, 0-9),
// however the text arrives; the save checks it again.
TEST_F(FieldWalkTest, APasswordHoldsOnlyWhatALoginPanelCanType) {
    if (!env) return;
    auto f = Person(cfkAdminSetup, 20);
    for (QLineEdit* e : {f->EditPasswd, f->EditPasswdConfirm}) {
        SCOPED_TRACE(e->objectName().toStdString());
        auto expectHolds = [&](const char* way, const QString& held) {
            EXPECT_EQ(e->text(), held) << way;
            e->clear();
        };
        QTest::keyClicks(e, QStringLiteral("Ab 1!"));
        expectHolds("typed", QStringLiteral("Ab1"));
        for (const QString& wide : {QStringLiteral("ａ"), QStringLiteral("é"), QStringLiteral("Ä")})
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, wide, Qt::NoModifier);
        expectHolds("full-width and accented keys", QString());
        QGuiApplication::clipboard()->setText(QStringLiteral("pa ss１é9"));
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        expectHolds("Ctrl+V", QStringLiteral("pass9"));
        std::unique_ptr<QMenu> menu(e->createStandardContextMenu());
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("edit-paste") ||
                a->text().remove('&').startsWith(QLatin1String("Paste")) ||
                a->text().contains(QStringLiteral("貼り付け")))
                paste = a;
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        expectHolds("the context menu's paste", QStringLiteral("pass9"));
        if (QGuiApplication::clipboard()->supportsSelection()) {
            QGuiApplication::clipboard()->setText(QStringLiteral("mi ddleé"),
                                                  QClipboard::Selection);
            QTest::mouseClick(e, Qt::MiddleButton);
            expectHolds("a middle click", QStringLiteral("middle"));
        } else {
            // Where the platform has no selection a middle click pastes as insert() does.
            e->insert(QStringLiteral("mi ddleé"));
            expectHolds("a middle click's insert", QStringLiteral("middle"));
        }
        QInputMethodEvent ime;
        ime.setCommitString(QStringLiteral("ｐａｓｓ ok"));
        QCoreApplication::sendEvent(e, &ime);
        expectHolds("the input method", QStringLiteral("ok"));
    }
    // A new password of one's own, likewise.
    TDlgPassChange change(nullptr);
    QTest::keyClicks(change.EditNewPassword1, QStringLiteral("Ab 1!"));
    QTest::sendKeyEvent(QTest::Click, change.EditNewPassword1, Qt::Key_unknown,
                        QStringLiteral("ａ"), Qt::NoModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("c dé"));
    change.EditNewPassword1->paste();
    EXPECT_EQ(change.EditNewPassword1->text(), QStringLiteral("Ab1cd"));

    // Put in by the program past the rule: the save refuses it and stores nothing.
    const std::string before = S("SELECT row_to_json(t)::text FROM mst_User t WHERE UserID = 20");
    f->EditPasswd->setText(QStringLiteral("ｐａｓｓ"));
    f->EditPasswdConfirm->setText(QStringLiteral("ｐａｓｓ"));
    rec.Clear();
    f->BitBtnUserUpd->click();
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_TRUE(rec.Last().text.contains(QStringLiteral("「パスワード」は半角の英字と数字")));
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
    f->ListRehabiliHist->topLevelItem(0)->setSelected(true);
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
            ltest::SetCaret(memo, static_cast<int>(shown.size()));
            QTest::keyClicks(memo, QStringLiteral("x"));
            afterKey = memo->toPlainText();
            ltest::Select(memo, 0, 2);
            QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QStringLiteral("良"),
                                Qt::NoModifier);
            afterReplace = memo->toPlainText();
            ltest::SetCaret(memo, static_cast<int>(afterReplace.size()));
            for (int i = 0; i < 9; ++i) QTest::keyClick(memo, Qt::Key_Backspace);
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
