#include "exercises/_formplaycalc100masu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "client/Dbmain.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame05select.h"
#include "client/components/_frameranking.h"
#include "exercises/Countingparts.h"
#include "platform/Colors.h"

namespace client {

using namespace counting;
using exercises::CCalc100MasuGame;

namespace {
constexpr int BlankMs = 250;
}

TFormPlayCalc100Masu::TFormPlayCalc100Masu(QWidget* owner)
    : TFormBasePlay(owner),
      top_(&Random, 10, true),
      side_(&Random, 10, true),
      layouts_(&Random, 12, false) {
    InitCountingResources();
    setObjectName(QStringLiteral("FormPlayCalc100Masu"));
    SetCaption(QStringLiteral("【１００マス計算】 トレーニング"));

    // Conditions page.
    Label1 = MakeLabel(PanelPageInput, QStringLiteral("Label1"), QStringLiteral("種類選択"), 46, 4,
                       400, 44, 34);
    for (int i = 0; i < CCalc100MasuGame::KindCount; ++i) {
        auto* b = MakeButton(PanelPageInput, QStringLiteral("LabelButtonKind%1").arg(i + 1),
                             CCalc100MasuGame::KindName(i + 1), 46 + i * 210, 50, 200, 56,
                             CLabelButtonSelect::UnselectedColor, 34);
        b->Tag = i + 1;
        b->OnMouseDown = [this](TLabelButton* s, Qt::MouseButton bt, int x, int y) {
            LabelButtonKindMouseDown(s, bt, x, y);
        };
        KindSelect.Add(b);
        LabelButtonKind[i] = b;
    }
    Label4 = MakeLabel(PanelPageInput, QStringLiteral("Label4"), QStringLiteral("マス数選択"), 46,
                       114, 400, 44, 34);
    LabelButtonMasu1 =
        MakeButton(PanelPageInput, QStringLiteral("LabelButtonMasu1"), QStringLiteral("50マス"), 46,
                   160, 200, 56, CLabelButtonSelect::UnselectedColor, 34);
    LabelButtonMasu2 =
        MakeButton(PanelPageInput, QStringLiteral("LabelButtonMasu2"), QStringLiteral("100マス"),
                   256, 160, 200, 56, CLabelButtonSelect::UnselectedColor, 34);
    LabelButtonMasu1->Tag = 1;
    LabelButtonMasu2->Tag = 2;
    for (TLabelButton* b : {LabelButtonMasu1, LabelButtonMasu2}) {
        b->OnMouseDown = [this](TLabelButton* s, Qt::MouseButton bt, int x, int y) {
            LabelButtonMasuMouseDown(s, bt, x, y);
        };
        MasuSelect.Add(b);
    }
    Label5 = MakeLabel(PanelPageInput, QStringLiteral("Label5"), QStringLiteral("レベル選択"), 46,
                       224, 400, 44, 34);
    FrameLevelSelect = new TFrame05Select(PanelPageInput, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->move(46, 270);
    Label3 = MakeLabel(PanelPageInput, QStringLiteral("Label3"), QStringLiteral("時間制限選択"), 46,
                       330, 400, 44, 34);
    FrameSpeedSelect = new TFrame05Select(PanelPageInput, QStringLiteral("FrameSpeedSelect"));
    FrameSpeedSelect->move(46, 376);
    for (int i = 1; i <= CCalc100MasuGame::SpeedMax; ++i)
        FrameSpeedSelect->Select.Button(i)->SetCaption(CCalc100MasuGame::SpeedCaption(i));

    // Play page: the grid on the left, the cell's sum and the three answers on the right.
    Label9 = MakeLabel(PanelPagePlay, QStringLiteral("Label9"),
                       QStringLiteral("答えをクリックまたはテンキーで入力してください。"), 10, 2,
                       904, 44, 30);
    ImageMasu = new TImage(PanelPagePlay, QStringLiteral("ImageMasu"));
    ImageMasu->setGeometry(10, 52, 551, 562);
    PanelMondaiNo = MakePanel(PanelPagePlay, QStringLiteral("PanelMondaiNo"), QString(), 574, 52,
                              340, 56, 0x800000);
    PanelMondai = MakePanel(PanelPagePlay, QStringLiteral("PanelMondai"), QString(), 574, 116, 340,
                            96, 0x000000, 52);
    Panel3Taku = MakePanel(PanelPagePlay, QStringLiteral("Panel3Taku"), QString(), 574, 224, 340,
                           390, PageColor);
    static const char16_t* const Marks[3] = {u"①", u"②", u"③"};
    for (int i = 0; i < 3; ++i) {
        LabelNo[i] =
            MakeLabel(Panel3Taku, QStringLiteral("LabelNo%1").arg(i + 1),
                      QString::fromUtf16(Marks[i]), 0, 8 + i * 126, 70, 110, 56, Qt::AlignCenter);
        auto* b = MakeButton(Panel3Taku, QStringLiteral("LabelButtonAns%1").arg(i + 1), QString(),
                             76, 8 + i * 126, 260, 110, ButtonColor, 64);
        b->Tag = i;
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButtonAnsClick(b); });
        LabelButtonAns[i] = b;
    }
    Panel3Taku->hide();

