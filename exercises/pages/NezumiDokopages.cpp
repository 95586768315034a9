/*
 * Shows a memory game of four cards and up to two animals, with the labels around them. The timer
 * drives the run through Tick; ShowBoard copies places and looks of cards and animals from the
 * game to the widgets, and the other view calls handle texts, marks and prompts. Places are given
 * for a page 924 wide, and FormResize scales them and hands them to the run whenever the play page
 * changes size. Answers come by card, number panel or the keys 1 to 4, and all end in the run's
 * Choose with a zero-based card.
 */
#include "exercises/pages/NezumiDokopages.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/content/Commonresource.h"
#include "exercises/kit/Pagebuilders.h"

namespace exercises {

using namespace kit;

namespace {

constexpr int DesignPlayWidth = 924;

// Clockwise from the top left, so card 3 is at the bottom right and card 4 at the bottom left.
// This order gives the numbers shown, the tags and the keys 1 to 4.
const QRect CardPlaces[CNezumiDokoGame::CardCount] = {
    {178, 144, 160, 110},
    {586, 144, 160, 110},
    {586, 440, 160, 110},
    {178, 440, 160, 110},
};
const QRect DummyPlace(412, 296, 100, 100);
const QRect Char1Place(348, 296, 100, 100);
const QRect Char2Place(476, 296, 100, 100);

// Calls back when the watched page changes size (it is scaled with its form).
class ResizeWatch : public QObject {
public:
    ResizeWatch(QObject* parent, std::function<void()> onResize)
        : QObject(parent), onResize_(std::move(onResize)) {}

protected:
    // The base filter returns false, so the page still handles its own resize after the callback.
    // A widget already has its new geometry when this event arrives, so the callback can measure
    // it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && onResize_) onResize_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onResize_;
};

// Packs what ShowBoard compares before it draws a card again into one number. Shown, content and
// verdict must each stay below 4 and the height below 4096, or their fields would run into each
// other. A 160 x 110 card with all three at 0 gives 1 + 64 * (160 * 4096 + 110) = 41950081.
int LookKey(const CNezumiDokoGame::Card& c, QSize size) {
    // Content counts only while the face shows it, so a change under a covered card causes no new
    // drawing.
    const int content = c.Shown == CNezumiDokoGame::Look::FaceWithContent ? c.Content : 0;
    return 1 + static_cast<int>(c.Shown) + 4 * content + 16 * static_cast<int>(c.Verdict) +
           64 * (size.width() * 4096 + size.height());
}

// Puts the animal on an opaque white square, so that transparent parts of its picture don't let
// the page show through. The animal is stretched to the full square, whatever its own proportions
// are.
QImage PromptPicture(const QImage& animal, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, size, size), animal);
    return img;
}

}  // namespace

