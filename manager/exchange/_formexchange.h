#pragma once
// The data-transfer screen: writes one patient into an exchange file and
// reads such a file, shows its person and stores it here.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manager/exchange/Dbexchange.h"
#include "manager/exchange/Userdataexchange.h"
#include "manager/shell/_formbase.h"
#include "manager/tablet/Offthread.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTreeWidget;

namespace manager {

// Every import's completion ends with it: the file carries runs, tests and menus, never the
// guided-training sessions a trainer recorded, a test's trainer or the reading positions.
inline constexpr char kSessionsStayNote[] =
    "指導訓練の記録（認知症リハビリ履歴の指導者・コメント・時間）、筆記試験を行ったスタッフ、"
    "読書位置・しおりはファイルに含まれないため、送り元のシステムに残っています。";
// A written test's institution 0: the result entry's, or another home's that no file can name.
inline constexpr char kUnknownInstitution[] = "不明な施設";

class TFormExchange : public TFormBase {
    Q_OBJECT
public:
    explicit TFormExchange(QWidget* owner = nullptr);
    ~TFormExchange() override;

    QTabWidget* PageControl;
    QWidget* TabSheetExport;
    QWidget* TabSheetImport;

    // Page "エクスポート"
    QLabel* Label1;
    QComboBox* ComboListInstitution;
    QTabBar* TabUserSelect;
    QTreeWidget* ListUser;
    QPushButton* BitBtnExport;
    QProgressBar* ProgressBar1;  // shown while a long export runs
    QPushButton* ButtonCancel1;

    // Page "インポート"
    QGroupBox* GroupBox2;
    QLineEdit* EditKana1;
    QLineEdit* EditKana2;
    QLineEdit* EditName1;
    QLineEdit* EditName2;
    QComboBox* ComboInstitution;
    QLineEdit* EditSex;
    QLineEdit* EditYear;
    QLineEdit* EditMonth;
    QLineEdit* EditDay;
    QLineEdit* EditSchool;
    QLineEdit* EditHand;
    QLabel* ImagePhoto;
    QGroupBox* GroupBox1;
    QLineEdit* EditLoginID;
    QLineEdit* EditPasswd;
    QLineEdit* EditPasswdConfirm;
    QPushButton* BitBtnOpen;
    QPushButton* BitBtnImport;
    QProgressBar* ProgressBar2;  // shown while a long reading or import runs
    QPushButton* ButtonCancel2;
    QTreeWidget* ListDated;  // records dated after today, a choice each; shown when there are some

    // How long the work runs before a progress bar shows.
    int progressAfterMs = 300;

    void ListPatients();
    void UpdateExportButton();
    void BitBtnExportClick();
    void BitBtnOpenClick();
    void BitBtnImportClick();
    bool ValidateImport();

    // The file side, for tests: the read side's header after a reading.
    const CUserDataExchange& Exchange() const { return UserDataExchange; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildExportPage();
    void BuildImportPage();
    void ClearImportPage();
    // "処理が完了しました。" with what the carer must know about it.
    void ShowDone(const std::string& notes);
    bool ReadFile(const QString& path);
    // Reads and checks the rest of the file once; false (with the box shown
    // and the file closed) when it cannot be stored.
    bool CheckFileRest();
    // What the carer is told when the login ID was taken while storing.
    std::string LoginTakenText(const CImportPerson& person);

    // Runs work on a worker with its own connection, the window turning;
    // what it threw, or nullptr.
    std::exception_ptr OffThread(COffThread& worker, const std::function<void(CDBExchange&)>& work);

    CUserDataExchange UserDataExchange;
    CDBExchange data_;
    CImportPerson person_;  // as read: names, birthday, codes, stored password value, photo
    std::optional<CImportRest> rest_;    // the rest of the file, once read and checked
    std::vector<CDatedRow> futureRows_;  // its records dated after today, named
    int textFontSize_ = 0;
    std::string photoText_;
    std::unique_ptr<COffThread> exportWork_, importWork_;
};

}  // namespace manager
