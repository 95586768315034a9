#include "standalone/exercises/_formplayclick123.h"

#include <QLabel>
#include <QPainter>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/content/Commonresource.h"
#include "platform/Colors.h"
#include "platform/Fonts.h"
#include "standalone/Dbplaymode.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/Playimage.h"

namespace holm {

namespace {
constexpr const char* PlayModeKey = "Click123";

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h, int px) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px));
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(x, y, w, h);
    return l;
}
}  // namespace

TFormPlayClick123::TFormPlayClick123(QWidget* owner)
    : TFormBasePlay(owner), positions_(&Random, 30, false), sizes_(&Random, 10, false) {
    setObjectName(QStringLiteral("FormPlayClick123"));

    Label1 =
        MakeLabel(PanelInput, QStringLiteral("Label1"),
                  QStringLiteral("レベルを選択し、スタートしてください。"), 20, 60, 884, 60, 40);
    FrameLevel = new client::TFrame10Select(PanelInput, QStringLiteral("FrameLevel"));
    FrameLevel->setAutoFillBackground(false);
    FrameLevel->move((924 - FrameLevel->width()) / 2, 180);

    ImagePlay = new TPlayImage(PanelPlay, QStringLiteral("ImagePlay"));
    ImagePlay->setGeometry(0, 0, 924, 628);
    connect(ImagePlay, &TPlayImage::clickedAt, this, [this](QPoint p) { ImagePlayClick(p); });
    ImageMaru = new client::TImage(PanelPlay, QStringLiteral("ImageMaru"));
    ImageMaru->SetPicture(exercises::MakeClick123CirclePicture(105));
    ImageMaru->setGeometry(0, 0, 105, 105);
    ImageMaru->hide();
    LabelDefSize = new QLabel(PanelPlay);
    LabelDefSize->setObjectName(QStringLiteral("LabelDefSize"));
    LabelDefSize->setGeometry(0, 0, 100, 20);
    LabelDefSize->hide();

    LabelResultTime =
        MakeLabel(PanelOutput, QStringLiteral("LabelResultTime"), QString(), 22, 180, 880, 80, 60);
    FrameLevelNext = new TFrameLevelNext(PanelOutput, QStringLiteral("FrameLevelNext"));
    FrameLevelNext->move((924 - FrameLevelNext->width()) / 2, 480);
    FrameLevelNext->SetFrameEvent(this);
    FrameLevelNext->SetMaxLevel(MaxLevel);

    PlayModeMemory& memory = PlayModeOf(PlayModeKey);
    if (!memory.Valid) {
        memory.Level = 1;
        memory.Valid = 1;
    }
    Level = ChoiceInRange(memory.Level, 1, MaxLevel, 1);
    FrameLevel->SetSelect(Level);
}

TFormPlayClick123::~TFormPlayClick123() { StorePlayMode(); }

void TFormPlayClick123::StorePlayMode() {
    PlayModeMemory& memory = PlayModeOf(PlayModeKey);
    memory.Valid = 1;
    memory.Level = FrameLevel->Select.Selected > 0 ? FrameLevel->Select.Selected : Level;
}

void TFormPlayClick123::BeginPlay() {
    if (FrameLevel->Select.Selected > 0) Level = FrameLevel->Select.Selected;
    ShowPlayPanel();
    positions_.Clear();
    sizes_.Clear();
    Question = 0;
    Correct = 0;
    SetTitle(QString::asprintf("　　[レベル%d]", Level));

    auto pos = [this](int n) { return positions_.Random(static_cast<uint32_t>(n)); };
    auto size = [this](int n) { return sizes_.Random(static_cast<uint32_t>(n)); };
    const int w = PanelPlay->width();
    const int h = PanelPlay->height();
    ImagePlay->setGeometry(0, 0, w, h);
    game_.Layout(Level, w, h, LabelDefSize->width(), pos, size);
    Count = game_.Count();
    DrawBoard();
    Playing = true;
    Stopwatch.Start();
}

void TFormPlayClick123::DrawBoard() {
    QImage& canvas = ImagePlay->Canvas();
    QPainter p(&canvas);
    game_.Paint(p, ImageMaru->Picture(), platform::FromTColor(PlayColor));
    ImagePlay->update();
}

void TFormPlayClick123::ImagePlayClick(QPoint pos) {
    if (!Playing) return;
    const int due = game_.Progress;
    switch (game_.TouchAt(pos)) {
        case exercises::CClick123Game::Touch::Hit: {
            const exercises::Click123Circle& c = game_.Circles[static_cast<size_t>(due)];
            {
                QPainter p(&ImagePlay->Canvas());
                p.fillRect(QRect(c.Left, c.Top, c.Diameter(), c.Diameter()),
                           platform::FromTColor(PlayColor));
            }
            ImagePlay->update();
            client::PlayResultSound(true);
            Question = Correct = game_.Progress;
            if (game_.Finished()) FinishPlay();
            break;
        }
        case exercises::CClick123Game::Touch::Wrong:
            client::PlayResultSound(false);
            break;
        case exercises::CClick123Game::Touch::None:
            break;
    }
}

void TFormPlayClick123::FinishPlay() {
    lastElapsed_ = Stopwatch.Stop();
    Playing = false;
    LabelResultTime->setText(QString::asprintf("時間　%.1f 秒", lastElapsed_ / 1000.0));
    FrameLevelNext->SetLevel(Level);
    ShowOutputPanel();
    SaveResult(TrainingID, 0, lastElapsed_, 0, static_cast<uint8_t>(Level - 1), 0);
}

void TFormPlayClick123::OnFrameEvent(int tag) {
    RunNextLevelAction(tag, MaxLevel, [this](int level) { FrameLevel->SetSelect(level); });
}

}  // namespace holm