void TNezumiDokoPages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                  CNezumiDokoRun* run) {
    (void)pageColor;
    run_ = run;
    play_ = play;

    // Conditions page.
    Label1 = MakeLabel(input, QStringLiteral("Label1"), QStringLiteral("種類を選択してください。"),
                       46, 30, 832, 50, 40);
    const auto kinds = MakeSelectButtons(input, KindSelect, QStringLiteral("LabelButtonKind"),
                                         {QStringLiteral("ねずみ"), QStringLiteral("ねずみとねこ")},
                                         {46, 90, 320, 80, 336, 0, 2, 40});
    LabelButtonKind1 = kinds[0];
    LabelButtonKind2 = kinds[1];
    Label2 = MakeLabel(input, QStringLiteral("Label2"),
                       QStringLiteral("レベルを選択してください。"), 46, 200, 832, 50, 40);
    FrameLevelSelect = new client::TFrame10Select(input, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->setAutoFillBackground(false);
    FrameLevelSelect->move(46, 260);

    // Play page.
    PanelMondaiNo =
        MakePanel(play, QStringLiteral("PanelMondaiNo"), QString(), 10, 12, 180, 70, 0x800000, 40);
    LabelComment = MakeLabel(play, QStringLiteral("LabelComment"), QString(), 204, 12, 716, 70, 30);
    ImageCharMoji = new client::TImage(play, QStringLiteral("ImageCharMoji"));
    ImageCharMoji->setGeometry(204, 6, 82, 82);
    ImageCharMoji->SetStretch(true);
    ImageCharMoji->hide();
    LabelComment2 =
        MakeLabel(play, QStringLiteral("LabelComment2"), QString(), 296, 12, 624, 70, 29);
    LabelComment2->hide();

    static const char16_t* const Numbers[4] = {u"１", u"２", u"３", u"４"};
    for (int i = 0; i < CNezumiDokoGame::CardCount; ++i) {
        const QRect r = CardPlaces[i];
        auto* card = new client::TImage(play, QStringLiteral("ImageCard%1").arg(i + 1));
        card->setGeometry(r);
        card->SetStretch(true);
        card->Tag = i + 1;
        card->setCursor(Qt::PointingHandCursor);
        QObject::connect(card, &client::TImage::clicked, form,
                         [this, i] { ImageCardClick(i + 1); });
        ImageCard[static_cast<size_t>(i)] = card;

        auto* no = MakePanel(play, QStringLiteral("PanelAnserNo%1").arg(i + 1),
                             QString::fromUtf16(Numbers[i]), r.x(), r.y() - 44, r.width(), 40,
                             0x00FFFF, 34);
        no->SetFontColor(0x000000);
        no->Tag = i + 1;
        QObject::connect(no, &client::TPanel::clicked, form, [this, i] { ImageCardClick(i + 1); });
        no->hide();
        PanelAnserNo[static_cast<size_t>(i)] = no;

        // QRect::bottom() is y + height - 1, so adding 5 leaves 4 pixels free: for the first card
        // bottom is 253 and the mark starts at 258. The name label takes the rest of the card's
        // width beside the mark, 160 - 46 = 114.
        auto* mark = MakeLabel(play, QStringLiteral("LabelKaitou%1").arg(i + 1), QString(), r.x(),
                               r.bottom() + 5, 46, 46, 40, Qt::AlignCenter);
        mark->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
        mark->hide();
        LabelKaitou[static_cast<size_t>(i)] = mark;
        auto* name = MakeLabel(play, QStringLiteral("LabelAnser%1").arg(i + 1), QString(),
                               r.x() + 46, r.bottom() + 5, r.width() - 46, 46, 32);
        name->hide();
        LabelAnser[static_cast<size_t>(i)] = name;
    }

    ImageChar1 = new client::TImage(play, QStringLiteral("ImageChar1"));
    ImageChar1->setGeometry(Char1Place);
    ImageChar1->SetStretch(true);
    ImageChar1->SetPicture(pictures_.Mouse);
    ImageChar2 = new client::TImage(play, QStringLiteral("ImageChar2"));
    ImageChar2->setGeometry(Char2Place);
    ImageChar2->SetStretch(true);
    ImageChar2->SetPicture(pictures_.Cat);
    PanelCharDummy = new QWidget(play);
    PanelCharDummy->setObjectName(QStringLiteral("PanelCharDummy"));
    PanelCharDummy->setGeometry(DummyPlace);
    PanelCharDummy->hide();

    LabelHantei = MakeLabel(play, QStringLiteral("LabelHantei"), QString(), 382, 265, 160, 160, 160,
                            Qt::AlignCenter);
    LabelHantei->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    LabelHantei->hide();

    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    run_->AttachTimer(TimerWait);
    // The form owns the watch as its parent. The direct call after it is needed because a page
    // that already has its size may send no resize event, and the run would be left without a
    // layout. Both need run_ and play_ to be set.
    play->installEventFilter(new ResizeWatch(form, [this] { FormResize(); }));
    FormResize();
}

QRect TNezumiDokoPages::Scaled(const QRect& d) const {
    return kit::DesignPlace(play_, DesignPlayWidth, d);
}

void TNezumiDokoPages::FormResize() {
    std::array<QRect, CNezumiDokoGame::CardCount> homes;
    for (int i = 0; i < CNezumiDokoGame::CardCount; ++i)
        homes[static_cast<size_t>(i)] = Scaled(CardPlaces[i]);
    const QRect dummy = Scaled(DummyPlace);
    // Passes two pairs of animal places, one with both in the middle and one side by side. Nothing
    // is moved here: the card and animal widgets take their places from the game in ShowBoard.
    run_->SetLayout(homes, dummy.size(), {dummy, dummy}, {Scaled(Char1Place), Scaled(Char2Place)});
}

void TNezumiDokoPages::ShowChoices(const Choices& c) {
    KindSelect.Select(CNezumiDokoGame::ClampKind(c.Kind));
    FrameLevelSelect->SetSelect(std::clamp(c.Level, 1, CNezumiDokoGame::LevelMax));
}

TNezumiDokoPages::Choices TNezumiDokoPages::ReadChoices(const Choices& current) const {
    const auto pick = [](int selected, int kept) { return selected > 0 ? selected : kept; };
    return {pick(KindSelect.Selected, current.Kind),
            pick(FrameLevelSelect->Select.Selected, current.Level)};
}

void TNezumiDokoPages::TimerWaitTimer() {
    // Stopped before the tick, so that a restart made inside Tick isn't cancelled.
    TimerWait->stop();
    if (play_->isHidden()) {  // the run has been left
        run_->Stop();
        return;
    }
    run_->Tick();
}

void TNezumiDokoPages::ImageCardClick(int tag) {
    if (!play_->isVisible()) return;
    run_->Choose(tag - 1);
}

// Takes the keys 1 to 4 only while an answer is awaited and returns false for the rest, so the
// caller can let them go on. The key codes are consecutive: Key_3 gives 2, the card at the bottom
// right.
bool TNezumiDokoPages::CardKey(QEvent* event) {
    if (event->type() != QEvent::KeyPress || !play_->isVisible() || !run_->Game().AwaitingAnswer())
        return false;
    const int k = static_cast<QKeyEvent*>(event)->key();
    if (k < Qt::Key_1 || k > Qt::Key_4) return false;
    run_->Choose(k - Qt::Key_1);
    return true;
}

void TNezumiDokoPages::ShowQuestionStart(int number, int kind) {
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", number));
    LabelComment2->clear();
    LabelComment2->hide();
    ImageCharMoji->hide();
    LabelComment->setText(kind == 2
                              ? QStringLiteral("「ねずみ」と「ねこ」のカード位置を覚えてください。")
                              : QStringLiteral("「ねずみ」のカード位置を覚えてください。"));
    for (int i = 0; i < CNezumiDokoGame::CardCount; ++i) {
        PanelAnserNo[static_cast<size_t>(i)]->hide();
        LabelKaitou[static_cast<size_t>(i)]->hide();
        LabelAnser[static_cast<size_t>(i)]->hide();
        // Disabled cards get no clicks while their positions are being learned; ShowAnswerNumbers
        // enables them again.
        ImageCard[static_cast<size_t>(i)]->setEnabled(false);
    }
    LabelHantei->hide();
}

void TNezumiDokoPages::ShowBoard(const CNezumiDokoGame& game) {
    for (int i = 0; i < CNezumiDokoGame::CardCount; ++i) {
        const CNezumiDokoGame::Card& c = game.CardAt(i);
        client::TImage* image = ImageCard[static_cast<size_t>(i)];
        // Faces are drawn again only when what they show changes.
        const int key = LookKey(c, c.Home.size());
        if (looks_[static_cast<size_t>(i)] != key) {
            looks_[static_cast<size_t>(i)] = key;
            image->SetPicture(RenderNezumiCard(c, game.AnimalSize(), pictures_));
        }
        image->setGeometry(c.Bounds);
        image->setVisible(c.Visible);
    }
    ImageChar1->setGeometry(game.AnimalRect(0));
    ImageChar1->setVisible(game.AnimalVisible(0));
    ImageChar2->setGeometry(game.AnimalRect(1));
    ImageChar2->setVisible(game.AnimalVisible(1));
    ImageChar1->raise();
    ImageChar2->raise();
}

void TNezumiDokoPages::ShowAnswerNumbers() {
    for (int i = 0; i < CNezumiDokoGame::CardCount; ++i) {
        ImageCard[static_cast<size_t>(i)]->setEnabled(true);
        PanelAnserNo[static_cast<size_t>(i)]->show();
    }
}

void TNezumiDokoPages::HidePrompt() {
    LabelComment->clear();
    ImageCharMoji->hide();
    LabelComment2->hide();
}

// The animal is 1 for the cat, and other values show the mouse. LabelComment starts at the same x
// as the picture and isn't touched here, so HidePrompt has to clear it beforehand or the two would
// overlap.
void TNezumiDokoPages::ShowPrompt(int animal) {
    ImageCharMoji->SetPicture(
        PromptPicture(animal == 1 ? pictures_.Cat : pictures_.Mouse, ImageCharMoji->width()));
    ImageCharMoji->show();
    LabelComment2->setText(QStringLiteral("「%1」のいるカードを選択してください")
                               .arg(CNezumiDokoGame::AnimalName(animal)));
    LabelComment2->show();
}

void TNezumiDokoPages::ShowChosen(int card, int animal) {
    if (card < 0 || card >= CNezumiDokoGame::CardCount) return;
    QLabel* name = LabelAnser[static_cast<size_t>(card)];
    name->setText(CNezumiDokoGame::AnimalName(animal));
    name->show();
}

void TNezumiDokoPages::ShowVerdict(bool right) {
    LabelComment->clear();
    for (int i = 0; i < CNezumiDokoGame::CardCount; ++i) {
        const CNezumiDokoGame::Card& c = run_->Game().CardAt(i);
        // A card with Answer 0 has no answer on it and gets no mark. The others are marked by
        // their own Verdict, while LabelHantei shows the result of the question as a whole.
        if (c.Answer == 0) continue;
        QLabel* mark = LabelKaitou[static_cast<size_t>(i)];
        mark->setText(c.Verdict == CNezumiDokoGame::Mark::Right ? QStringLiteral("○")
                                                                : QStringLiteral("×"));
        mark->show();
    }
    LabelHantei->setText(right ? QStringLiteral("○") : QStringLiteral("×"));
    LabelHantei->show();
    // ShowBoard raises the animals, so the large mark has to be raised after it to lie over them.
    LabelHantei->raise();
    client::PlayResultSound(right);
}

}  // namespace exercises
