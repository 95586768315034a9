#include "exercises/_formplayclick123.h"

#include <QLabel>
#include <QPainter>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/content/Commonresource.h"
#include "exercises/Playimage.h"
#include "platform/Colors.h"
#include "platform/Fonts.h"

namespace client {

TFormPlayClick123::TFormPlayClick123(QWidget* owner)
    : TFormBasePlay(owner), positions_(&Random, 30, false), sizes_(&Random, 10, false) {
    setObjectName(QStringLiteral("FormPlayClick123"));
    SetCaption(QStringLiteral("【クリック１２３】 トレーニング"));

    Label1 = new QLabel(QStringLiteral("レベルを選択し、スタートしてください。"), PanelPageInput);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -40));
    Label1->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(20, 60, 884, 60);

    FrameLevel = new TFrame10Select(PanelPageInput, QStringLiteral("FrameLevel"));
    FrameLevel->move((DesignWidth0 - FrameLevel->width()) / 2, 200);

    ImagePlay = new TPlayImage(PanelPagePlay, QStringLiteral("ImagePlay"));
    ImagePlay->setGeometry(0, 0, DesignWidth0, DesignHeight0);
    connect(ImagePlay, &TPlayImage::clickedAt, this, [this](QPoint p) { ImagePlayClick(p); });

    ImageMaru = new TImage(PanelPagePlay, QStringLiteral("ImageMaru"));
    ImageMaru->SetPicture(exercises::MakeClick123CirclePicture(105));
    ImageMaru->setGeometry(0, 0, 105, 105);
    ImageMaru->hide();

    LabelDefSize = new QLabel(PanelPagePlay);
    LabelDefSize->setObjectName(QStringLiteral("LabelDefSize"));
    LabelDefSize->setGeometry(0, 0, 100, 20);
    LabelDefSize->hide();

    SetExplainPicture(QStringLiteral(":/exercises/click123.png"));
    SetTraining("Click123");
}

TFormPlayClick123::~TFormPlayClick123() = default;

void TFormPlayClick123::LoadInputPage() {
    Conditions.Level = exercises::CClick123Game::ClampLevel(Conditions.Level);
    FrameLevel->SetSelect(Conditions.Level);
}

void TFormPlayClick123::SaveInputPage() {
    if (FrameLevel->Select.Selected > 0) Conditions.Level = FrameLevel->Select.Selected;
}

// A training menu's item reaches the level page without the conditions page.
void TFormPlayClick123::BeforeLevelPage() {
    Conditions.Level = exercises::CClick123Game::ClampLevel(Conditions.Level);
}

void TFormPlayClick123::BeginPlay() {
    positions_.Clear();
    sizes_.Clear();
    Result.ResultAnswer = 0;
    Result.ResultNotAnswer = 0;
    Result.ResultMark = 0.0;
    Progress = 0;
    Playing = true;
    Conditions.Level = exercises::CClick123Game::ClampLevel(Conditions.Level);
    SetTitle(
        QString::asprintf("%s　　[レベル%d]", Caption().toUtf8().constData(), Conditions.Level));
    Conditions.Count = exercises::CClick123Game::CircleCount(Conditions.Level);

    auto pos = [this](int n) { return positions_.Random(static_cast<uint32_t>(n)); };
    auto size = [this](int n) { return sizes_.Random(static_cast<uint32_t>(n)); };
    const int w = PanelPagePlay->width() > 0 ? PanelPagePlay->width() : DesignWidth0;
    const int h = PanelPagePlay->height() > 0 ? PanelPagePlay->height() : DesignHeight0;
    ImagePlay->setGeometry(0, 0, w, h);
    game_.Layout(Conditions.Level, w, h, LabelDefSize->width(), pos, size);
    Conditions.Count = game_.Count();
    DrawBoard();
    Stopwatch.Start();
}

void TFormPlayClick123::DrawBoard() {
    QImage& canvas = ImagePlay->Canvas();
    QPainter p(&canvas);
    game_.Paint(p, ImageMaru->Picture(), platform::FromTColor(PageColor));
    ImagePlay->update();
}

void TFormPlayClick123::ImagePlayClick(QPoint pos) {
    if (!Playing || Page != PAGE_PLAY) return;
    const int due = game_.Progress;
    switch (game_.TouchAt(pos)) {
        case exercises::CClick123Game::Touch::Hit: {
            const exercises::Click123Circle& c = game_.Circles[due];
            {
                QImage& canvas = ImagePlay->Canvas();
                QPainter p(&canvas);
                p.fillRect(QRect(c.Left, c.Top, c.Diameter(), c.Diameter()),
                           platform::FromTColor(PageColor));
            }
            ImagePlay->update();
            PlayResultSound(true);
            Progress = game_.Progress;
            if (game_.Finished()) ShowResult(false);
            break;
        }
        case exercises::CClick123Game::Touch::Wrong:
            PlayResultSound(false);
            break;
        case exercises::CClick123Game::Touch::None:
            break;
    }
}

void TFormPlayClick123::FinishResult() { Playing = false; }

}  // namespace client
