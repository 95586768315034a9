// No input is lost on the way out of a form: every screen of the main window's factory that has a
// 戻る button is found by walking the screens, and on each, 戻る over an edited form asks first
// (いいえ keeps every entry, はい leaves), an unedited one leaves without asking, and a new form
// takes what is typed next in its first field.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <set>

#include "manager/Registerscreens.h"
#include "manager/shell/Childforminfo.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_formbase.h"
#include "platform/TextLimit.h"
#include "tests/manager/content/Contentfixture.h"
#include "tests/support/PersonInput.h"

using namespace manager;
namespace pi = solvane::test;

namespace {

// The buttons of a screen with the caption, shown or not.
std::vector<QPushButton*> Buttons(QWidget* screen, const QString& caption) {
    std::vector<QPushButton*> out;
    for (QPushButton* b : screen->findChildren<QPushButton*>())
        if (b->text() == caption) out.push_back(b);
    return out;
}

QPushButton* Shown(QWidget* screen, const QString& caption) {
    for (QPushButton* b : Buttons(screen, caption))
        if (b->isVisible() && b->isEnabled()) return b;
    return nullptr;
}

// The fields a person can type into now, top to bottom, then left to right: the form's first
// field is the first of them.
std::vector<QWidget*> TypedFields(QWidget* screen) {
    std::vector<QWidget*> found;
    for (QLineEdit* e : screen->findChildren<QLineEdit*>())
        if (e->isVisible() && e->isEnabled() && !e->isReadOnly() &&
            !qobject_cast<QComboBox*>(e->parentWidget()) &&
            !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
            found.push_back(e);
    for (QPlainTextEdit* m : screen->findChildren<QPlainTextEdit*>())
        if (m->isVisible() && m->isEnabled() && !m->isReadOnly()) found.push_back(m);
    return platform::InReadingOrder(screen, found);
}

class LeavingTest : public ctest::ContentTest {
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
        AddTraining(900, "かぞえる", "00001", 10, 1, 999);
        AddMenu(101, 1, "朝", 1);
        AddItem(101, 1, "900, 0, 0, 0, 0, 10, 0, 1");
        AddMenu(102, 1, "ヤマダさんの", 2);
        AddItem(102, 1, "900, 0, 0, 0, 0, 10, 0, 1");
        env->Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (10, 102)");
        env->Exec(
            "INSERT INTO mst_ReadingText (ReadingTextID, No, TitleKana, AuthorKana, Title, Author, "
            "ReadingText, Used) VALUES (1, 1, 'ハシレメロス', 'ダザイ', '走れメロス', '太宰', "
            "E'本文\\r\\n', true)");
        env->Exec("INSERT INTO mst_TrainingReadingText (TrainingID, ReadingTextID) VALUES (14, 1)");
    }

    std::unique_ptr<TFormBase> Screen(int kind) {
        std::unique_ptr<TFormBase> f(CreateChildForm(nullptr, kind, &main));
        if (!f) return f;
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return f;
    }

    // Opens the screen's form as a person does: 新規, or a double press on the list's first row.
    static bool Open(TFormBase* f, bool fresh) {
        if (fresh) {
            QPushButton* add = Shown(f, QStringLiteral("新規"));
            if (!add) return false;
            EXPECT_TRUE(pi::Press(add));
            return true;
        }
        for (QTreeWidget* list : f->findChildren<QTreeWidget*>())
            if (list->isVisible() && list->topLevelItemCount() > 0) {
                QTreeWidgetItem* first = list->topLevelItem(0);
                EXPECT_TRUE(
                    pi::DoublePress(list->viewport(), list->visualItemRect(first).center()));
                return true;
            }
        return false;
    }

    // The first field a person can type into, on the first tab that has one.
    static QWidget* FirstField(TFormBase* f) {
        std::vector<QWidget*> fields = TypedFields(f);
        for (QTabWidget* pages : f->findChildren<QTabWidget*>()) {
            if (!fields.empty() || !pages->isVisible()) break;
            for (int i = 0; i < pages->count() && fields.empty(); ++i) {
                EXPECT_TRUE(pi::Press(pages->tabBar(), pages->tabBar()->tabRect(i).center()));
                fields = TypedFields(f);
            }
        }
        return fields.empty() ? nullptr : fields.front();
    }

    ptest::FakeMain main;
};

TEST_F(LeavingTest, BackOverAnEditedFormAsksAndOverAnUneditedOneLeaves) {
    if (!env) return;
    const QString back = QStringLiteral("戻る");
    const QString question = QString::fromUtf8(LeaveQuestion);
    std::set<int> found;
    std::set<std::pair<int, bool>> asked, left;
    for (int kind : ChildFormKinds()) {
        {
            auto f = Screen(kind);
            if (!f || Buttons(f.get(), back).empty()) continue;
        }
        found.insert(kind);
        for (bool fresh : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "screen " << kind << (fresh ? " new" : " stored"));
            // Unedited: 戻る leaves at once.
            {
                auto f = Screen(kind);
                if (!Open(f.get(), fresh)) continue;
                QPushButton* leave = Shown(f.get(), back);
                ASSERT_NE(leave, nullptr) << "no form opened";
                rec.Clear();
                ASSERT_TRUE(pi::Press(leave));
                EXPECT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();
                EXPECT_EQ(Shown(f.get(), back), nullptr) << "the form is still shown";
                left.insert({kind, fresh});
            }
            // Edited: 戻る asks; いいえ keeps the form and what was typed, はい leaves.
            auto f = Screen(kind);
            ASSERT_TRUE(Open(f.get(), fresh));
            QWidget* field = FirstField(f.get());
            ASSERT_NE(field, nullptr) << "nothing to type into";
            if (fresh) {
                // The cursor already waits in the new form's first field.
                ASSERT_TRUE(pi::Key(field, Qt::Key_7));
            } else {
                ASSERT_TRUE(pi::Type(field, QStringLiteral("7")));
            }
            ASSERT_TRUE(platform::FieldText(field).contains(u'7'));
            rec.Clear();
            rec.QueueAnswer(ptest::No());
            ASSERT_TRUE(pi::Press(Shown(f.get(), back)));
            ASSERT_EQ(rec.Count(), 1u);
            EXPECT_EQ(rec.Last().icon, platform::MsgIcon::Question);
            EXPECT_EQ(rec.Last().text, question);
            ASSERT_NE(Shown(f.get(), back), nullptr) << "いいえ left the form";
            EXPECT_TRUE(platform::FieldText(field).contains(u'7'));
            rec.QueueAnswer(ptest::Yes());
            ASSERT_TRUE(pi::Press(Shown(f.get(), back)));
            EXPECT_EQ(rec.Count(), 2u);
            EXPECT_EQ(Shown(f.get(), back), nullptr) << "はい kept the form";
            asked.insert({kind, fresh});
        }
    }
    ASSERT_FALSE(found.empty()) << "no screen with 戻る was found";
    size_t fresh = 0;
    for (int kind : found) {
        SCOPED_TRACE(kind);
        // Every such screen opens a stored record, both ways; a new form where it makes one.
        EXPECT_TRUE(asked.count({kind, false})) << "a stored record was not reached";
        EXPECT_TRUE(left.count({kind, false})) << "a stored record was not reached";
        EXPECT_EQ(asked.count({kind, true}), left.count({kind, true}));
        fresh += asked.count({kind, true});
    }
    EXPECT_GT(fresh, 0u) << "no new form was reached";
}

}  // namespace
