#pragma once
// The profile screen: the local user's birth date and sex, kept in the user file.
#include "client/components/Labelbuttonselect.h"
#include "standalone/_formbase.h"

class QLabel;
class QLineEdit;

namespace client {
class TLabelButton;
class TPanel;
}  // namespace client

namespace holm {

class TFormUserSetting : public TFormBase {
    Q_OBJECT
public:
    explicit TFormUserSetting(QWidget* owner);

    void AttachStore(CDBMain* store) override;
    void LabelButtonSexMouseDown(client::TLabelButton* sender, Qt::MouseButton button, int x,
                                 int y);
    void LabelButtonOKClick();
    void LabelButtonCancelClick();

    // Checks the typed date; the message for the user, empty when it is acceptable.
    static QString CheckBirthday(const QString& year, const QString& month, const QString& day,
                                 int thisYear, int* y, int* m, int* d);

    QLabel* Label7;
    client::TPanel* Panel2;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* EditYear;
    QLabel* Label4;
    QLineEdit* EditMonth;
    QLabel* Label5;
    QLineEdit* EditDay;
    QLabel* Label6;
    client::TPanel* Panel1;
    QLabel* Label1;
    client::TLabelButton* LabelButtonSex1;
    client::TLabelButton* LabelButtonSex2;
    client::TLabelButton* LabelButtonOK;
    client::TLabelButton* LabelButtonCancel;
    client::CLabelButtonSelect SexSelect;
    int LoadedSex = 0;  // the button the stored sex selected (0 none)
};

}  // namespace holm
