// The short reading-aloud exercises on the stand-alone trainer, through the
// host: the stores of its own content folder, nothing saved.
#include <QLabel>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Labeltate.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "standalone/_formmenuplay.h"
#include "standalone/exercises/_formplayondokuaiueo.h"
#include "standalone/exercises/_formplayondokuhyaku.h"
#include "standalone/exercises/_formplayondokuitem.h"

using namespace holm;

namespace {

class OndokuHolmTest : public HostTest {
protected:
    template <class T>
    T* Open(int tag) {
        if (!Current<TFormMenuPlay>() && CurrentKind() != SK_MENU_MAIN) host->Command(HC_BACK);
        if (!Current<TFormMenuPlay>()) host->Command(1);
        host->Command(tag);
        return Current<T>();
    }
    int Results(uint16_t trainingId) {
        SeisekiRecord rec[1] = {};
        int total = -1;
        host->DBMain.User.ReadResults(trainingId, 0, 1, rec, &total);
        return total;
    }
    static void Grab(QWidget* w, const QString& name) {
        const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
        if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

}  // namespace

TEST_F(OndokuHolmTest, ProverbsAndIdiomsPageOverTheTrainersOwnStores) {
    Start();
    auto* k = Open<TFormPlayOndokuKotowaza>(42);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(CurrentKind(), SK_ONDOKU_KOTOWAZA);
    EXPECT_EQ(k->ItemCount, 500);
    EXPECT_TRUE(k->LabelButtonNo[24]->isVisible());
    EXPECT_FALSE(k->LabelButtonContinue->isVisible());
    Click(k->LabelButtonNo[2]);
    Click(k->LabelButtonStart);
    EXPECT_EQ(k->PanelMondaiNo->Caption(), QStringLiteral("№41"));
    EXPECT_EQ(k->PanelMondaiCount->Caption(), QStringLiteral("1題目"));
    QStringList parts;
    exercises::SplitMarkers(QString::fromStdString(host->DBMain.Kotowaza.Texts[3 * 40 + 1]), parts);
    ASSERT_FALSE(parts.isEmpty());
    EXPECT_EQ(k->TextLabels[0]->Caption(), parts[0]);
    Click(k->LabelButtonYomi);
    Grab(k, QStringLiteral("holm-kotowaza"));
    Click(k->LabelButtonPagePrev);
    Click(k->LabelButtonPagePrev);
    EXPECT_EQ(k->PanelMondaiCount->Caption(), QStringLiteral("3題目"));
    EXPECT_EQ(Results(13), 0);

    auto* y = Open<TFormPlayOndokuYojijyukugo>(55);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->ItemCount, 1000);
    EXPECT_EQ(y->BlockCount(), 20);
    Click(y->LabelButtonNo[19]);
    Click(y->LabelButtonDisp2);
    Click(y->LabelButtonStart);
    EXPECT_EQ(y->PanelMondaiNo->Caption(), QStringLiteral("№951"));
    EXPECT_TRUE(y->ReadingLabels[0]->isVisible());
    Grab(y, QStringLiteral("holm-yojijyukugo"));
    EXPECT_EQ(Results(25), 0);
}

TEST_F(OndokuHolmTest, PoemsRememberTheDisplayModeAndWrap) {
    Start();
    auto* h = Open<TFormPlayOndokuHyaku>(44);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(CurrentKind(), SK_ONDOKU_HYAKU);
    EXPECT_TRUE(h->LabelButtonStart->isVisible());
    Click(h->LabelButtonLevel2);
    Click(h->FrameNoSelect->Select.Button(10));
    Click(h->LabelButtonStart);
    EXPECT_EQ(h->PanelMondaiNo->Caption(), QStringLiteral("№91"));
    EXPECT_EQ(h->VisibleRows, 4);
    EXPECT_FALSE(h->PoemLabels[4]->isVisible());
    Grab(h, QStringLiteral("holm-hyaku"));
    for (int i = 0; i < 10; ++i) Click(h->LabelButtonPageNext);
    EXPECT_EQ(h->PanelMondaiNo->Caption(), QStringLiteral("№1"));
    Click(h->LabelButtonPagePrev);
    EXPECT_EQ(h->PanelMondaiNo->Caption(), QStringLiteral("№100"));

    host->Command(HC_BACK);
    EXPECT_EQ(PlayModeOf("OndokuHyaku").Level, 2);
    auto* again = Open<TFormPlayOndokuHyaku>(44);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->DisplaySelect.Selected, 2);
    EXPECT_EQ(Results(15), 0);
}

TEST_F(OndokuHolmTest, TheKanaChartEndsWithStopOnItsLastPage) {
    Start();
    auto* a = Open<TFormPlayOndokuAiueo>(41);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CurrentKind(), SK_ONDOKU_AIUEO);
    Click(a->LabelButtonStart);
    EXPECT_EQ(a->CellLabels[0]->text(), QStringLiteral("あ"));
    Grab(a, QStringLiteral("holm-aiueo"));
    for (int i = 0; i < 5; ++i) Click(a->LabelButtonNextPage);
    EXPECT_EQ(a->CellLabels[0]->text(), QStringLiteral("び"));
    ASSERT_TRUE(a->LabelButtonExit->isVisible());
    Click(a->LabelButtonExit);
    EXPECT_EQ(CurrentKind(), SK_MENU_PLAY);
    EXPECT_EQ(Results(12), 0);
}