    // Result page: counts beside the answered grid, the ranking behind "次へ".
    ImageMasuKekka = new TImage(PanelPageOutput, QStringLiteral("ImageMasuKekka"));
    ImageMasuKekka->setGeometry(20, 142, 661, 228);
    ImageMasuKekka->hide();
    Panel3 = MakePanel(PanelPageOutput, QStringLiteral("Panel3"), QStringLiteral("正解数"), 694,
                       142, 210, 50, 0x800000, 34);
    PanelSeikaiSuu = MakePanel(PanelPageOutput, QStringLiteral("PanelSeikaiSuu"), QString(), 694,
                               194, 210, 60, 0x000000, 40);
    Panel5 = MakePanel(PanelPageOutput, QStringLiteral("Panel5"), QStringLiteral("間違い数"), 694,
                       262, 210, 50, 0x800000, 34);
    PanelMiss = MakePanel(PanelPageOutput, QStringLiteral("PanelMiss"), QString(), 694, 314, 210,
                          60, 0x000000, 40);
    PanelOutputNextRank = MakePanel(PanelPageOutput, QStringLiteral("PanelOutputNextRank"),
                                    QString(), 20, 374, 884, 154, PageColor);
    LabelButtonNextActionRank =
        MakeButton(PanelOutputNextRank, QStringLiteral("LabelButtonNextActionRank"),
                   QStringLiteral("次へ"), 342, 70, 200, 84, 47974);
    connect(LabelButtonNextActionRank, &TLabelButton::clicked, this,
            [this] { LabelButtonNextActionRankClick(); });
    PanelOutputNextRank->hide();

    TimerWait = new QTimer(this);
    TimerWait->setObjectName(QStringLiteral("TimerWait"));
    TimerWait->setSingleShot(true);
    connect(TimerWait, &QTimer::timeout, this, [this] { TimerWaitTimer(); });

    qApp->installEventFilter(this);

    SetExplainPicture(QStringLiteral(":/exercises/counting/calc100masu.png"));
    SetTraining("Calc100Masu");
}

TFormPlayCalc100Masu::~TFormPlayCalc100Masu() {
    qApp->removeEventFilter(this);
    StoreConditions();
}

QString TFormPlayCalc100Masu::ParamValueText(int kind) {
    if (kind == 1) return CCalc100MasuGame::KindName(Conditions.Kind1);
    return TFormBasePlay::ParamValueText(kind);
}

void TFormPlayCalc100Masu::LabelButtonKindMouseDown(TLabelButton* sender, Qt::MouseButton button,
                                                    int, int) {
    if (button == Qt::LeftButton) KindSelect.Select(sender->Tag);
}

void TFormPlayCalc100Masu::LabelButtonMasuMouseDown(TLabelButton* sender, Qt::MouseButton button,
                                                    int, int) {
    if (button == Qt::LeftButton) MasuSelect.Select(sender->Tag);
}

void TFormPlayCalc100Masu::LoadInputPage() {
    KindSelect.Select(std::clamp(Conditions.Kind1, 1, CCalc100MasuGame::KindCount));
    MasuSelect.Select(masu_);
    FrameLevelSelect->SetSelect(std::clamp(Conditions.Level, 1, CCalc100MasuGame::LevelMax));
    FrameSpeedSelect->SetSelect(std::clamp(Conditions.Speed, 1, CCalc100MasuGame::SpeedMax));
}

void TFormPlayCalc100Masu::SaveInputPage() {
    if (KindSelect.Selected > 0) Conditions.Kind1 = KindSelect.Selected;
    if (MasuSelect.Selected > 0) masu_ = MasuSelect.Selected;
    if (FrameLevelSelect->Select.Selected > 0) Conditions.Level = FrameLevelSelect->Select.Selected;
    if (FrameSpeedSelect->Select.Selected > 0) Conditions.Speed = FrameSpeedSelect->Select.Selected;
}

void TFormPlayCalc100Masu::DrawGrid(TImage* image, bool result) {
    QImage& canvas = image->Canvas();
    {
        QPainter p(&canvas);
        game_.Paint(p, canvas.size(), platform::FromTColor(PageColor), result);
    }
    image->update();
}

