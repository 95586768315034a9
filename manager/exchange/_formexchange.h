#pragma once
// The data-transfer screen: writes one patient into an exchange file and
// reads such a file, shows its person and stores it here.
#include <optional>
#include <string>

#include "manager/exchange/Dbexchange.h"
#include "manager/exchange/Userdataexchange.h"
#include "manager/shell/_formbase.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTreeWidget;

namespace manager {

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

    CUserDataExchange UserDataExchange;
    CDBExchange data_;
    CImportPerson person_;  // as read: names, birthday, codes, stored password value, photo
    std::optional<CImportRest> rest_;  // the rest of the file, once read and checked
    int textFontSize_ = 0;
    std::string photoText_;
};

}  // namespace manager
