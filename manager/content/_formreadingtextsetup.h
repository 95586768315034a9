#pragma once
// The screen on which an administrator registers the texts of the two
// reading exercises: tab "音読文章" (TrainingID 14) and "読書文章" (26). A
// body comes only from a text file and is kept as its CP932 bytes.
#include <string>
#include <vector>

#include "manager/content/Dbreadingtext.h"
#include "manager/shell/_formbase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTreeWidget;

namespace manager {

enum ReadingTextMode { rtmList = 1, rtmNew = 2, rtmEdit = 3, rtmDelete = 4 };

class TFormReadingTextSetup : public TFormBase {
    Q_OBJECT
public:
    explicit TFormReadingTextSetup(QWidget* owner = nullptr);

    QWidget* PanelList;
    QTabBar* TabCng;
    QTreeWidget* ListReadingText;
    QPushButton* BitBtnUp;
    QPushButton* BitBtnDown;
    QPushButton* BitBtnIns;
    QPushButton* BitBtnUpd;
    QPushButton* BitBtnDel;
    QWidget* PanelDetail;
    QLabel* LabelDetailTitle;
    QLineEdit* EditTitleKana;
    QLineEdit* EditAuthorKana;
    QLineEdit* EditTitle;
    QLineEdit* EditAuthor;
    QCheckBox* CheckUsed;
    QLabel* LabelName;
    QPushButton* ButtonReadingTextAdd;
    QPlainTextEdit* MemoReadingText;
    QPushButton* BitBtnExec;
    QPushButton* BitBtnBack;

    int Mode = rtmList;
    std::string CurrentReadingTextID;

    void ShowReadingTexts(int mode);
    void UpdateListButtons();
    bool ValidateText();
    void SwapNo(int id1, int no1, int id2, int no2);

    void ListReadingTextDblClick();
    void MoveSelected(int step);
    void ButtonReadingTextAddClick();
    void BitBtnExecClick();

    // The body as it will be stored (CP932 bytes, CR LF line breaks).
    const std::string& Body() const { return body_; }

private:
    int TrainingID() const;
    bool SecondTab() const;
    int SelectedRow() const;
    void SetBody(const std::string& body);
    void SetDetailEnabled(bool on);
    CReadingTextFields Fields() const;
    bool LoadText();
    void SaveNew();
    void SaveEdit();
    void DeleteText();

    std::string body_;
    bool bodyRead_ = false;  // a file replaced the stored body
    bool loadedUsed_ = true;
    std::vector<CReadingTextRow> rows_;  // the list's rows, by position
};

}  // namespace manager