void TFormPlayCalc100Masu::BeginPlay() {
    TimerWait->stop();
    top_.Clear();
    side_.Clear();
    layouts_.Clear();
    const int rows = masu_ == 2 ? 10 : 5;
    SetTitle(QString::asprintf("%s　[%sﾚﾍﾞﾙ%d, 制限%s秒]", Caption().toUtf8().constData(),
                               CCalc100MasuGame::KindName(Conditions.Kind1).toUtf8().constData(),
                               Conditions.Level,
                               CCalc100MasuGame::LimitText(Conditions.Speed).toUtf8().constData()));
    Result.ResultAnswer = 0;
    Result.ResultNotAnswer = 0;
    Result.ResultMark = 0.0;
    Conditions.Count = rows * CCalc100MasuGame::Columns;
    Progress = 0;
    game_.Build(
        Conditions.Kind1, Conditions.Level, rows,
        [this](int n) { return top_.Random(static_cast<uint32_t>(n)); },
        [this](int n) { return side_.Random(static_cast<uint32_t>(n)); });
    PanelMondai->SetCaption(QString());
    PanelMondaiNo->SetCaption(QString());
    Panel3Taku->hide();
    DrawGrid(ImageMasu, false);
    phase_ = 0;
    TimerWaitTimer();
}

void TFormPlayCalc100Masu::NextQuestion() {
    const int k = Progress;
    if (k < 0 || k >= game_.Count()) return;
    PanelMondai->SetCaption(game_.QuestionText(k));
    layout_ = layouts_.Random(CCalc100MasuGame::LayoutCount);
    const int op = game_.OperatorOfCell(k);
    for (int i = 0; i < 3; ++i) {
        values_[i] = game_.Cells[static_cast<size_t>(k)].Answer +
                     CCalc100MasuGame::LayoutEntry(op, layout_, i);
        LabelButtonAns[i]->SetCaption(QString::number(values_[i]));
        LabelButtonAns[i]->SetColor(ButtonColor);
        LabelButtonAns[i]->setEnabled(true);
    }
    game_.Current = k;
    DrawGrid(ImageMasu, false);
    ++Progress;
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", Progress));
    PanelMondai->show();
    Panel3Taku->show();
    Playing = true;
    phase_ = 1;
    TimerWait->start(CCalc100MasuGame::LimitMs(Conditions.Speed));
}

void TFormPlayCalc100Masu::TimerWaitTimer() {
    TimerWait->stop();
    Playing = false;
    if (Page != PAGE_PLAY) return;
    switch (phase_) {
        case 0:
            TimerWait->start(BlankMs);
            phase_ = 1;
            break;
        case 1:
            PanelMondai->SetCaption(QString());
            Panel3Taku->hide();
            TimerWait->start(BlankMs);
            phase_ = 2;
            break;
        default: {
            const int asked = Progress - 1;
            if (asked >= 0 && asked < game_.Count() &&
                !game_.Cells[static_cast<size_t>(asked)].Answered) {
                game_.Current = -1;
                DrawGrid(ImageMasu, false);
            }
            if (Progress < Conditions.Count && Progress < game_.Count()) {
                NextQuestion();
                break;
            }
            ShowResult(false);
            FrameRanking->hide();
            ImageMasuKekka->show();
            PanelOutputNextRank->setVisible(DBMain && DBMain->IsPatientSet());
            PanelOutputNextRank->raise();
            break;
        }
    }
}

void TFormPlayCalc100Masu::LabelButtonAnsClick(TLabelButton* sender) {
    if (!Playing || Page != PAGE_PLAY || phase_ != 1) return;
    const int index = sender->Tag;
    const int k = Progress - 1;
    if (index < 0 || index > 2 || k < 0 || k >= game_.Count()) return;
    TimerWait->stop();
    if (game_.AnswerCell(k, values_[index]))
        ++Result.ResultAnswer;
    else
        ++Result.ResultNotAnswer;
    game_.Current = -1;
    DrawGrid(ImageMasu, false);
    for (int i = 0; i < 3; ++i) {
        LabelButtonAns[i]->SetDisabledColor(i == index ? ButtonColor : 0x808080, 0xFFFFFF);
        LabelButtonAns[i]->setEnabled(false);
    }
    phase_ = 0;
    TimerWaitTimer();
}

bool TFormPlayCalc100Masu::ApplicationEventsMessage(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !Playing || Page != PAGE_PLAY ||
        !PanelPagePlay->isVisible())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & Qt::KeypadModifier) return false;
    const int k = key->key();
    if (k < Qt::Key_1 || k > Qt::Key_3) return false;
    LabelButtonAnsClick(LabelButtonAns[k - Qt::Key_1]);
    return true;
}

bool TFormPlayCalc100Masu::eventFilter(QObject* watched, QEvent* event) {
    if (ApplicationEventsMessage(watched, event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

void TFormPlayCalc100Masu::FinishResult() {
    Playing = false;
    game_.Current = -1;
    DrawGrid(ImageMasuKekka, true);
    PanelSeikaiSuu->SetCaption(QString::asprintf("%d / %d", Result.ResultAnswer, Conditions.Count));
    PanelMiss->SetCaption(QString::number(Result.ResultNotAnswer));
}

void TFormPlayCalc100Masu::RedisplayResult() {
    PanelMondai->SetCaption(QString());
    Panel3Taku->hide();
    TimerWait->stop();
}

void TFormPlayCalc100Masu::LabelButtonNextActionRankClick() {
    FrameRanking->show();
    ImageMasuKekka->hide();
    PanelOutputNextRank->hide();
}

}  // namespace client
