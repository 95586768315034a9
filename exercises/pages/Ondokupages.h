#pragma once
// One definition of the pages of the short reading-aloud exercises (proverbs,
// four-character idioms, the hundred poems, the kana chart), set up by the
// client's and the stand-alone trainer's forms alike. What the two differ in
// (stored positions, the count of a training menu) comes in through hooks.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "client/components/Labelbuttonselect.h"
#include "client/content/Textlines.h"
#include "exercises/core/Ondoku.h"

class QLabel;
class QWidget;

namespace client {
class TFrame10Select;
class TLabelButton;
class TLabelTate;
class TPanel;
}  // namespace client

namespace exercises {

// Proverbs and idioms: one design, two sets of numbers.
enum class OndokuItemKind { Kotowaza, Yojijyukugo };

class TOndokuItemPages {
public:
    static constexpr int MaxBlocks = 25;
    static constexpr int MaxColumns = 4;

    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    OndokuItemKind kind);
    // Keeps the store's lists (not copied) and lays out the block buttons.
    void SetContentStore(const client::CStringList* texts, const client::CStringList* meanings);

    int ItemsPerBlock() const { return Kind == OndokuItemKind::Kotowaza ? 20 : 50; }
    int BlockCount() const { return (ItemCount + ItemsPerBlock() - 1) / ItemsPerBlock(); }
    // The first item of the chosen block.
    int BlockStart() const;
    // A fresh start at item: the meaning hidden, readings by the display choice.
    void StartAt(int item);
    // Shows item Item: stores it, counts it, fills the columns.
    void ShowItem();
    void UpdateDisplay();

    // Handlers of the play page.
    void LabelButtonPageClick(client::TLabelButton* sender);
    void LabelButtonYakuClick();
    void LabelButtonYomiClick();

    // Told the item shown, before it is shown (the stored position).
    std::function<void(int item)> StorePosition;
    // Counting as a training menu does: "n題目/Count題中".
    bool MenuCounter = false;
    int MenuCount = 0;

    OndokuItemKind Kind = OndokuItemKind::Kotowaza;
    const client::CStringList* Texts = nullptr;
    const client::CStringList* Meanings = nullptr;
    int ItemCount = 0;
    int Item = 0;
    int RangeStart = 0;
    bool MeaningShown = false;
    bool RubyShown = false;
    QStringList TextParts;
    QStringList ReadingParts;
    CSeenItems Seen;

    client::CLabelButtonSelect BlockSelect;
    client::CLabelButtonSelect DisplaySelect;  // idioms only
    QLabel* LabelMessage = nullptr;
    client::TLabelButton* LabelButtonNo[MaxBlocks] = {};
    client::TLabelButton* LabelButtonDisp1 = nullptr;
    client::TLabelButton* LabelButtonDisp2 = nullptr;
    client::TLabelButton* LabelButtonContinue = nullptr;

    client::TPanel* PanelMondaiNo = nullptr;
    client::TPanel* PanelMondaiCount = nullptr;
    int ColumnCount = 4;
    client::TLabelTate* TextLabels[MaxColumns] = {};
    client::TLabelTate* ReadingLabels[MaxColumns] = {};
    client::TLabelTate* LabelTateYaku = nullptr;
    client::TLabelButton* LabelButtonExit = nullptr;
    client::TLabelButton* LabelButtonYaku = nullptr;
    client::TLabelButton* LabelButtonYomi = nullptr;
    client::TLabelButton* LabelButtonPageNext = nullptr;
    client::TLabelButton* LabelButtonPagePrev = nullptr;

private:
    QString Line(const client::CStringList* list, int i) const;
};

class TOndokuHyakuPages {
public:
    static constexpr int PoemCount = 100;
    static constexpr int LinesPerPoem = 14;

    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor);
    void SetContentStore(const client::CStringList* texts, const client::CStringList* meanings);

    // 1 both verses, 2 the upper verse only.
    int DisplayMode() const;
    int BlockStart() const;
    void StartAt(int poem, int displayMode);
    void ShowPoem();
    void UpdateDisplay();

    void LabelButtonPageClick(client::TLabelButton* sender);
    void LabelButtonUpperClick();
    void LabelButtonYomiClick();
    void LabelButtonGendaiClick();

    std::function<void(int poem)> StorePosition;

    const client::CStringList* Texts = nullptr;
    const client::CStringList* Meanings = nullptr;
    int Poem = 0;
    CSeenItems Seen;  // the poems shown on this screen: the run's count
    int Display = 1;
    int VisibleRows = 6;
    bool ReadingShown = false;
    bool MeaningShown = false;

    client::CLabelButtonSelect DisplaySelect;
    QLabel* LabelDispMessage = nullptr;
    QLabel* LabelNoMessage = nullptr;
    client::TLabelButton* LabelButtonLevel1 = nullptr;
    client::TLabelButton* LabelButtonLevel2 = nullptr;
    client::TFrame10Select* FrameNoSelect = nullptr;
    client::TLabelButton* LabelButtonContinue = nullptr;

    client::TPanel* PanelMondaiNo = nullptr;
    client::TLabelTate* PoemLabels[6] = {};
    client::TLabelTate* ReadingLabels[6] = {};
    client::TLabelTate* LabelTateGendai = nullptr;
    client::TLabelButton* LabelButtonGendai = nullptr;
    client::TLabelButton* LabelButtonYomi = nullptr;
    client::TLabelButton* LabelButtonUpper = nullptr;
    client::TLabelButton* LabelButtonPagePrev = nullptr;
    client::TLabelButton* LabelButtonPageNext = nullptr;
    client::TLabelButton* LabelButtonExit = nullptr;

private:
    QString Line(const client::CStringList* list, int i) const;
};

class TOndokuAiueoPages {
public:
    static constexpr int PageCells = CKanaChart::PageCells;

    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor);
    void ShowChartPage();
    // "次へ" and "前へ" on mouse-up.
    void TurnPage(int step);

    int PageIndex = 0;
    QLabel* LabelStartMessage = nullptr;
    client::TLabelTate* LabelComment = nullptr;
    QLabel* CellLabels[PageCells] = {};
    client::TLabelButton* LabelButtonNextPage = nullptr;
    client::TLabelButton* LabelButtonPrevPage = nullptr;
    client::TLabelButton* LabelButtonExit = nullptr;
};

}  // namespace exercises
