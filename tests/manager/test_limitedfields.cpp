// Every limited text field of the manager follows the one rule of a field with
// a limit (tests/support/Limitedfield.h); the client's comment memo runs the
// same cases in its staff tests.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "manager/content/_formoption.h"
#include "manager/content/_formreadingtextsetup.h"
#include "manager/content/_formtrainingdetail.h"
#include "manager/people/_dlgrehahistdetail.h"
#include "manager/people/_dlgwritetestresultset.h"
#include "manager/people/_formhomesetup.h"
#include "manager/reports/_dlgprogressprintconf.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/support/Limitedfield.h"

using namespace manager;
using platform::LimitUnit;

namespace {

class LimitedFieldTest : public ptest::PeopleTest {};

TEST_F(LimitedFieldTest, EveryLimitedFieldRefusesWhatWouldPassItAndKeepsItsEnd) {
    TDlgRehaHistDetail rehaHist(nullptr);
    TDlgPaperTestResultSet writeTest(nullptr, 2);
    TDlgProgressPrintConf progress(nullptr);
    TFormHomeSetup home;
    TFormOption option;
    TFormTrainingDetail menu;
    TFormReadingTextSetup reading;
    const ltest::LimitedField fields[] = {
        {"guided-training comment", rehaHist.MemoComment, {LimitUnit::Characters, 400}},
        {"written-test comment", writeTest.MemoComment, {LimitUnit::Characters, 400}},
        {"progress-report comment", progress.MemoComment, {LimitUnit::Cp932Bytes, 350, 2}, false},
        {"institution code", home.EditCode, {LimitUnit::Cp932Bytes, 20}},
        {"institution name", home.EditName, {LimitUnit::Cp932Bytes, 100}},
        {"address 1", home.EditAddress1, {LimitUnit::Cp932Bytes, 100}},
        {"address 2", home.EditAddress2, {LimitUnit::Cp932Bytes, 100}},
        {"written-test name", option.EditTestName, {LimitUnit::Cp932Bytes, 100}},
        {"menu name", menu.EditName, {LimitUnit::Cp932Bytes, 50}},
        {"menu note", menu.MemoNote, {LimitUnit::Cp932Bytes, 500}},
        {"reading title kana", reading.EditTitleKana, {LimitUnit::Cp932Bytes, 100}},
        {"reading author kana", reading.EditAuthorKana, {LimitUnit::Cp932Bytes, 100}},
        {"reading title", reading.EditTitle, {LimitUnit::Cp932Bytes, 100}},
        {"reading author", reading.EditAuthor, {LimitUnit::Cp932Bytes, 100}},
    };
    for (const auto& f : fields) ltest::ExpectKeepsWithinLimit(f);
}

}  // namespace
