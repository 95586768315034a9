#pragma once
// The user screen in its three modes: users (patients), staff and the
// karte, with the person list, one record and, in the karte, the user's
// training menu and histories.
#include <QDate>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "manager/people/Listparts.h"
#include "manager/shell/Dbaccess.h"
#include "manager/shell/_formbase.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTreeWidget;

namespace manager {

class IMainForm;
class IProgressPrintConf;

enum UserSetupMode { usmUsers = 1, usmStaff = 2, usmKarte = 3 };
enum WriteTestPageChoice { wtpFirst = 1, wtpKeep = 2 };

class TFormUserSetup : public TFormBase {
    Q_OBJECT
public:
    TFormUserSetup(QWidget* owner, IMainForm* mainForm);
    ~TFormUserSetup() override;  // FormDestroy

    // List
    QWidget* PanelSelect;
    QComboBox* ComboListInstitution;
    QTabBar* TabUserSelect;
    QTreeWidget* ListUser;
    QPushButton* BitBtnUserAdd;
    QPushButton* BitBtnUserSelect;

    // Record
    QWidget* PanelDetail;
    QTabWidget* Page;
    QWidget* TabSheetInfo;
    QWidget* TabSheetTraining;
    QWidget* PanelTraining;
    QWidget* TabSheetTrainingHist;
    QWidget* TabSheetWriteTestHist;
    QWidget* TabSheetRehaHist;
    QPushButton* BitBtnBack;

    QGroupBox* GroupBoxLogin;
    QLineEdit* EditLoginID;
    QLineEdit* EditPasswd;
    QLineEdit* EditPasswdConfirm;
    QLabel* LabelFinger;
    QPushButton* ButtonFingerPrint;
    QLabel* LabelFingerInsMsg1;
    QLabel* LabelFingerInsMsg2;
    QGroupBox* GroupBoxAuth;
    QCheckBox* CheckAdmin;
    QCheckBox* CheckTrainer;

    QGroupBox* GroupBoxBasic;
    QLineEdit* EditName1;
    QLineEdit* EditName2;
    QLineEdit* EditKana1;
    QLineEdit* EditKana2;
    QLabel* LabelSex;
    QComboBox* ComboSex;
    QLineEdit* EditSex;
    QLabel* LabelBirthday;
    QLineEdit* EditYear;
    QLineEdit* EditMonth;
    QLineEdit* EditDay;
    QWidget* BirthdayUnits;
    QLabel* LabelInstitution;
    QComboBox* ComboInstitution;
    QLineEdit* EditInstitution;
    QListWidget* ListInstitution;
    QPushButton* ButtonInstitution;
    QLabel* LabelSchool;
    QComboBox* ComboSchool;
    QLineEdit* EditSchool;
    QLabel* LabelHand;
    QComboBox* ComboHand;
    QLineEdit* EditHand;
    QLabel* ImagePhoto;
    QPushButton* ButtonPhotoAdd;
    QPushButton* ButtonPhotoRmv;

    QPushButton* BitBtnUserIns;
    QPushButton* BitBtnUserUpd;
    QPushButton* BitBtnUserDel;
    QPushButton* BitBtnKartePrint;
    QPushButton* BitBtnProgressPrint;

    // Training history tab
    QComboBox* ComboTraining;
    QCheckBox* CheckBoxTHDate;
    QDateEdit* DateTimePickerTHStart;
    QDateEdit* DateTimePickerTHEnd;
    QTreeWidget* ListTrainingHist;
    QPushButton* BitBtnTHPrev;
    QLabel* PanelTHPage;
    QPushButton* BitBtnTHNext;
    QPushButton* BitBtnGraphTrainingHist;
    QPushButton* BitBtnTrainingHistSaveCsv;

    // Written-test history tab
    QComboBox* ComboWriteTest;
    QTreeWidget* ListWriteTestHist;
    QPushButton* ButtonWriteTestHistAdd;
    QPushButton* ButtonWriteTestHistMod;
    QPushButton* ButtonWriteTestHistRmv;
    QPushButton* BitBtnGraphWriteTestHist;
    QPushButton* BitBtnWHPrev;
    QLabel* PanelWHPage;
    QPushButton* BitBtnWHNext;
    QPushButton* BitBtnWriteTestSaveCsv;

    // Rehabilitation history tab
    QCheckBox* CheckBoxRHDate;
    QDateEdit* DateTimePickerRHStart;
    QDateEdit* DateTimePickerRHEnd;
    QTreeWidget* ListRehabiliHist;
    QPushButton* BitBtnRHPrev;
    QLabel* PanelRHPage;
    QPushButton* BitBtnRHNext;
    QPushButton* BitBtnRehaDetail;
    QPushButton* BitBtnRehaHistPrint;

    CQuery QueryUser;
    CQuery QueryTrainingHist;
    CQuery QueryWriteTestHist;
    CQuery QueryRehabiliHist;
    CQuery Query1;

