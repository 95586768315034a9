/*
 * Lets the user edit the birth date and sex held in the store's user record and saves them. The
 * constructor only builds the controls; AttachStore fills them from the record, so it has to run
 * before OK has anything to act on. OK checks the date if a field was edited, puts the values into
 * the record, saves it and leaves by HC_BACK. A rejected date or a failed save shows a message and
 * keeps the screen open, while Cancel leaves without touching the record.
 */
#include "standalone/_formusersetting.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Clock.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/TextLimit.h"
#include "standalone/Dbmain.h"

namespace holm {

namespace {

QFont Face(int px) { return platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px); }

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(Face(36));
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->setGeometry(x, y, w, h);
    return l;
}

// The three date fields share this look; maxLength is 4 for the year and 2 for month and day. The
// limit's Name is the caption of the whole date, so all three fields carry the same one.
QLineEdit* MakeEdit(QWidget* parent, const QString& name, int maxLength, int x, int y, int w,
                    int h) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // A stored value longer than what may be typed is shown whole and kept.
    platform::LimitTextField(e, {.Max = maxLength, .Name = QStringLiteral("生年月日")});
    e->setFont(Face(36));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setStyleSheet(QStringLiteral("background: white; color: black;"));
    e->setGeometry(x, y, w, h);
    return e;
}

client::TLabelButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                                 int x, int y, int w, int h, uint32_t color) {
    auto* b = new client::TLabelButton(parent, name);
    b->SetCaption(caption);
    b->SetColor(color);
    b->SetFontColor(0xFFFFFF);
    b->setFont(Face(40));
    b->setGeometry(x, y, w, h);
    return b;
}

// A field left empty is "not set" (0); anything else must be a whole number.
bool ParseField(const QString& text, int* value) {
    // Spaces around the number are ignored, and a field of spaces alone counts as empty.
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = 0;
        return true;
    }
    // On failure toInt gives 0, so the result alone can't tell bad text from "not set"; callers
    // must look at the return value.
    bool ok = false;
    *value = t.toInt(&ok);
    return ok;
}

}  // namespace

// Each control gets a Qt parent, which deletes it. Positions inside Panel2 and Panel1 are relative
// to that panel, not to the form.
TFormUserSetting::TFormUserSetting(QWidget* owner) : TFormBase(owner) {
    setObjectName(QStringLiteral("FormUserSetting"));
    SetBackground(12288);
    Label7 = MakeLabel(this, QStringLiteral("Label7"),
                       QStringLiteral("あなたの情報を入力してください。"), 40, 30, 844, 50);

    Panel2 = new client::TPanel(this, QStringLiteral("Panel2"));
    Panel2->SetColor(20480);
    Panel2->setGeometry(40, 110, 844, 130);
    Label2 =
        MakeLabel(Panel2, QStringLiteral("Label2"), QStringLiteral("生年月日"), 20, 40, 170, 50);
    Label3 = MakeLabel(Panel2, QStringLiteral("Label3"), QStringLiteral("西暦"), 200, 40, 80, 50);
    EditYear = MakeEdit(Panel2, QStringLiteral("EditYear"), 4, 280, 38, 130, 54);
    Label4 = MakeLabel(Panel2, QStringLiteral("Label4"), QStringLiteral("年"), 416, 40, 50, 50);
    EditMonth = MakeEdit(Panel2, QStringLiteral("EditMonth"), 2, 470, 38, 90, 54);
    Label5 = MakeLabel(Panel2, QStringLiteral("Label5"), QStringLiteral("月"), 566, 40, 50, 50);
    EditDay = MakeEdit(Panel2, QStringLiteral("EditDay"), 2, 620, 38, 90, 54);
    Label6 = MakeLabel(Panel2, QStringLiteral("Label6"), QStringLiteral("日"), 716, 40, 50, 50);

    Panel1 = new client::TPanel(this, QStringLiteral("Panel1"));
    Panel1->SetColor(20480);
    Panel1->setGeometry(40, 260, 844, 130);
    Label1 = MakeLabel(Panel1, QStringLiteral("Label1"), QStringLiteral("性別"), 20, 40, 170, 50);
    LabelButtonSex1 = MakeButton(Panel1, QStringLiteral("LabelButtonSex1"), QStringLiteral("男性"),
                                 280, 25, 200, 80, client::CLabelButtonSelect::UnselectedColor);
    // The tags 1 and 2 are the same numbers the user record stores for sex. The press handler
    // hands them to SexSelect and OK stores Selected unchanged, so a new tag would change what is
    // saved.
    LabelButtonSex1->Tag = 1;
    LabelButtonSex2 = MakeButton(Panel1, QStringLiteral("LabelButtonSex2"), QStringLiteral("女性"),
                                 510, 25, 200, 80, client::CLabelButtonSelect::UnselectedColor);
    LabelButtonSex2->Tag = 2;
    for (client::TLabelButton* b : {LabelButtonSex1, LabelButtonSex2}) {
        SexSelect.Add(b);
        b->OnMouseDown = [this](client::TLabelButton* s, Qt::MouseButton button, int x, int y) {
            LabelButtonSexMouseDown(s, button, x, y);
        };
    }

    LabelButtonOK = MakeButton(this, QStringLiteral("LabelButtonOK"), QStringLiteral("決定"), 462,
                               450, 200, 100, 47974);
    connect(LabelButtonOK, &client::TLabelButton::clicked, this, [this] { LabelButtonOKClick(); });
    LabelButtonCancel = MakeButton(this, QStringLiteral("LabelButtonCancel"),
                                   QStringLiteral("やめる"), 684, 480, 200, 70, 47974);
    connect(LabelButtonCancel, &client::TLabelButton::clicked, this,
            [this] { LabelButtonCancelClick(); });
}

