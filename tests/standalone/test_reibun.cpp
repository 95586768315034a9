// Reading texts aloud and reading books on the stand-alone trainer, through
// the host: its own four-line indexes, the host's button back to the list
// while a text is open, the size kept for both modes, nothing saved, the
// positions file told when it cannot be used.
#include <QDir>
#include <filesystem>
#include <functional>

#include "HostFixture.h"
#include "WithoutReadOverride.h"
#include "client/components/Labelbutton.h"
#include "client/components/Ondokulabel.h"
#include "client/components/Panel.h"
#include "platform/Cp932.h"
#include "standalone/_formmenuplay.h"
#include "standalone/exercises/_formplayondokureibun.h"

using namespace holm;

namespace {

class ReibunHolmTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Four lines a text: title, a second text (the author), the body's file, one unread line.
        WriteAll(
            "sysdata/reibun/index.txt",
            platform::ToCp932("朝の散歩\r\n山田太郎\r\n1.txt\r\nx\r\n短い話\r\n\r\n2.txt\r\n\r\n"));
        std::string body;
        for (int i = 0; i < 40; ++i)
            body += "吾輩《わがはい》は猫である。名前はまだ無い。見当《けんとう》がつかぬ。\r\n";
        WriteAll("sysdata/reibun/1.txt", platform::ToCp932(body));
        WriteAll("sysdata/reibun/2.txt", platform::ToCp932("春の風。\r\n"));
        WriteAll("sysdata/dokusyo/1.txt", platform::ToCp932(body));
    }

    TFormPlayOndokuReibun* Open(int tag) {
        if (!Current<TFormMenuPlay>()) host->Command(1);
        host->Command(tag);
        return Current<TFormPlayOndokuReibun>();
    }
    static client::TLabelButton* Row(QWidget* p, int n) {
        return p->findChild<client::TLabelButton*>(QStringLiteral("LabelButton%1").arg(n));
    }
    static void Grab(QWidget* w, const QString& name) {
        const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
        if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    bool NoResultsFiles() const {
        namespace fs = std::filesystem;
        for (const auto& e : fs::recursive_directory_iterator("data"))
            if (e.path().filename().string().rfind("SE", 0) == 0) return false;
        return true;
    }
};

}  // namespace

TEST_F(ReibunHolmTest, WhileATextIsOpenTheHostButtonLeadsBackToTheModesList) {
    Start();
    TFormPlayOndokuReibun* r = Open(43);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(CurrentKind(), SK_ONDOKU_REIBUN);
    EXPECT_EQ(r->HostMode, 1);
    EXPECT_EQ(r->TextCount, 2);
    EXPECT_TRUE(r->LabelButtonPage[0]->isVisible());
    EXPECT_FALSE(r->LabelButtonPage[1]->isVisible());
    EXPECT_EQ(Row(r, 1)->Caption(), QStringLiteral(" 【山田太郎】　朝の散歩"));
    EXPECT_EQ(Row(r, 2)->Caption(), QStringLiteral(" 短い話"));
    EXPECT_FALSE(Row(r, 3)->isVisible());
    EXPECT_EQ(host->LabelButtonFunc->Tag, HC_BACK);

    Click(Row(r, 1));
    ASSERT_TRUE(r->PanelPlay->isVisible());
    EXPECT_EQ(r->OndokuBun->CharSize, 38);
    EXPECT_GT(r->OndokuBun->PageCount, 1);
    EXPECT_FALSE(r->LabelButtonPageSet->isVisible());
    EXPECT_FALSE(r->LabelButtonSave->isVisible());
    EXPECT_EQ(host->LabelButtonFunc->Tag, HC_REIBUN_LIST);
    EXPECT_EQ(host->LabelButtonFunc->Caption(), QStringLiteral("戻る"));
    EXPECT_TRUE(host->LabelButtonFunc->isVisible());
    Grab(host.get(), QStringLiteral("holm-reibun-page"));

    Click(host->LabelButtonFunc);
    TFormPlayOndokuReibun* again = Current<TFormPlayOndokuReibun>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CurrentKind(), SK_ONDOKU_REIBUN);
    EXPECT_TRUE(again->PanelInput->isVisible());
    EXPECT_EQ(host->LabelButtonFunc->Tag, HC_BACK);
    Click(host->LabelButtonFunc);
    EXPECT_NE(Current<TFormMenuPlay>(), nullptr);

    TFormPlayOndokuReibun* d = Open(45);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(CurrentKind(), SK_DOKUSYO);
    EXPECT_EQ(d->HostMode, 2);
    EXPECT_EQ(Row(d, 1)->Caption(), QStringLiteral(" title1"));
    Click(Row(d, 1));
    ASSERT_TRUE(d->PanelPlay->isVisible());
    EXPECT_TRUE(d->LabelButtonPageSet->isVisible());
    EXPECT_FALSE(d->LabelButtonSave->isVisible());
    EXPECT_EQ(host->LabelButtonFunc->Tag, HC_DOKUSYO_LIST);
    Click(host->LabelButtonFunc);
    EXPECT_EQ(CurrentKind(), SK_DOKUSYO);
    ASSERT_NE(Current<TFormPlayOndokuReibun>(), nullptr);
    EXPECT_TRUE(Current<TFormPlayOndokuReibun>()->PanelInput->isVisible());
    EXPECT_TRUE(NoResultsFiles());
}

