#pragma once
// Game core of the card shuffle: a mouse (and a cat) hidden under four cards
// that are turned and shuffled frame by frame. The state machine says what
// every card and animal looks like after each step and how long to wait for
// the next one; the form only moves its images and arms the timer.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <functional>

class QPainter;

namespace exercises {

struct NezumiLevel {
    int Swaps;      // per question
    int SwapMs;     // time of one swap
    int SwapSteps;  // frames of one swap
};

struct NezumiPhase {
    int Steps;
    int DelayMs;  // between steps
    int PauseMs;  // after the phase
};

class CNezumiDokoGame {
public:
    // A random source: value 0 ... n-1.
    using Draw = std::function<int(int n)>;

    static constexpr int LevelMax = 10;
    static constexpr int KindMax = 2;
    static constexpr int CardCount = 4;
    static constexpr int SlotCount = 16;
    static constexpr int MovePhaseSteps = 20;

    enum class Look { Face, FaceWithContent, Back };
    enum class Mark { None, Right, Wrong };
    enum class Event { None, AnswersStart, Verdict, QuestionOver };
    enum class Choice { Ignored, AskNext, Complete };

    struct Card {
        QRect Home;    // place at the current scale
        QRect Bounds;  // where the image is now
        bool Visible = false;
        Look Shown = Look::Face;
        int Content = 0;  // 0 empty, 1 mouse, 2 cat
        int Answer = 0;   // 0 not chosen, 1 chosen for the mouse, 2 for the cat
        Mark Verdict = Mark::None;
    };

    struct Outcome {
        int DelayMs = 0;  // 0: no timer for the next step
        Event Happened = Event::None;
    };

    // Level and kind outside their ranges read as the nearest valid one.
    static NezumiLevel LevelRow(int level);
    static NezumiPhase PhaseRow(int phase);
    static int ClampKind(int kind);
    // Entry j: the card whose content card j receives.
    static std::array<int, CardCount> Permutation(int index);
    static int SlotPermutation(int slot);
    // Pause after the last frame of swap k (1-based).
    static int SwapPauseMs(int swap, int level);
    static QString AnimalName(int animal);  // 0 mouse, 1 cat
    static QString KindName(int kind);

    // Homes of the four cards (clockwise from top left), the animals' size and
    // their start places for kind 1 and kind 2. Called again on a resize: the
    // cards keep what they hold, so a question survives it.
    void SetLayout(const std::array<QRect, CardCount>& homes, QSize animalSize,
                   const std::array<QRect, 2>& startKind1, const std::array<QRect, 2>& startKind2);

    // A new question: mouse under card 0, cat (kind 2) under card 2, phase 0.
    void NewQuestion(int kind, int level);
    // Runs the current step; drawSlot draws the shuffle slot (0 ... 15).
    Outcome Step(const Draw& drawSlot);
    // The user points at card 0-3 while answers are awaited.
    Choice Choose(int card);
    // Every chosen card holds the animal it was chosen for.
    bool AllRight() const;

    int Kind() const { return kind_; }
    int Level() const { return level_; }
    int Phase() const { return phase_; }
    int PhaseStep() const { return phaseStep_; }
    int PhaseSteps() const { return phaseSteps_; }
    int ShuffleIndex() const { return shuffleIndex_; }
    int AskedChar() const { return askedChar_; }
    bool AwaitingAnswer() const { return askedChar_ != 0; }
    const Card& CardAt(int i) const { return cards_[static_cast<size_t>(i)]; }
    QRect AnimalRect(int animal) const { return animals_[static_cast<size_t>(animal)]; }
    bool AnimalVisible(int animal) const { return animalVisible_[static_cast<size_t>(animal)]; }
    QSize AnimalSize() const { return animalSize_; }

private:
    void EnterPhase(int phase);
    void DrawFaceUp(bool withContents);
    void StartAnswers();
    void ShowVerdict();

    std::array<Card, CardCount> cards_{};
    std::array<QRect, 2> animals_{};
    std::array<bool, 2> animalVisible_{};
    std::array<QRect, 2> start1_{};
    std::array<QRect, 2> start2_{};
    QSize animalSize_{100, 100};
    int kind_ = 1;
    int level_ = 1;
    NezumiLevel row_{2, 920, 23};
    int phase_ = 0;
    int phaseStep_ = 0;
    int phaseSteps_ = 1;
    int shuffleIndex_ = 0;
    int askedChar_ = 0;
};

// Our own pictures, drawn large and clear.
QImage MakeNezumiCardFace(QSize size = QSize(160, 110));
QImage MakeNezumiCardBack(QSize size = QSize(160, 110));
QImage MakeNezumiMouse(int size = 100);
QImage MakeNezumiCat(int size = 100);

struct NezumiPictures {
    QImage Face = MakeNezumiCardFace();
    QImage Back = MakeNezumiCardBack();
    QImage Mouse = MakeNezumiMouse();
    QImage Cat = MakeNezumiCat();
};

// A card as its image shows it at its home size (the image is then stretched
// over the card's current bounds): face or back, the animal in the middle and
// the red circle or cross of the verdict.
QImage RenderNezumiCard(const CNezumiDokoGame::Card& card, QSize animalSize,
                        const NezumiPictures& pictures);

}  // namespace exercises
