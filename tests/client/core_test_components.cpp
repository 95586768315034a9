// The touch controls: label button, button groups, shadow text, gauge, frames
// and keyboards, driven through real widgets.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>

#include "client/components/Commonfunc.h"
#include "client/components/Labelbutton.h"
#include "client/components/Labelbuttonselect.h"
#include "client/components/Levelimage.h"
#include "client/components/Panel.h"
#include "client/components/Shadowlabel.h"
#include "client/components/_frame05select.h"
#include "client/components/_frame10select.h"
#include "client/components/_frame20select.h"
#include "client/components/_framecheck.h"
#include "client/components/_frameinputaiueo.h"
#include "client/components/_frameinputalpha.h"
#include "client/components/_frameinputdigit.h"
#include "client/components/_framepageselect.h"
#include "client/components/_frameranking.h"
#include "core_helpers.h"
#include "platform/Fonts.h"

using namespace client;
using coretest::Click;
using coretest::PixelTColor;

TEST(LabelButton, CalcColorClampsEachByte) {
    struct Case {
        uint32_t color;
        int delta;
        uint32_t expected;
    } cases[] = {
        {0x00F0F0F0, 64, 0x00FFFFFF}, {0x00101010, -32, 0x000000}, {0x00102030, 16, 0x00203040},
        {0x00FF0080, 64, 0x00FF40C0}, {0x80123456, 0, 0x00123456},  // system-colour byte dropped
        {0x00BB66, -64, 0x007B26},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TLabelButton::CalcColor(c.color, c.delta), c.expected) << std::hex << c.color;
}

TEST(LabelButton, ShadowAboveTenIsIgnored) {
    TLabelButton b;
    EXPECT_EQ(b.GetShadow(), 3);
    b.SetShadow(0);
    EXPECT_EQ(b.GetShadow(), 0);
    b.SetShadow(10);
    EXPECT_EQ(b.GetShadow(), 10);
    b.SetShadow(11);
    EXPECT_EQ(b.GetShadow(), 10);
}

class LabelButtonLook : public ::testing::Test {
protected:
    LabelButtonLook() {
        button.resize(160, 50);
        button.SetColor(0x00406080);
        button.SetFontColor(0xFFFFFF);
        button.setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -30));
        button.SetCaption(QStringLiteral("はい"));
        // On the screen, where a person's press reaches it.
        button.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&button));
    }
    TLabelButton button;
};

TEST_F(LabelButtonLook, FaceBevelAndPressedLook) {
    const uint32_t F = 0x00406080;
    EXPECT_EQ(PixelTColor(&button, 12, 25), F);                                // face
    EXPECT_EQ(PixelTColor(&button, 1, 25), TLabelButton::CalcColor(F, 64));    // upper-left bevel
    EXPECT_EQ(PixelTColor(&button, 80, 48), TLabelButton::CalcColor(F, -64));  // lower-right bevel

    coretest::Press(&button, {20, 20});
    EXPECT_EQ(button.PressState(), 1);
    EXPECT_EQ(PixelTColor(&button, 12, 25), TLabelButton::CalcColor(F, -32));
    EXPECT_EQ(PixelTColor(&button, 1, 25), TLabelButton::CalcColor(F, -64));
    EXPECT_EQ(PixelTColor(&button, 80, 48), TLabelButton::CalcColor(F, 64));
    coretest::Release(&button, {20, 20});
    EXPECT_EQ(button.PressState(), 0);
    EXPECT_EQ(PixelTColor(&button, 12, 25), F);
}

TEST_F(LabelButtonLook, DisabledColoursAndTheirOverride) {
    button.setEnabled(false);
    QImage img = button.grab().toImage();
    EXPECT_EQ(PixelTColor(img, 12, 25), 0x222222u);
    bool textSeen = false;
    for (int x = 0; x < 160 && !textSeen; ++x)
        for (int y = 0; y < 50 && !textSeen; ++y) textSeen = PixelTColor(img, x, y) == 0xC0C0C0u;
    EXPECT_TRUE(textSeen);

    button.SetDisabledColor(0x000080, 0x00FFFF);
    img = button.grab().toImage();
    EXPECT_EQ(PixelTColor(img, 12, 25), 0x000080u);
}

