#pragma once
// Game core of the word-from-letters exercises: the level table (letters,
// first slot, slots laid out, level name), the shuffle permutations of each
// word length, the seven letter slots of a question and the judgement.
#include <QString>
#include <QStringList>
#include <array>

namespace exercises {

class CMojiNarabikaeGame {
public:
    static constexpr int LevelMax = 5;
    static constexpr int SpeedMax = 10;
    static constexpr int Slots = 7;
    static constexpr int MinLetters = 3;
    static constexpr int MaxLetters = 7;

    // Levels outside 1-5 read as the nearest.
    static int ClampLevel(int level);
    static int ClampSpeed(int speed);
    static int Letters(int level);
    static int FirstSlot(int level);
    static int SlotsLaidOut(int level);
    static QString LevelName(int level);  // "３文字" ... "７文字"
    // Entry i of permutation `index` of a word of `letters` letters: the
    // 1-based position in the word of the letter on slot (first slot + i).
    // A length has as many permutations as letters; an index outside reads 0.
    static int Permutation(int letters, int index, int i);
    static int PermutationCount(int letters);
    // Left of slot i of n laid out on a page `pageWidth` wide, the buttons
    // `buttonWidth` wide at `spacing` from each other: the row is centred.
    static int SlotLeft(int pageWidth, int buttonWidth, int spacing, int n, int i);
    // The kana of a word, one element per character.
    static QStringList SplitLetters(const QString& word);

    // A new question: the word and the permutation for the level.
    void SetQuestion(int level, const QString& word, int permutation);
    // The letter shown on a slot while the question is asked ("" for an unused slot).
    QString ShuffledLetter(int slot) const;
    // The word's letter that belongs on a slot once judged ("" outside the word).
    QString RightLetter(int slot) const;
    bool UsedSlot(int slot) const { return slot >= First && slot < First + Count; }

    // The answer panels' texts, slot by slot.
    void ClearAnswers();
    void SetAnswer(int slot, const QString& letter);
    QString Answer(int slot) const;
    bool AnswerRight(int slot) const;  // the panel holds the word's letter
    bool AllRight() const;

    int Level = 1;
    int Count = 3;  // letters of the word
    int First = 2;
    int PermIndex = 0;
    QStringList Word;

private:
    std::array<QString, Slots> answers_;
};

}  // namespace exercises
