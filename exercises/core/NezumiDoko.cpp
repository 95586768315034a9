/*
 * Runs a shell game as a state machine: animals move onto cards, the cards turn over, get
 * shuffled, and the player says where each animal is. SetLayout supplies the geometry and
 * NewQuestion resets the cards, then the caller keeps calling Step and waits the returned DelayMs
 * between calls. Phases 0 to 4 lead up to the AnswersStart event, where Step goes idle until
 * Choose has taken one card per animal. Phases 5 to 7 then reveal the cards, mark them and report
 * the end. The functions at the end draw the pictures and a finished card.
 */
#include "exercises/core/NezumiDoko.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace exercises {

namespace {

const NezumiLevel Levels[CNezumiDokoGame::LevelMax] = {
    {2, 920, 23},  {4, 840, 21},  {6, 760, 19},  {8, 680, 17},  {10, 600, 15},
    {15, 400, 10}, {20, 350, 10}, {25, 300, 10}, {30, 250, 10}, {35, 200, 10},
};

// Phase 4's steps and delays come from the level.
const NezumiPhase Phases[8] = {
    {1, 0, 1000}, {20, 40, 500}, {15, 30, 30},   {15, 30, 500},
    {0, 0, 0},    {15, 30, 30},  {15, 30, 2000}, {1, 0, 0},
};

// Entry j names the card whose content and starting place card j takes over. Each row leaves
// exactly one card in place and rotates the other three; the eight rows are all such rotations of
// four cards.
const std::array<int, 4> Permutations[8] = {
    {2, 0, 1, 3}, {2, 1, 3, 0}, {0, 3, 1, 2}, {1, 3, 2, 0},
    {3, 1, 0, 2}, {1, 2, 0, 3}, {3, 0, 2, 1}, {0, 2, 3, 1},
};

// The rows are weighted: even ones appear three times, odd ones once. The two rows that leave the
// same card in place add up to four entries, so under an even draw each card is equally likely to
// stay.
const int Slots[CNezumiDokoGame::SlotCount] = {1, 0, 0, 0, 2, 3, 2, 2, 4, 4, 5, 4, 6, 6, 6, 7};

int Clamp(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

QRect Narrowed(const QRect& home, int s) {
    // Taking s strips off both sides keeps the card centred while it seems to turn. A card 160
    // wide has strips of 5, so s = 14 leaves a sliver 20 wide. Cards narrower than 30 do not
    // shrink at all.
    const int dw = home.width() / 30;
    return QRect(home.left() + s * dw, home.top(), home.width() - 2 * s * dw, home.height());
}

}  // namespace

NezumiLevel CNezumiDokoGame::LevelRow(int level) { return Levels[Clamp(level, 1, LevelMax) - 1]; }

NezumiPhase CNezumiDokoGame::PhaseRow(int phase) { return Phases[Clamp(phase, 0, 7)]; }

int CNezumiDokoGame::ClampKind(int kind) { return Clamp(kind, 1, KindMax); }

std::array<int, CNezumiDokoGame::CardCount> CNezumiDokoGame::Permutation(int index) {
    return Permutations[Clamp(index, 0, 7)];
}

int CNezumiDokoGame::SlotPermutation(int slot) { return Slots[Clamp(slot, 0, SlotCount - 1)]; }

int CNezumiDokoGame::SwapPauseMs(int swap, int level) {
    // The pause shrinks as the swaps go on and as the level rises: swap 1 at level 1 waits 111 +
    // 77 = 188 ms, swap 35 at level 10 only 9 + 14 = 23 ms.
    return (38 - swap) * 3 + (12 - Clamp(level, 1, LevelMax)) * 7;
}

// Here 1 is the cat and everything else the mouse, whereas Card::Content uses 1 for the mouse and
// 2 for the cat.
QString CNezumiDokoGame::AnimalName(int animal) {
    return animal == 1 ? QStringLiteral("ねこ") : QStringLiteral("ねずみ");
}

QString CNezumiDokoGame::KindName(int kind) {
    return ClampKind(kind) == 2 ? QStringLiteral("ねずみ・ねこ") : QStringLiteral("ねずみ");
}

void CNezumiDokoGame::SetLayout(const std::array<QRect, CardCount>& homes, QSize animalSize,
                                const std::array<QRect, 2>& startKind1,
                                const std::array<QRect, 2>& startKind2) {
    for (int i = 0; i < CardCount; ++i) {
        cards_[static_cast<size_t>(i)].Home = homes[static_cast<size_t>(i)];
        cards_[static_cast<size_t>(i)].Bounds = homes[static_cast<size_t>(i)];
    }
    animalSize_ = animalSize;
    start1_ = startKind1;
    start2_ = startKind2;
    // Before the animals have vanished into the cards they go back to their new starting places;
    // in phase 1 the next Step recomputes them from there. Later phases no longer show them.
    if (phase_ <= 1) animals_ = kind_ == 2 ? start2_ : start1_;
}

void CNezumiDokoGame::NewQuestion(int kind, int level) {
    kind_ = ClampKind(kind);
    level_ = Clamp(level, 1, LevelMax);
    row_ = LevelRow(level_);
    for (Card& c : cards_) {
        c.Content = 0;
        c.Answer = 0;
        c.Verdict = Mark::None;
    }
    // Cards 0 and 2 are also the targets phase 1 moves the animals to, so the two places must
    // agree.
    cards_[0].Content = 1;
    if (kind_ == 2) cards_[2].Content = 2;
    animals_ = kind_ == 2 ? start2_ : start1_;
    animalVisible_ = {true, kind_ == 2};
    // Step does nothing while this is non-zero, so clearing it lets a new question start even if
    // the last one was left waiting for an answer.
    askedChar_ = 0;
    EnterPhase(0);
}

void CNezumiDokoGame::EnterPhase(int phase) {
    phase_ = phase;
    phaseStep_ = 0;
    // Phase 4 runs all swaps as one long count of steps; Step splits it back into swap and
    // position.
    phaseSteps_ = phase == 4 ? row_.Swaps * row_.SwapSteps : PhaseRow(phase).Steps;
}

void CNezumiDokoGame::DrawFaceUp(bool withContents) {
    for (Card& c : cards_) {
        c.Bounds = c.Home;
        c.Shown = withContents ? Look::FaceWithContent : Look::Face;
        c.Visible = true;
    }
}

void CNezumiDokoGame::StartAnswers() { askedChar_ = 1; }

void CNezumiDokoGame::ShowVerdict() {
    for (Card& c : cards_) {
        if (c.Answer == 0) continue;
        // Content 0 never equals an answer, so choosing an empty card is marked wrong. Cards
        // nobody chose keep no mark.
        c.Verdict = c.Answer == c.Content ? Mark::Right : Mark::Wrong;
    }
}

CNezumiDokoGame::Outcome CNezumiDokoGame::Step(const Draw& drawSlot) {
    Outcome out;
    // Nothing runs while answers are awaited or after the question ended, so a
    // stray step cannot restart the animation.
    if (askedChar_ != 0 || phase_ > 7 || (phase_ == 5 && phaseStep_ >= phaseSteps_)) return out;

    int delay = PhaseRow(phase_).DelayMs;
    const int s = phaseStep_;
    const bool first = s == 0;
    const bool last = s == phaseSteps_ - 1;
    switch (phase_) {
        case 0:
            DrawFaceUp(false);
            break;
        case 1:
            for (int i = 0; i < 2; ++i) {
                const QRect& card = cards_[static_cast<size_t>(2 * i)].Bounds;
                // Both animals are moved for either kind; with kind 1 the second one is simply not
                // visible.
                const QRect start = (kind_ == 2 ? start2_ : start1_)[static_cast<size_t>(i)];
                const int tx = card.left() + (card.width() - animalSize_.width()) / 2;
                const int ty = card.top() + (card.height() - animalSize_.height()) / 2;
                animals_[static_cast<size_t>(i)] =
                    QRect(start.left() + (tx - start.left()) * (s + 1) / MovePhaseSteps,
                          start.top() + (ty - start.top()) * (s + 1) / MovePhaseSteps,
                          animalSize_.width(), animalSize_.height());
            }
            // The loose animals disappear in the same step in which the cards start showing their
            // contents, so the animals seem to lie on the cards.
            if (last) {
                animalVisible_ = {false, false};
                DrawFaceUp(true);
            }
            break;
        case 2:
        case 5:
            for (Card& c : cards_) {
                c.Bounds = Narrowed(c.Home, s);
                if (phase_ == 2) c.Visible = true;
            }
            break;
        case 3:
        case 6:
            // The look changes while the card is at its narrowest, which makes narrowing and
            // widening read as one turn. DrawFaceUp also resets Bounds, so the narrowing below has
            // to come after it.
            if (first) {
                if (phase_ == 3) {
                    for (Card& c : cards_) c.Shown = Look::Back;
                } else {
                    DrawFaceUp(true);
                }
            }
            // Runs the narrowing backwards: 14 - s goes from 14 to 0 over the phase's 15 steps and
            // ends at full width. Changing the step count means changing the 14 too.
            for (Card& c : cards_) c.Bounds = Narrowed(c.Home, 14 - s);
            break;
        case 4: {
            // r is the step within the current swap and k the swap number from 1. With 23 steps a
            // swap, s = 23 gives r = 0 and k = 2.
            const int r = s % row_.SwapSteps;
            const int k = s / row_.SwapSteps + 1;
            if (r == 0) {
                // One draw is made per swap and kept in shuffleIndex_ for its remaining steps.
                // Without a draw function slot 0 is used.
                shuffleIndex_ = SlotPermutation(drawSlot ? drawSlot(SlotCount) : 0);
                const auto perm = Permutation(shuffleIndex_);
                // The contents are read from a copy, since writing in place would overwrite some
                // that are still needed.
                std::array<int, CardCount> old{};
                for (int j = 0; j < CardCount; ++j)
                    old[static_cast<size_t>(j)] = cards_[static_cast<size_t>(j)].Content;
                for (int j = 0; j < CardCount; ++j)
                    cards_[static_cast<size_t>(j)].Content =
                        old[static_cast<size_t>(perm[static_cast<size_t>(j)])];
            }
            const auto perm = Permutation(shuffleIndex_);
            for (int j = 0; j < CardCount; ++j) {
                const QRect& own = cards_[static_cast<size_t>(j)].Home;
                const QRect& from = cards_[static_cast<size_t>(perm[static_cast<size_t>(j)])].Home;
                // The contents have already changed owner, so each card is drawn travelling from
                // its source's home to its own. With {2, 0, 1, 3}, card 0 takes card 2's content
                // and slides from home 2 to home 0, and the last step lands exactly there.
                cards_[static_cast<size_t>(j)].Bounds =
                    QRect(from.left() + (own.left() - from.left()) * (r + 1) / row_.SwapSteps,
                          from.top() + (own.top() - from.top()) * (r + 1) / row_.SwapSteps,
                          own.width(), own.height());
            }
            delay = r == row_.SwapSteps - 1 ? SwapPauseMs(k, level_) : row_.SwapMs / row_.SwapSteps;
            break;
        }
        default:
            break;
    }

    ++phaseStep_;
    if (phaseStep_ >= phaseSteps_) {
        // The phase's last step waits for the phase pause instead of its own delay. This also
        // replaces the swap pause after the final swap, as phase 4's pause is 0.
        delay = PhaseRow(phase_).PauseMs;
        ++phase_;
        if (phase_ == 5) {
            // EnterPhase is left out on purpose of the flow here: phaseStep_ stays at the end of
            // phase 4 and Step keeps idle until Choose enters phase 5.
            StartAnswers();
            out.Happened = Event::AnswersStart;
        } else if (phase_ == 7) {
            // The marks appear once the cards are open again. The 2000 ms pause of phase 6 goes
            // out with this event, so they stay visible before the next Step reports QuestionOver.
            ShowVerdict();
            EnterPhase(7);
            out.Happened = Event::Verdict;
        } else if (phase_ == 8) {
            out.Happened = Event::QuestionOver;
        } else {
            EnterPhase(phase_);
        }
    }
    out.DelayMs = delay;
    return out;
}

CNezumiDokoGame::Choice CNezumiDokoGame::Choose(int card) {
    if (askedChar_ == 0 || card < 0 || card >= CardCount) return Choice::Ignored;
    Card& c = cards_[static_cast<size_t>(card)];
    // A card can hold one answer only, so the same card cannot be picked for both animals.
    if (c.Answer != 0) return Choice::Ignored;
    c.Answer = askedChar_;
    // The kind equals the number of animals to find: kind 1 completes on the first choice, kind 2
    // on the second.
    if (askedChar_ >= kind_) {
        // Both lines are needed to wake Step: askedChar_ has to be 0 and the step counter reset
        // for phase 5.
        askedChar_ = 0;
        EnterPhase(5);
        return Choice::Complete;
    }
    ++askedChar_;
    return Choice::AskNext;
}

// Cards without an answer are skipped, so with kind 2 this can be true after a single correct
// choice; it is final only after Choice::Complete. With no answers it is false.
bool CNezumiDokoGame::AllRight() const {
    bool any = false;
    for (const Card& c : cards_) {
        if (c.Answer == 0) continue;
        any = true;
        if (c.Answer != c.Content) return false;
    }
    return any;
}

namespace {

QImage Blank(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before anything is drawn on it.
    img.fill(Qt::transparent);
    return img;
}

}  // namespace

QImage MakeNezumiCardFace(QSize size) {
    QImage img = Blank(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal b = qMax(3.0, size.width() / 40.0);
    // A pen is centred on its outline, so moving in by half its width keeps the whole border
    // inside the picture.
    const QRectF r(b / 2, b / 2, size.width() - b, size.height() - b);
    p.setPen(QPen(QColor(90, 60, 30), b));
    p.setBrush(QColor(255, 250, 235));
    p.drawRoundedRect(r, size.height() / 10.0, size.height() / 10.0);
    p.setPen(QPen(QColor(230, 200, 150), b / 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(2 * b, 2 * b, -2 * b, -2 * b), size.height() / 14.0,
                      size.height() / 14.0);
    return img;
}

QImage MakeNezumiCardBack(QSize size) {
    QImage img = Blank(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal b = qMax(3.0, size.width() / 40.0);
    const QRectF r(b / 2, b / 2, size.width() - b, size.height() - b);
    p.setPen(QPen(QColor(20, 30, 90), b));
    p.setBrush(QColor(40, 70, 170));
    p.drawRoundedRect(r, size.height() / 10.0, size.height() / 10.0);
    // A bold diamond lattice, easy to tell from the white face at a glance.
    p.setClipRect(r.adjusted(2 * b, 2 * b, -2 * b, -2 * b));
    p.setPen(QPen(QColor(250, 210, 80), qMax(2.0, b * 0.8)));
    const int step = qMax(12, size.height() / 5);
    // The diagonals advance by the full height, so they start one height left of the picture to
    // cover its corners too. The clip keeps them off the border.
    for (int x = -size.height(); x < size.width() + size.height(); x += step) {
        p.drawLine(x, 0, x + size.height(), size.height());
        p.drawLine(x, size.height(), x + size.height(), 0);
    }
    return img;
}

QImage MakeNezumiMouse(int size) {
    QImage img = Blank(QSize(size, size));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the drawing uses a 100 x 100 grid, so every coordinate and pen width scales
    // with size.
    p.scale(size / 100.0, size / 100.0);
    const QColor fur(140, 140, 150);
    const QPen outline(QColor(50, 50, 60), 2.5);
    // tail
    QPainterPath tail;
    // The tail comes first so that the head, drawn later, covers its root; the ears are overlapped
    // the same way.
    tail.moveTo(78, 72);
    tail.cubicTo(98, 70, 96, 92, 80, 94);
    p.setPen(QPen(QColor(230, 150, 160), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tail);
    // ears
    p.setPen(outline);
    p.setBrush(fur);
    p.drawEllipse(QRectF(8, 10, 36, 36));
    p.drawEllipse(QRectF(56, 10, 36, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 170, 180));
    p.drawEllipse(QRectF(15, 17, 22, 22));
    p.drawEllipse(QRectF(63, 17, 22, 22));
    // head
    p.setPen(outline);
    p.setBrush(fur);
    p.drawEllipse(QRectF(20, 28, 60, 58));
    // eyes, nose, whiskers
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(35, 48, 9, 11));
    p.drawEllipse(QRectF(56, 48, 9, 11));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(38, 50, 3, 3));
    p.drawEllipse(QRectF(59, 50, 3, 3));
    p.setBrush(QColor(230, 80, 110));
    p.drawEllipse(QRectF(45, 63, 10, 8));
    p.setPen(QPen(QColor(40, 40, 40), 1.8));
    p.drawLine(QPointF(40, 68), QPointF(14, 62));
    p.drawLine(QPointF(40, 71), QPointF(14, 74));
    p.drawLine(QPointF(60, 68), QPointF(86, 62));
    p.drawLine(QPointF(60, 71), QPointF(86, 74));
    return img;
}

QImage MakeNezumiCat(int size) {
    QImage img = Blank(QSize(size, size));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);
    const QColor fur(240, 150, 50);
    const QPen outline(QColor(90, 45, 10), 2.5);
    p.setPen(outline);
    p.setBrush(fur);
    QPolygonF left, right;
    left << QPointF(14, 48) << QPointF(20, 8) << QPointF(46, 28);
    right << QPointF(86, 48) << QPointF(80, 8) << QPointF(54, 28);
    p.drawPolygon(left);
    p.drawPolygon(right);
    // Drawn after the outer ears to hide their lower edges.
    p.drawEllipse(QRectF(10, 22, 80, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 190));
    QPolygonF li, ri;
    li << QPointF(21, 36) << QPointF(24, 17) << QPointF(38, 28);
    ri << QPointF(79, 36) << QPointF(76, 17) << QPointF(62, 28);
    p.drawPolygon(li);
    p.drawPolygon(ri);
    // stripes on the forehead
    p.setPen(QPen(QColor(170, 80, 20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 26), QPointF(50, 36));
    p.drawLine(QPointF(42, 28), QPointF(43, 36));
    p.drawLine(QPointF(58, 28), QPointF(57, 36));
    // eyes
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(120, 200, 90));
    p.drawEllipse(QRectF(28, 46, 14, 14));
    p.drawEllipse(QRectF(58, 46, 14, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(33, 47, 4, 12));
    p.drawEllipse(QRectF(63, 47, 4, 12));
    // nose, mouth, whiskers
    p.setBrush(QColor(220, 90, 110));
    QPolygonF nose;
    nose << QPointF(45, 64) << QPointF(55, 64) << QPointF(50, 70);
    p.drawPolygon(nose);
    p.setPen(QPen(QColor(60, 30, 10), 2));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. Start 180 and
    // span 180 give the lower half, and the two arcs meet at (50, 71), just under the nose.
    p.drawArc(QRectF(40, 66, 10, 10), 180 * 16, 180 * 16);
    p.drawArc(QRectF(50, 66, 10, 10), 180 * 16, 180 * 16);
    p.setPen(QPen(QColor(40, 40, 40), 1.8));
    p.drawLine(QPointF(36, 68), QPointF(4, 62));
    p.drawLine(QPointF(36, 72), QPointF(4, 76));
    p.drawLine(QPointF(64, 68), QPointF(96, 62));
    p.drawLine(QPointF(64, 72), QPointF(96, 76));
    return img;
}

QImage RenderNezumiCard(const CNezumiDokoGame::Card& card, QSize animalSize,
                        const NezumiPictures& pictures) {
    // The card is drawn at its full home size even while Bounds is narrowed; an empty home falls
    // back to 160 x 110.
    const QSize size = card.Home.isEmpty() ? QSize(160, 110) : card.Home.size();
    QImage img = Blank(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const bool back = card.Shown == CNezumiDokoGame::Look::Back;
    p.drawImage(QRect(QPoint(0, 0), size), back ? pictures.Back : pictures.Face);
    if (card.Shown == CNezumiDokoGame::Look::FaceWithContent && card.Content != 0) {
        const QRect r((size.width() - animalSize.width()) / 2,
                      (size.height() - animalSize.height()) / 2, animalSize.width(),
                      animalSize.height());
        p.drawImage(r, card.Content == 2 ? pictures.Cat : pictures.Mouse);
    }
    if (card.Verdict != CNezumiDokoGame::Mark::None) {
        // Leaves 7 pixels above and below, enough for the 3 that the pen reaches outwards. A
        // height of 110 gives a mark 96 across.
        const int d = size.height() - 14;
        const QRect sq((size.width() - d) / 2, 7, d, d);
        p.setPen(QPen(QColor(255, 0, 0), 6));
        p.setBrush(Qt::NoBrush);
        if (card.Verdict == CNezumiDokoGame::Mark::Right) {
            p.drawEllipse(sq);
        } else {
            p.drawLine(sq.topLeft(), sq.bottomRight());
            p.drawLine(sq.topRight(), sq.bottomLeft());
        }
    }
    return img;
}

}  // namespace exercises