TEST_F(LabelButtonLook, DragOutAndBackAndReleaseOutsideFiresNoClick) {
    QSignalSpy clicks(&button, &TLabelButton::clicked);
    coretest::Press(&button, {20, 20});
    coretest::Drag(&button, {-10, 20});
    EXPECT_EQ(button.PressState(), 2);
    EXPECT_EQ(PixelTColor(&button, 12, 25), 0x00406080u);  // looks released
    coretest::Drag(&button, {30, 20});
    EXPECT_EQ(button.PressState(), 1);
    coretest::Drag(&button, {200, 20});
    coretest::Release(&button, {200, 20});
    EXPECT_EQ(button.PressState(), 0);
    EXPECT_EQ(clicks.count(), 0);

    Click(&button);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(LabelButtonLook, FormsOwnMouseDownReplacesThePressedLook) {
    int downs = 0;
    button.OnMouseDown = [&](TLabelButton*, Qt::MouseButton, int, int) { ++downs; };
    QSignalSpy clicks(&button, &TLabelButton::clicked);
    Click(&button);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(button.PressState(), 0);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(LabelButtonLook, MaskedPictureIgnoresPressesOnItsBackground) {
    QImage released(160, 50, QImage::Format_RGB32);
    released.fill(Qt::white);
    QPainter(&released).fillRect(40, 10, 80, 30, Qt::black);
    QImage pressed = released;
    QPainter(&pressed).fillRect(40, 10, 80, 30, Qt::darkGray);
    TImageList list;
    list.Add(released);
    list.Add(pressed);
    button.SetImageList(&list);
    button.SetMaskIndex(0);

    coretest::Press(&button, {5, 5});
    EXPECT_EQ(button.PressState(), 0);
    coretest::Release(&button, {5, 5});
    coretest::Press(&button, {80, 25});
    EXPECT_EQ(button.PressState(), 1);
    EXPECT_EQ(button.grab().toImage().pixelColor(60, 12), QColor(Qt::darkGray));
    coretest::Release(&button, {80, 25});
    EXPECT_EQ(button.grab().toImage().pixelColor(60, 12), QColor(Qt::black));
}

TEST(LabelButtonSelect, SelectsLikeRadioButtons) {
    TLabelButton a, b, c;
    for (TLabelButton* x : {&a, &b, &c}) x->SetColor(0x123456);
    a.SetShadowColor(0xFFFFFF);
    CLabelButtonSelect select;
    for (TLabelButton* x : {&a, &b, &c}) select.Add(x);
    EXPECT_EQ(a.GetShadowColor(), 0u);
    EXPECT_EQ(select.Selected, 0);

    select.Select(2);
    EXPECT_EQ(b.Color(), 26333u);
    EXPECT_EQ(a.Color(), 0x123456u);  // untouched until deselected
    b.SetColor(1);
    select.Select(2);  // no change the second time
    EXPECT_EQ(b.Color(), 1u);
    select.Select(0);
    EXPECT_EQ(b.Color(), 8421504u);
    EXPECT_EQ(select.Selected, 0);
    select.Select(4);  // past the last button
    EXPECT_EQ(select.Selected, 0);

    select.SetCaptions(QStringLiteral("速度"));
    EXPECT_EQ(c.Caption(), QStringLiteral("速度3"));
}

TEST(ShadowText, DrawsShadowStepsThenText) {
    QImage img(100, 60, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        QFont f = platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -30);
        p.setFont(f);
        DrawShadowText(p, 10, 10, ShadowText{QStringLiteral("■"), 0x0000FF, 2, 0xFF0000});
        EXPECT_EQ(p.pen().color(), QColor(Qt::red));  // the canvas keeps the text colour
    }
    // The block's right and bottom edges show the blue shadow two steps out.
    int red = 0, blue = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 60; ++y) {
            const uint32_t c = PixelTColor(img, x, y);
            red += c == 0x0000FF;
            blue += c == 0xFF0000;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 10);
}

TEST(ShadowLabel, ShadowLimits) {
    TShadowLabel label;
    label.setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    EXPECT_EQ(label.GetShadow(), 1);
    label.SetShadow(0);
    EXPECT_EQ(label.GetShadow(), 1);
    label.SetShadow(13);
    EXPECT_EQ(label.GetShadow(), 1);
    label.SetShadow(12);
    EXPECT_EQ(label.GetShadow(), 12);
}