// Without a store the fields stay as they are and OK does nothing. Each date part that is 0 is
// shown as an empty field, which ParseField turns back into 0.
void TFormUserSetting::AttachStore(CDBMain* store) {
    TFormBase::AttachStore(store);
    if (!store) return;
    const CDBUser& u = store->User;
    EditYear->setText(u.BirthYear() != 0 ? QString::number(u.BirthYear()) : QString());
    EditMonth->setText(u.BirthMonth() != 0 ? QString::number(u.BirthMonth()) : QString());
    EditDay->setText(u.BirthDay() != 0 ? QString::number(u.BirthDay()) : QString());
    // A stored value other than 1 or 2 selects neither button, and stays unless one is pressed.
    SexSelect.Select(u.Sex() <= 2 ? u.Sex() : 0);
    // Read back after Select, so it holds the button state and not the raw stored value; OK
    // compares against it to see whether the choice changed.
    LoadedSex = SexSelect.Selected;
}

void TFormUserSetting::LabelButtonSexMouseDown(client::TLabelButton* sender, Qt::MouseButton button,
                                               int, int) {
    // Other mouse buttons leave the choice alone.
    if (button == Qt::LeftButton) SexSelect.Select(sender->Tag);
}

// Each part may be left out by itself: 1980 with no month or day is accepted. The outputs are
// written while parsing, even when the date is then refused, so pass locals and use them only if
// the returned text is empty. The current year comes in as a parameter, which keeps the result
// dependent on the arguments alone.
QString TFormUserSetting::CheckBirthday(const QString& year, const QString& month,
                                        const QString& day, int thisYear, int* y, int* m, int* d) {
    const QString bad = QStringLiteral("生年月日を正しく入力してください。");
    if (!ParseField(year, y) || !ParseField(month, m) || !ParseField(day, d)) return bad;
    // A typed 0 passes like an empty field. The range for a given year is 1900 to thisYear, both
    // included.
    if (*y != 0 && (*y < 1900 || *y > thisYear)) return bad;
    if (*m != 0 && (*m < 1 || *m > 12)) return bad;
    if (*d != 0 && (*d < 1 || *d > 31)) return bad;
    // The calendar is asked only when all three parts are given: 2023/2/29 is refused and
    // 2024/2/29 accepted. A day without a month is held only to 1 to 31.
    if (*y != 0 && *m != 0 && *d != 0 && !QDate::isValid(*y, *m, *d)) return bad;
    // With no year, month and day are tried against 2000, so 2/30 and 4/31 are still refused.
    if (*y == 0 && *m != 0 && *d != 0 && !QDate::isValid(2000, *m, *d))
        return bad;  // leap year allows 2/29
    return QString();
}

void TFormUserSetting::LabelButtonOKClick() {
    if (!Store) return;
    CDBUser& u = Store->User;
    // Start from the stored values: if no field was edited, CheckBirthday is skipped and
    // SetBirthday writes these same numbers back.
    int y = u.BirthYear(), m = u.BirthMonth(), d = u.BirthDay();
    // A stored date nobody edited is kept as it is, whatever it holds.
    const bool edited = platform::EditedByUser(EditYear) || platform::EditedByUser(EditMonth) ||
                        platform::EditedByUser(EditDay);
    // Editing one field puts all three through the check, so a stored part that is out of range
    // must then be corrected too.
    const QString problem =
        edited ? CheckBirthday(EditYear->text(), EditMonth->text(), EditDay->text(),
                               platform::LocalNow().date().year(), &y, &m, &d)
               : QString();
    if (!problem.isEmpty()) {
        platform::ShowMessageBox(this, problem, QStringLiteral("エラー"),
                                 platform::MsgIcon::Warning);
        return;
    }
    // The casts can't cut an edited date, since the check has limited it to thisYear, 12 and 31.
    u.SetBirthday(static_cast<int16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d));
    // A stored sex of 5 selects no button, so Selected and LoadedSex are both 0 and the 5 survives
    // the save. Pressing the second button makes Selected 2, which replaces it.
    if (SexSelect.Selected != LoadedSex) u.SetSex(static_cast<uint8_t>(SexSelect.Selected));
    // Zero means saved. A negative result is described as kNoUserYet, other codes as they are; the
    // path is the one that failed, or the user file when none was recorded.
    if (const int r = u.SaveUser(); r != 0) {
        // What was typed stays on the screen, so it can be tried again.
        const FileProblem p =
            DescribeFileProblem(u.FailedPath.empty() ? u.UserFilePath : u.FailedPath,
                                r < 0 ? kNoUserYet : r, FileUse::Write);
        platform::ShowMessageBox(this,
                                 QStringLiteral("設定を保存できませんでした。\n\n%1")
                                     .arg(QString::fromStdString(p.Text())),
                                 QStringLiteral("エラー"), platform::MsgIcon::Error);
        return;
    }
    // Reached only after a successful save.
    PostCommand(HC_BACK);
}

void TFormUserSetting::LabelButtonCancelClick() { PostCommand(HC_BACK); }

}  // namespace holm
