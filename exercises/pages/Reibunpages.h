#pragma once
// One definition of the pages of the two text-reading exercises (reading
// aloud and reading books): the list of texts in pages of ten, the three text
// sizes, the text laid out vertically page by page, the page jump and the
// bookmark question. What the configurations differ in (bookmarks, stored
// sizes, saving) comes in through hooks.
#include <QString>
#include <cstdint>
#include <functional>

#include "client/components/Labelbuttonselect.h"

class QLabel;
class QWidget;

namespace client {
class CDBOndokuReibun;
class TFramePageSelect;
class TLabelButton;
class TOndokuLabel;
class TPanel;
}  // namespace client

namespace exercises {

class TReibunPages {
public:
    static constexpr int RowsPerPage = 10;
    static constexpr int MaxListPages = 10;
    static constexpr int SizePixels[4] = {0, 56, 38, 28};

    // mode 0 reads aloud (no bookmark row), 1 reads books.
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor, int mode);
    // Places the rows for the mode (reading aloud has no bookmark row).
    void ArrangeForMode(int mode);
    // Keeps the copy (not owned), shows one list-page button per ten texts and the first page.
    void SetStore(client::CDBOndokuReibun* store);
    void ShowTextList(int page);
    void ShowBookmarkRow();
    // Opens CurrentText on the play page; false (after telling the user) when
    // the copy cannot give it, so the list stays.
    bool OpenText();
    // Whether one of the listed texts can be opened (an empty one opens empty).
    bool AnyTextOpens();
    // The page state: the buttons that can turn and "n / m 頁".
    void ShowPageState();
    // Size index 1-3; anything else is the middle size.
    void SelectSize(int size);

    // Handlers.
    void LabelButtonPageNoClick(client::TLabelButton* sender);
    void LabelButtonSizeClick(client::TLabelButton* sender);
    void LabelButtonPageUpDownClick(client::TLabelButton* sender);
    void LabelButtonPageSetClick();
    void FramePageSelect1LabelButtonTopPageClick();
    void FramePageSelect1LabelButtonLastPageClick();
    void FramePageSelect1LabelButtonOKClick();
    void FramePageSelect1LabelButtonCancelClick();
    void LabelButtonSaveClick();
    void LabelButtonCheckClick(client::TLabelButton* sender);

    // Hooks of the configuration.
    std::function<bool(int& text)> LoadBookmarkText;
    std::function<bool(int text, int& position)> LoadBookmarkPosition;
    std::function<void(int text, int position)> StoreBookmark;
    std::function<void(int size)> StoreSize;
    // Told the title or bookmark row chosen (the form opens the text).
    std::function<void()> OnTextChosen;
    // The parent of the message shown for a text that cannot be opened.
    QWidget* MessageParent = nullptr;
    // The words of that message, given what Select returned (the
    // configuration's own, naming the file and why; a general one without).
    std::function<QString(int selected)> TextNotOpenedText;

    client::CDBOndokuReibun* Store = nullptr;
    int Mode = 0;
    int TextCount = 0;
    int ListPageCount = 1;
    int ListPage = 0;
    int FirstEntry = 0;
    int CurrentText = 0;
    int BookmarkText = -1;
    int SizeIndex = 2;
    bool Continuing = false;
    bool HasText = false;  // the open text has a character

    client::CLabelButtonSelect ListPageSelect;
    client::CLabelButtonSelect SizeSelect;
    client::TPanel* PanelPageChange = nullptr;
    client::TLabelButton* LabelButtonPage[MaxListPages] = {};
    client::TPanel* PanelSize = nullptr;
    client::TLabelButton* LabelButtonSize[3] = {};
    QLabel* SizeLabels[3] = {};  // LabelFont1 .. LabelFont3
    client::TPanel* PanelList = nullptr;
    QLabel* LabelMessage = nullptr;
    client::TLabelButton* TitleButtons[RowsPerPage] = {};
    client::TPanel* NumberPanels[RowsPerPage] = {};
    client::TLabelButton* LabelButton11 = nullptr;
    client::TPanel* PanelNo11 = nullptr;

    client::TOndokuLabel* OndokuBun = nullptr;
    client::TPanel* PanelFunction = nullptr;
    client::TLabelButton* LabelButtonPageSet = nullptr;
    client::TLabelButton* LabelButtonSave = nullptr;
    client::TLabelButton* LabelButtonExit = nullptr;
    client::TLabelButton* LabelButtonPagePrev = nullptr;
    client::TLabelButton* LabelButtonPageNext = nullptr;
    client::TPanel* LabelPageNo = nullptr;
    client::TFramePageSelect* FramePageSelect1 = nullptr;
    client::TPanel* PanelRecCheck = nullptr;
    client::TLabelButton* LabelButtonYes = nullptr;
    client::TLabelButton* LabelButtonNo = nullptr;

private:
    QString EntryCaption(int k) const;
    void TitleClicked(int tag);
};

}  // namespace exercises