class LevelGauge : public ::testing::Test {
protected:
    LevelGauge() { gauge.resize(202, 30); }
    // Colour inside segment i of max.
    uint32_t Segment(int i, int max) {
        const int left = 200 * i / max + 1;
        const int right = 200 * (i + 1) / max + 1;
        return PixelTColor(gauge.Canvas(), (left + right) / 2, 15);
    }
    TLevelImage gauge;
};

TEST_F(LevelGauge, ThreeOfTenFillsWithColoursZeroOneThree) {
    gauge.DrawLevel(3, 10);
    EXPECT_EQ(Segment(0, 10), 0x00FF00u);
    EXPECT_EQ(Segment(1, 10), 0x00FF40u);
    EXPECT_EQ(Segment(2, 10), 0x00FFC0u);
    for (int i = 3; i < 10; ++i) EXPECT_EQ(Segment(i, 10), 0x222222u) << i;
    EXPECT_EQ(PixelTColor(gauge.Canvas(), 0, 0), 0x808080u);
}

TEST_F(LevelGauge, FullGaugeEndsRedAndOneSegmentDoesNotDivideByZero) {
    gauge.DrawLevel(10, 10);
    EXPECT_EQ(Segment(9, 10), 0x0000FFu);
    gauge.DrawLevel(2, 2);
    EXPECT_EQ(Segment(0, 2), 0x00FF00u);
    EXPECT_EQ(Segment(1, 2), 0x0000FFu);
    gauge.DrawLevel(0, 10);
    EXPECT_EQ(Segment(9, 10), 0x222222u);
    gauge.DrawLevel(1, 1);
    EXPECT_EQ(Segment(0, 1), 0x0000FFu);
    gauge.DrawLevel(0, 1);
    EXPECT_EQ(Segment(0, 1), 0x222222u);
}

TEST(FrameCheck, PromptsAndHiding) {
    TFrameCheck frame;
    frame.show();
    frame.SetPrompt(0, QStringLiteral("中止しますか？"));
    frame.SetPrompt(1, QStringLiteral("次へ進みますか？"));
    frame.SetPrompt(2, QStringLiteral("無視"));
    frame.ShowPrompt(1);
    EXPECT_EQ(frame.LabelCheck->Caption(), QStringLiteral("次へ進みますか？"));
    frame.ShowPrompt(0);
    EXPECT_EQ(frame.LabelCheck->Caption(), QStringLiteral("中止しますか？"));
    EXPECT_EQ(frame.LabelButtonYes->Tag, 0);
    EXPECT_EQ(frame.LabelButtonNo->Tag, 1);
    Click(frame.LabelButtonNo);
    EXPECT_TRUE(frame.isHidden());
    // Not the dark green of the pages it covers.
    EXPECT_NE(frame.Panel1->Color(), 12288u);
}

TEST(SelectFrames, StartAtOneAndSelectOnPress) {
    TFrame10Select frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_EQ(frame.Select.Count(), 10);
    EXPECT_EQ(frame.Select.Selected, 1);
    auto* seven = frame.findChild<TLabelButton*>(QStringLiteral("LabelButton7"));
    auto* one = frame.findChild<TLabelButton*>(QStringLiteral("LabelButton1"));
    ASSERT_TRUE(seven && one);
    EXPECT_EQ(seven->Caption(), QStringLiteral("レベル7"));
    coretest::Press(seven, {5, 5});
    EXPECT_EQ(frame.Select.Selected, 7);  // on the press, before any release
    EXPECT_EQ(seven->PressState(), 0);
    EXPECT_EQ(seven->Color(), 26333u);
    EXPECT_EQ(one->Color(), 0x808080u);
    coretest::Release(seven, {5, 5});
    coretest::Press(seven, {5, 5});
    EXPECT_EQ(frame.Select.Selected, 7);
    frame.SetSelect(0);
    EXPECT_EQ(frame.Select.Selected, 0);
    frame.SetCaptions(QStringLiteral("速さ"));
    EXPECT_EQ(seven->Caption(), QStringLiteral("速さ7"));
}

TEST(SelectFrames, LayoutOfFiveTenAndTwenty) {
    TFrame05Select five;
    TFrame20Select twenty;
    EXPECT_EQ(five.Select.Count(), 5);
    ASSERT_EQ(twenty.Select.Count(), 20);
    EXPECT_EQ(twenty.Select.Button(6)->geometry(), QRect(0, 56, 160, 50));
    EXPECT_EQ(twenty.Select.Button(11)->y(), 56 + 72);
    EXPECT_EQ(twenty.Select.Button(20)->geometry(), QRect(4 * 168, 56 + 72 + 56, 160, 50));
}