TEST_F(ReibunHolmTest, TheSizeIsKeptForBothModesAndAMissingBodyKeepsTheList) {
    Start();
    TFormPlayOndokuReibun* r = Open(43);
    ASSERT_NE(r, nullptr);
    Click(r->LabelButtonSize[2]);  // 小
    host->Command(HC_BACK);
    TFormPlayOndokuReibun* d = Open(45);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->SizeSelect.Selected, 3);
    Click(Row(d, 1));
    EXPECT_EQ(d->OndokuBun->CharSize, 28);
    Click(host->LabelButtonFunc);

    // The fixture's second reading-book text has no body file.
    d = Current<TFormPlayOndokuReibun>();
    ASSERT_NE(d, nullptr);
    Click(Row(d, 2));
    EXPECT_TRUE(d->PanelInput->isVisible());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(host->LabelButtonFunc->Tag, HC_BACK);
}

// The older positions file, "./reibun.ini", which no program writes: absent
// it is no fault and says nothing; sound it gives the size and page; a folder
// in its place, one the account may not read, or one that is not Shift_JIS
// text is told once a start with the file, the reason and what to do, and the
// text is shown all the same.
TEST_F(ReibunHolmTest, APositionsFileThatCannotBeUsedIsToldOnceAndTheTextShown) {
    namespace fs = std::filesystem;
    const QString full = QDir::cleanPath(QDir::current().absoluteFilePath("reibun.ini"));
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;  // nullptr: nothing told
        int page;            // the page shown of the first text
    } cases[] = {
        {"absent", [] {}, nullptr, 0},
        {"sound", [] { WriteAll("reibun.ini", "[Reibun]\r\n1.txt=2,1\r\n"); }, nullptr, 1},
        {"a folder", [] { fs::create_directories("reibun.ini/inside"); }, "同じ名前のフォルダー",
         0},
        {"unreadable",
         [] {
             WriteAll("reibun.ini", "[Reibun]\r\n1.txt=2,1\r\n");
             fs::permissions("reibun.ini", fs::perms::none);
         },
         "権限", 0},
        {"not Shift_JIS", [] { WriteAll("reibun.ini", "[Reibun]\r\n1.txt=2,1\xff\xfe\r\n"); },
         "シフトJIS", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("reibun.ini");
        c.make();
        boxes.Clear();
        const WithoutReadOverride asAnyAccount;
        ASSERT_TRUE(asAnyAccount.Ok());
        Start();
        for (int text : {1, 2, 1}) {
            TFormPlayOndokuReibun* r = Current<TFormPlayOndokuReibun>();
            if (!r) r = Open(43);
            ASSERT_NE(r, nullptr);
            Click(Row(r, text));
            ASSERT_TRUE(r->PanelPlay->isVisible()) << "the text is shown all the same";
            if (text == 1) {
                EXPECT_EQ(r->OndokuBun->PageNo, c.page);
            }
            Click(host->LabelButtonFunc);
        }
        if (!c.reason) {
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            ASSERT_EQ(boxes.Count(), 1u) << "once a start, not at every text";
            const QString told = boxes.Last().text;
            EXPECT_TRUE(told.contains(QStringLiteral("「%1」").arg(full))) << told.toStdString();
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.reason))) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("理由：")));
            EXPECT_TRUE(told.contains(QStringLiteral("対処：")));
            EXPECT_FALSE(told.contains(QStringLiteral("再インストール")));
        }
        host.reset();
        fs::remove_all("reibun.ini");
    }
}
