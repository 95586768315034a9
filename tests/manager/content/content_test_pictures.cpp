// Renders the content screens to PNG files for looking at them; run by hand
// with --gtest_also_run_disabled_tests and SOLVANE_PNG_DIR set.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include "manager/content/_dlgdeftrainingmenu.h"
#include "manager/content/_dlgtrainingdetail.h"
#include "manager/content/_formoption.h"
#include "manager/content/_formreadingtextsetup.h"
#include "manager/content/_formtraining.h"
#include "manager/content/_formtrainingdetail.h"
#include "tests/manager/Screenpress.h"
#include "tests/manager/content/Contentfixture.h"

using namespace manager;

namespace {

// Seeds menus, items and a reading text, brings each screen into a typical state and grabs it to a
// PNG. One long test does it all in sequence, and some widgets are saved twice, before and after a
// switch from list to editor. The pictures are not compared with anything; the only check is that
// each file could be written.
class ContentPictures : public ctest::ContentTest {
protected:
    // The events are processed between showing and grabbing so that pending layout and painting
    // are done. The directory falls back to the current one and must already exist, since saving
    // does not create it; a picture of the same name is overwritten.
    void Save(QWidget* w, const char* name) {
        w->show();
        QApplication::processEvents();
        const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR", QStringLiteral("."));
        EXPECT_TRUE(w->grab().save(dir + "/" + name + ".png"));
    }
};

TEST_F(ContentPictures, DISABLED_SaveScreens) {
    AddMenu(101, 1, "朝の体操", 1);
    AddMenu(102, 2, "午後の計算", 1, false);
    AddItem(101, 1, "2, 0, 0, 1, 2, 10, 0, 1");
    AddItem(101, 2, "13, 0, 0, 0, 0, 12, 0, 1");
    AddItem(101, 3, "19, 1, 1, 0, 1, 0, 0, 1");
    TFormTraining list;
    list.resize(672, 513);
    mtest::PushRow(list.ListTraining, list.ListTraining->topLevelItem(0));
    Save(&list, "menu-list");
    list.ShowTrainingMenus(3);
    Save(&list, "menu-editor");
    TFormTrainingDetail patient;
    patient.resize(628, 348);
    patient.LoadTrainingMenu(2, "", "1");
    Save(&patient, "menu-editor-patient");

    // Handed over by address and declared before the dialog, so it outlives it.
    TTrainingInfo info;
    info.TrainingID = 2;
    info.Level = 1;
    info.Speed = 2;
    info.Count = 10;
    TDlgTrainingDetail item;
    item.LoadItem(&info);
    Save(&item, "item-dialog");
    TDlgDefTrainingMenu picker;
    picker.show();
    mtest::PushRow(picker.ListDefTrainingMenu, picker.ListDefTrainingMenu->topLevelItem(0));
    Save(&picker, "default-menu-picker");

    // Inserted before the form is built, so its list has a row to press. The link to 14 places the
    // text on the first tab.
    env->Exec(
        "INSERT INTO mst_ReadingText (ReadingTextID, No, TitleKana, Title, Author, ReadingText, "
        "LastDateTime, Used) VALUES (1, 1, 'ハシレメロス', '走れメロス', '太宰治', "
        "E'メロスは激怒した。\\r\\n必ず、かの邪智暴虐の王を除かなければならぬと決意した。\\r\\n', "
        "'20240102101010', true); INSERT INTO mst_TrainingReadingText VALUES (14, 1)");
    TFormReadingTextSetup texts;
    texts.resize(672, 513);
    Save(&texts, "reading-list");
    // The editor opens for the selected row, so the row is pressed first.
    mtest::PushRow(texts.ListReadingText, texts.ListReadingText->topLevelItem(0));
    mtest::Push(texts.BitBtnUpd);
    Save(&texts, "reading-edit");

    TFormOption option;
    option.resize(672, 513);
    Save(&option, "options");
}

}  // namespace