    // Screen operations
    void SetMode(int mode);
    void ChangeState(int state);
    bool ValidateUser();
    static int CheckBirthday(const std::string& year, const std::string& month,
                             const std::string& day);
    void UpdateSelectButton();

    int Mode() const { return mode_; }
    int State() const { return state_; }
    const std::string& SelectedUserID() const { return selectedUserId_; }
    const std::string& PhotoText() const { return photo_; }
    QWidget* TrainingDetail() const { return trainingDetail_; }

    // Handlers
    void BitBtnUserInsClick();
    void BitBtnUserUpdClick();
    void BitBtnUserDelClick();
    void ListUserDblClick();
    void BitBtnBackClick();
    void BitBtnKartePrintClick();
    void BitBtnProgressPrintClick();
    void CheckTrainerClick();
    void ButtonInstitutionClick();
    void ButtonFingerPrintClick();
    void ButtonPhotoAddClick();
    void ButtonPhotoRmvClick();
    void PageChange();

    // Training history
    void ComboTrainingChange();
    void LoadTrainingHistPage(int page);
    void BitBtnTrainingHistSaveCsvClick();
    void ButtonGraphTrainingHistClick();
    int TrainingPage() const { return thPager_->Page(); }
    int TrainingPageCount() const { return thPager_->PageCount(); }

    // Written-test history
    void CountWriteTestHist(int choice);
    void LoadWriteTestHistPage(int page);
    void UpdateWriteTestButtons();
    void ButtonWriteTestHistAddClick();
    void ButtonWriteTestHistModClick();
    void ButtonWriteTestHistRmvClick();
    void BitBtnWriteTestSaveCsvClick();
    void ButtonGraphWriteTestHistClick();
    int WriteTestPage() const { return whPager_->Page(); }
    int WriteTestPageCount() const { return whPager_->PageCount(); }

    // Rehabilitation history
    void CountRehaHist();
    void LoadRehaHistPage(int page);
    void UpdateRehaButtons();
    void BitBtnRehaDetailClick();
    void BitBtnRehaHistPrintClick();
    int RehaPage() const { return rhPager_->Page(); }
    int RehaPageCount() const { return rhPager_->PageCount(); }

    // Normal widths of the eleven training-history columns.
    static const int kTrainingColumnWidths[11];

protected:
    void closeEvent(QCloseEvent* e) override;  // FormClose

private:
    void BuildList();
    void BuildInfoTab();
    void BuildTrainingHistTab();
    void BuildWriteTestHistTab();
    void BuildRehaHistTab();
    void ApplyMode();
    void PrepareHistoryTabs();
    void FillInstitutionChoices();
    void LoadList();
    void OpenNewRecord();
    void OpenRecord();
    void HighlightTab(int index);
    std::string BirthdayText() const;
    void InsertTrainerLinks(const std::string& userId);
    void LayoutTrainingColumns(bool all, int trainingId);
    bool TrainingFlags(int trainingId, std::map<std::string, bool>& flags, std::string& name);
    std::vector<std::string> TrainingCells(const CQuery& q, bool forCsv);
    std::string CsvFileName(const QString& caption);
    // A written-test result as stored, to save again what nobody changed.
    struct StoredWriteTest {
        std::optional<std::string> Date, TestID, Mark, Trainer, Comment;
        QDate ShownDate;  // the date the dialog showed for it
    };
    // The comment to store; stored is null for a new result.
    std::optional<std::string> WriteTestCommentWithRecord(class TDlgPaperTestResultSet& dlg,
                                                          const StoredWriteTest* stored);

    int mode_ = usmUsers;
    int state_ = 1;
    std::string selectedUserId_;
    std::string selectedFullName_;
    std::string photo_;
    bool photoChanged_ = false;  // a picture was chosen or removed since the record was loaded
    std::optional<bool> loadedAdmin_, loadedTrainer_;  // the stored flags, NULL as none
    // The stored birth date whole (the three edits show its first eight characters).
    std::optional<std::string> storedBirthday_;
    bool BirthdayAsStored() const;           // none of the three edits was edited
    std::set<const QLineEdit*> loadedNull_;  // texts whose stored value is NULL
    // What a text of a stored record stores: NULL as loaded while nobody edits it.
    std::optional<std::string> Kept(const QLineEdit* e) const;
    // A stored record's field nobody edited is never asked for.
    bool AskedFor(const QLineEdit* e) const;
    QWidget* trainingDetail_ = nullptr;
    bool allInstitutionsEntry_ = false;
    IMainForm* mainForm_;
    std::unique_ptr<IProgressPrintConf> progressConf_;

    ui::CPager* thPager_ = nullptr;
    bool allTrainings_ = true;
    ui::CPager* whPager_ = nullptr;
    bool allTests_ = true;
    ui::CPager* rhPager_ = nullptr;
    // condition names of a training by attribute (1..5): No -> Name, in SortNO order
    std::map<int, std::map<int, std::vector<std::pair<int, std::string>>>> paraCache_;
    const std::vector<std::pair<int, std::string>>& Paras(int trainingId, int attribute);
};

}  // namespace manager
