/*
 * Holds one word puzzle: the word is split into letters, shown in a fixed shuffled order on a
 * centred run of slots, and compared with the answers slot by slot. SetQuestion must come first,
 * as it sets Count, First, PermIndex and Word, which the other members read. Slot numbers count
 * from 0 over the whole row, while positions inside the permutation tables count from 1.
 */
#include "exercises/core/MojiNarabikae.h"

#include <algorithm>

namespace exercises {

namespace {

struct LevelRow {
    int Letters, First, LaidOut;
    const char16_t* Name;
};

// First leaves equal unused slots on both sides: 3 letters on 7 slots use slots 2 to 4, and 4
// letters on 6 use 1 to 4.
constexpr LevelRow Levels[CMojiNarabikaeGame::LevelMax] = {
    {3, 2, 7, u"３文字"}, {4, 1, 6, u"４文字"}, {5, 1, 7, u"５文字"},
    {6, 0, 6, u"６文字"}, {7, 0, 7, u"７文字"},
};

// One table per word length, as many permutations as letters; none is the identity.
constexpr int Perm3[3][3] = {{2, 1, 3}, {3, 2, 1}, {2, 3, 1}};
constexpr int Perm4[4][4] = {{2, 4, 1, 3}, {3, 2, 4, 1}, {3, 1, 4, 2}, {4, 2, 1, 3}};
constexpr int Perm5[5][5] = {
    {2, 4, 1, 5, 3}, {4, 2, 5, 1, 3}, {3, 5, 4, 2, 1}, {4, 1, 5, 3, 2}, {5, 1, 3, 4, 2}};
constexpr int Perm6[6][6] = {{4, 1, 6, 3, 2, 5}, {3, 6, 4, 2, 1, 5}, {5, 1, 3, 2, 6, 4},
                             {6, 4, 2, 1, 5, 3}, {2, 6, 4, 3, 1, 5}, {5, 3, 1, 6, 2, 4}};
constexpr int Perm7[7][7] = {{4, 7, 6, 3, 2, 5, 1}, {3, 6, 2, 7, 1, 5, 4}, {5, 1, 3, 7, 6, 4, 2},
                             {6, 4, 7, 2, 5, 3, 1}, {2, 7, 4, 5, 1, 3, 6}, {5, 7, 1, 6, 2, 4, 3},
                             {7, 1, 6, 3, 5, 4, 2}};

}  // namespace

int CMojiNarabikaeGame::ClampLevel(int level) { return std::clamp(level, 1, LevelMax); }
int CMojiNarabikaeGame::ClampSpeed(int speed) { return std::clamp(speed, 1, SpeedMax); }
int CMojiNarabikaeGame::Letters(int level) { return Levels[ClampLevel(level) - 1].Letters; }
int CMojiNarabikaeGame::FirstSlot(int level) { return Levels[ClampLevel(level) - 1].First; }
int CMojiNarabikaeGame::SlotsLaidOut(int level) { return Levels[ClampLevel(level) - 1].LaidOut; }

QString CMojiNarabikaeGame::LevelName(int level) {
    return QString::fromUtf16(Levels[ClampLevel(level) - 1].Name);
}

int CMojiNarabikaeGame::PermutationCount(int letters) {
    return letters >= MinLetters && letters <= MaxLetters ? letters : 0;
}

int CMojiNarabikaeGame::Permutation(int letters, int index, int i) {
    // 0 can mean "none" because real entries start at 1; ShuffledLetter turns it into position -1
    // and so an empty string.
    if (index < 0 || index >= PermutationCount(letters) || i < 0 || i >= letters) return 0;
    switch (letters) {
        case 3:
            return Perm3[index][i];
        case 4:
            return Perm4[index][i];
        case 5:
            return Perm5[index][i];
        case 6:
            return Perm6[index][i];
        default:
            return Perm7[index][i];
    }
}

int CMojiNarabikaeGame::SlotLeft(int pageWidth, int buttonWidth, int spacing, int n, int i) {
    // Spacing runs from one left edge to the next. Page 1000, button 100, spacing 120 and 7 slots
    // make a row 820 wide starting at 90.
    const int x = (pageWidth - (buttonWidth + (n - 1) * spacing)) / 2;
    return x + i * spacing;
}

QStringList CMojiNarabikaeGame::SplitLetters(const QString& word) {
    QStringList letters;
    for (int i = 0; i < word.size(); ++i) {
        // A character outside the basic plane takes two QChars and must stay one letter; a lone
        // surrogate becomes its own element.
        if (word[i].isHighSurrogate() && i + 1 < word.size() && word[i + 1].isLowSurrogate()) {
            letters << word.mid(i, 2);
            ++i;
        } else {
            letters << QString(word[i]);
        }
    }
    return letters;
}

void CMojiNarabikaeGame::SetQuestion(int level, const QString& word, int permutation) {
    Level = ClampLevel(level);
    Count = Letters(Level);
    First = FirstSlot(Level);
    // A word length has as many permutations as letters, so Count - 1 is the last valid index.
    PermIndex = std::clamp(permutation, 0, Count - 1);
    Word = SplitLetters(word);
    ClearAnswers();
}

QString CMojiNarabikaeGame::ShuffledLetter(int slot) const {
    if (!UsedSlot(slot)) return QString();
    // With the first 3-letter permutation {2, 1, 3}, slot 2 shows the word's second letter, slot 3
    // the first and slot 4 the third.
    const int pos = Permutation(Count, PermIndex, slot - First) - 1;
    return pos >= 0 && pos < Word.size() ? Word[pos] : QString();
}

QString CMojiNarabikaeGame::RightLetter(int slot) const {
    if (!UsedSlot(slot)) return QString();
    const int pos = slot - First;
    return pos < Word.size() ? Word[pos] : QString();
}

void CMojiNarabikaeGame::ClearAnswers() {
    for (QString& a : answers_) a.clear();
}

void CMojiNarabikaeGame::SetAnswer(int slot, const QString& letter) {
    if (slot >= 0 && slot < Slots) answers_[static_cast<size_t>(slot)] = letter;
}

QString CMojiNarabikaeGame::Answer(int slot) const {
    return slot >= 0 && slot < Slots ? answers_[static_cast<size_t>(slot)] : QString();
}

bool CMojiNarabikaeGame::AnswerRight(int slot) const {
    // Without the empty check, a blank answer would match the empty RightLetter of a word shorter
    // than Count.
    return UsedSlot(slot) && !Answer(slot).isEmpty() && Answer(slot) == RightLetter(slot);
}

bool CMojiNarabikaeGame::AllRight() const {
    for (int i = 0; i < Count; ++i)
        if (!AnswerRight(First + i)) return false;
    return true;
}

}  // namespace exercises
