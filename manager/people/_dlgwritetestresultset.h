#pragma once
// The dialog in which one written-test result is entered or changed.
#include <QDialog>
#include <optional>
#include <string>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace manager {

class TDlgPaperTestResultSet : public QDialog {
    Q_OBJECT
public:
    TDlgPaperTestResultSet(QWidget* owner, int mode);  // 1 new, 2 change

    QGroupBox* GroupBox1;
    QComboBox* ComboWriteTest;
    QDateEdit* DateTimePicker;
    QLineEdit* EditResultMark;
    QLabel* LabelResult1;
    QLabel* LabelResult2;
    QLabel* LabelResult3;
    QLabel* LabelResult4;
    QLineEdit* EditResult1;
    QLineEdit* EditResult2;
    QLineEdit* EditResult3;
    QLineEdit* EditResult4;
    QPlainTextEdit* MemoComment;
    QPushButton* BitBtnSet;
    QPushButton* BitBtnCancel;
    QWidget* PanelMMSEHide;
    // Shown while the chosen test's full mark could not be read.
    QLabel* LabelMarkUnread;
    // Shown while the date is a stored one the picker's range does not hold, or no date.
    QLabel* LabelDateNote;
    // The person a result of no known person names, beside the frame's title.
    QLabel* LabelOtherPerson;

    int Mode;
    int Accepted = 0;
    // A person chose a test in the combo (mode 2: a stored result's test is kept otherwise).
    bool TestChosen = false;
    int PerfectMark = 0;
    bool PerfectMarkRead = false;   // PerfectMark is the chosen test's, not a stand-in
    bool PerfectMarkUnset = false;  // the test's full mark is NULL: the field's range holds
    static constexpr int kUnsetMarkRange = 999;  // all the score field's three digits hold

    // Shows a stored date ('YYYYMMDD', NULL when not known) as it is stored: one outside the
    // range a date is chosen from is shown as stored, with a note; so is one that is no date.
    void ShowStoredDate(const std::optional<std::string>& stored);
    // Names, beside the frame's title, the person a result of no known person names (as the
    // karte lists it), so nobody takes it for the patient's own.
    void ShowOtherPerson(const QString& person);
    void ComboWriteTestChange();
    // Reads the chosen test's full mark; false (said on the dialog) when it could not be read.
    bool ReadPerfectMark();
    bool CheckResultInput();
    // Whether a mark field is judged: always for a new result; for a stored one once a person
    // edited it or chose another test (a stored mark above today's full mark is kept).
    bool Judged(const QLineEdit* mark) const;
    void BitBtnSetClick();

protected:
    void showEvent(QShowEvent* e) override;  // FormShow
};

}  // namespace manager