// Every level caption, "レベル11" to "レベル20" among them, stays clear of its
// button's border (8 pixels each side), in one face for the whole frame.
TEST(SelectFrames, EveryCaptionFitsItsButton) {
    TFrame05Select five;
    TFrame10Select ten;
    TFrame20Select twenty;
    for (CLabelButtonSelect* select : {&five.Select, &ten.Select, &twenty.Select}) {
        const QFont face = select->Button(1)->font();
        for (int i = 1; i <= select->Count(); ++i) {
            TLabelButton* b = select->Button(i);
            EXPECT_EQ(b->Caption(), QStringLiteral("レベル%1").arg(i));
            EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->Caption()), b->width() - 16)
                << b->Caption().toStdString();
            EXPECT_EQ(b->font(), face);
        }
    }
    // The one-digit frames keep a large face.
    EXPECT_GE(five.Select.Button(1)->font().pixelSize(), 30);
}

class Ranking : public ::testing::Test {
protected:
    Ranking() {
        current.TrainingDate = 20240401;
        current.TrainingTime = 93005;
        current.ResultMark = 80.9;
        current.ResultTime = 12345;
        rows[0] = {20240401, 93005, 80.2, 12345};   // same date, time, truncated mark, time
        rows[1] = {20231231, 235959, 70.0, 12345};  // another run
        rows[2] = {20240401, 93005, 80.0, 12346};   // same but another time: not marked
    }
    TFrameRanking frame;
    RankingRow rows[5];
    PlayResult current;
};

TEST_F(Ranking, FormatsAndTheRedRow) {
    frame.ShowRanking(3, rows, current, true, true);
    EXPECT_EQ(frame.PanelRankTensuu[0]->Caption(), QStringLiteral("80"));
    EXPECT_EQ(frame.PanelRankTimeMS[0]->Caption(), QStringLiteral("12.3 秒"));
    EXPECT_EQ(frame.PanelRankDate[1]->Caption(), QStringLiteral("2023/12/31"));
    EXPECT_EQ(frame.PanelRankTime[0]->Caption(), QStringLiteral("09:30:05"));
    EXPECT_EQ(frame.PanelRankNo[4]->Caption(), QStringLiteral("5"));
    for (TPanel* p : {frame.PanelRankNo[0], frame.PanelRankTensuu[0], frame.PanelRankTimeMS[0],
                      frame.PanelRankDate[0], frame.PanelRankTime[0]})
        EXPECT_EQ(p->Color(), 255u);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(frame.PanelRankNo[i]->Color(), 0x800000u) << i;
        EXPECT_EQ(frame.PanelRankDate[i]->Color(), 0x800000u) << i;
    }
    EXPECT_TRUE(frame.PanelRankDate[3]->Caption().isEmpty());
    EXPECT_TRUE(frame.PanelRankTensuu[4]->Caption().isEmpty());
}

TEST_F(Ranking, HiddenScoreAndTimeAndFewerRows) {
    frame.ShowRanking(3, rows, current, true, true);
    frame.ShowRanking(2, rows, current, false, false);
    EXPECT_EQ(frame.PanelRankTensuu[0]->Caption(), QStringLiteral("---"));
    EXPECT_EQ(frame.PanelRankTimeMS[1]->Caption(), QStringLiteral("---"));
    EXPECT_TRUE(frame.PanelRankTime[2]->Caption().isEmpty());
    EXPECT_EQ(frame.PanelRankNo[2]->Color(), 0x800000u);
}

TEST(PageSelect, TypingClearingAndShrinking) {
    TFramePageSelect pad;
    pad.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pad));
    EXPECT_TRUE(pad.LabelButtonOK->isEnabled());  // no page count yet
    pad.SetMaxPage(35);
    EXPECT_FALSE(pad.LabelButtonOK->isEnabled());
    Click(pad.LabelButtonNum[3]);
    Click(pad.LabelButtonNum[5]);
    EXPECT_EQ(pad.PanelDisplay->Caption(), QStringLiteral("35"));
    EXPECT_TRUE(pad.LabelButtonOK->isEnabled());
    Click(pad.LabelButtonNum[0]);  // 350 > 35
    EXPECT_EQ(pad.PanelDisplay->Caption(), QStringLiteral("35"));
    EXPECT_EQ(pad.LabelPageMax->Caption(), QStringLiteral("/ 35"));
    Click(coretest::ButtonWithCaption(&pad, QStringLiteral("消す")));
    EXPECT_EQ(pad.PanelDisplay->Caption(), QStringLiteral("0"));
    EXPECT_FALSE(pad.LabelButtonOK->isEnabled());

    pad.SetMaxPage(50);
    pad.SetPage(35);
    pad.SetPage(51);  // beyond the count: ignored
    EXPECT_EQ(pad.Page(), 35);
    pad.SetMaxPage(20);
    EXPECT_EQ(pad.Page(), 20);
    EXPECT_EQ(pad.PanelDisplay->Caption(), QStringLiteral("20"));
}

TEST(Keyboards, KanaKeyboardStopsAtItsMaximum) {
    TFrameInputAiueo kana;
    kana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kana));
    kana.SetMaxLength(3);
    for (const char* k : {"あ", "い", "う", "え"})
        Click(coretest::ButtonWithCaption(&kana, QString::fromUtf8(k)));
    EXPECT_EQ(kana.GetText(), QStringLiteral("あいう"));
    EXPECT_EQ(kana.PanelDisplay->Caption(), QStringLiteral("あいう"));
    Click(kana.BtnBS);
    EXPECT_EQ(kana.PanelDisplay->Caption(), QStringLiteral("あい＿"));
    Click(coretest::ButtonWithCaption(&kana, QStringLiteral("ー")));
    kana.SetMaxLength(2);
    EXPECT_EQ(kana.GetText(), QStringLiteral("あい"));
    kana.Clear();
    EXPECT_EQ(kana.PanelDisplay->Caption(), QStringLiteral("＿"));
    EXPECT_EQ(kana.KanaKeys.size(), 82u);
    EXPECT_NE(coretest::ButtonWithCaption(&kana, QStringLiteral("　")), nullptr);
    EXPECT_NE(coretest::ButtonWithCaption(&kana, QStringLiteral("ぽ")), nullptr);
}

TEST(Keyboards, AlphaKeyboardPasswordModeAndLimit) {
    TFrameInputAlpha alpha;
    alpha.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alpha));
    alpha.SetPasswordMode(true);
    for (const char* k : {"a", "b", "1"})
        Click(coretest::ButtonWithCaption(&alpha, QString::fromLatin1(k)));
    EXPECT_EQ(alpha.GetText(), QStringLiteral("ab1"));
    EXPECT_EQ(alpha.PanelDisplay->Caption(), QStringLiteral("***＿"));
    Click(alpha.BtnBS);
    EXPECT_EQ(alpha.PanelDisplay->Caption(), QStringLiteral("**＿"));

    alpha.SetPasswordMode(false);
    alpha.SetText(QStringLiteral("abcdefghijKLMNOPQRST12345"));
    EXPECT_EQ(alpha.GetText(), QStringLiteral("abcdefghijKLMNOPQRST"));
    EXPECT_EQ(alpha.PanelDisplay->Caption(), QStringLiteral("abcdefghijKLMNOPQRST"));
    Click(coretest::ButtonWithCaption(&alpha, QStringLiteral("Z")));
    EXPECT_EQ(alpha.GetText().size(), 20);
    EXPECT_EQ(alpha.CharKeys.size(), 62u);
}

TEST(Keyboards, DigitPadTypesIntoTheFocusedEdit) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* pad = new TFrameInputDigit(&window);
    pad->move(0, 40);
    QString entered;
    QObject::connect(edit, &QLineEdit::returnPressed, [&] { entered = edit->text(); });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    for (const char* k : {"１", "２", "０"})
        Click(coretest::ButtonWithCaption(pad, QString::fromUtf8(k)));
    Click(pad->LabelButtonBS);
    Click(coretest::ButtonWithCaption(pad, QStringLiteral("９")));
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("129"));
    EXPECT_EQ(QApplication::focusWidget(), edit);  // the keys never take the focus
    Click(pad->LabelButtonEnter);
    QApplication::processEvents();
    EXPECT_EQ(entered, QStringLiteral("129"));

    edit->clearFocus();
    Click(coretest::ButtonWithCaption(pad, QStringLiteral("５")));
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("129"));
}
