/*
 * Builds and asks the yes/no questions that come before a form's values are stored, kept or left
 * behind, and works out from the live widgets what those questions must name. What it needs to
 * remember sits on the widgets themselves, as dynamic properties and item data, so no separate
 * record per form exists. A form is filled first, with its editable lists marked, and then passed
 * to MarkFieldsAsShown; FieldsChanged and AskToLeave compare later states with that mark.
 */
#include "manager/shell/Storequestion.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>
#include <vector>

#include "manager/shell/_datamodulemsg.h"
#include "platform/MessageBox.h"
#include "platform/TextLimit.h"

namespace manager {

namespace {

// The item a stored value outside the choices was given, and the field's name on its combo.
constexpr int kStoredChoiceRole = Qt::UserRole + 7;
constexpr char kStoredChoiceName[] = "solvaneStoredChoiceName";

// The combos of holder now showing a stored value outside their choices, in reading order.
std::vector<QComboBox*> StoredChoicesShown(const QWidget* holder) {
    // Held as plain widgets because the reading-order helper works on those.
    std::vector<QWidget*> found;
    // The flag belongs to the item and not to the combo, so a combo drops out as soon as another
    // choice is selected. Ordinary items have no such data, which reads as false. Disabled combos
    // and combos with nothing selected are left out.
    for (QComboBox* c : holder->findChildren<QComboBox*>())
        if (c->isEnabled() && c->currentIndex() >= 0 &&
            c->itemData(c->currentIndex(), kStoredChoiceRole).toBool())
            found.push_back(c);
    std::vector<QComboBox*> out;
    // Only combos were collected above, so the static cast back holds.
    for (QWidget* w : platform::InReadingOrder(holder, found))
        out.push_back(static_cast<QComboBox*>(w));
    return out;
}

}  // namespace

// The item goes to the end: with three ordinary choices it gets index 3, and count() - 1 finds it.
// Its value is the item's ordinary data, so currentData() returns the stored number as for any
// other choice. Each call adds another item, so call it once per filling of the combo.
void SelectStoredChoice(QComboBox* combo, int value, const QString& text, const QString& name) {
    combo->addItem(text, value);
    combo->setItemData(combo->count() - 1, true, kStoredChoiceRole);
    combo->setProperty(kStoredChoiceName, name);
    combo->setCurrentIndex(combo->count() - 1);
}

bool StoreQuestionNames(const QWidget* holder) {
    return !platform::FieldsOverLimit(holder).empty() || !StoredChoicesShown(holder).empty();
}

namespace {

// The lines that name what a save or a keep takes as it is shown: fields over their limit and
// stored values outside today's choices. verb is what「はい」does with them.
std::string NamedValues(const QWidget* holder, const char* verb) {
    // Stays empty when neither group has entries, and the question is then just its base text.
    std::string text;
    QString lines;
    // The limit is dereferenced without a test, which relies on the helper returning only fields
    // that have one.
    for (QWidget* w : platform::FieldsOverLimit(holder))
        lines += QStringLiteral("\n・") +
                 platform::OverLimitLine(platform::FieldText(w), *platform::FieldLimit(w));
    if (!lines.isEmpty())
        text +=
            std::string("\n\n次の項目は上限を超えています。「はい」を選ぶと、表示のとおり全部を") +
            verb + "（切り詰めません）。" + lines.toStdString() +
            "\n\n上限までに直すときは「いいえ」を選んでください。";
    QString stored;
    // Shows the raw number behind the item, not its display text. Both placeholders are filled in
    // one arg() call, so a percent sign with a digit inside the field's name is not replaced.
    for (QComboBox* c : StoredChoicesShown(holder))
        stored += QStringLiteral("\n・「%1」の登録値 %2")
                      .arg(c->property(kStoredChoiceName).toString(),
                           QString::number(c->currentData().toInt()));
    if (!stored.isEmpty())
        text +=
            std::string(
                "\n\n次の項目の登録値は今の選択肢にありません。「はい」を選ぶと、登録値のまま") +
            verb + "。" + stored.toStdString() +
            "\n\n選択肢から選び直すときは「いいえ」を選んでください。";
    return text;
}

// Every result other than Yes becomes mrNo, so only an explicit consent lets the caller go on.
int AskYesNo(QWidget* holder, const std::string& text) {
    return platform::ShowMessageBox(holder, QString::fromStdString(text),
                                    QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Question,
                                    platform::MsgButtons::YesNo) == platform::MsgResult::Yes
               ? mrYes
               : mrNo;
}

}  // namespace

std::string StoreQuestion(const QWidget* holder, std::string_view id) {
    return Msg().MessageText(id) + NamedValues(holder, "登録します");
}

std::string KeepQuestion(const QWidget* holder) {
    // Nothing is stored here: the holder's values go on to a save that asks its own question.
    return "表示の値をこのまま残しますか？" + NamedValues(holder, "残します") +
           "\n\n（保存は、あとで「登録」を押したときに行います。）";
}

int AskToKeep(QWidget* holder) { return AskYesNo(holder, KeepQuestion(holder)); }

int AskToStore(QWidget* holder, std::string_view id) {
    return AskYesNo(holder, StoreQuestion(holder, id));
}

namespace {

constexpr char kShownFingerprint[] = "solvaneShownFingerprint";
constexpr char kEditedList[] = "solvaneEditedList";

// Everything a person can change in holder's fields, folded into one hash.
QByteArray ShownFingerprint(const QWidget* holder) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    // The separator byte after each value keeps field borders in the hash: "ab" then "c" gives a
    // different result from "a" then "bc".
    auto add = [&h](const QString& s) {
        h.addData(s.toUtf8());
        h.addData(QByteArrayView("\x1f", 1));
    };
    // The search covers all descendants in object-tree order, so adding or removing a field after
    // the mark also counts as a change. Widgets of other kinds and unmarked lists add nothing.
    for (const QWidget* w : holder->findChildren<QWidget*>()) {
        if (auto* e = qobject_cast<const QLineEdit*>(w))
            add(e->text());
        else if (auto* m = qobject_cast<const QPlainTextEdit*>(w))
            add(m->toPlainText());
        else if (auto* r = qobject_cast<const QTextEdit*>(w))
            add(r->toPlainText());
        else if (auto* c = qobject_cast<const QComboBox*>(w))
            add(QString::number(c->currentIndex()) + c->currentText());
        else if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable())
            add(b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        else if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
            add(s->text());
        else if (!w->property(kEditedList).toBool())
            continue;
        else if (auto* t = qobject_cast<const QTreeWidget*>(w)) {
            // Only top-level rows are read, so an edit in a child item would not be noticed.
            for (int i = 0; i < t->topLevelItemCount(); ++i)
                for (int col = 0; col < t->columnCount(); ++col) add(t->topLevelItem(i)->text(col));
            // The count closes the list. Two adjacent lists holding x, y and nothing give "x y 2
            // 0", but holding one row each they give "x 1 y 1".
            add(QString::number(t->topLevelItemCount()));
        } else if (auto* l = qobject_cast<const QListWidget*>(w)) {
            for (int i = 0; i < l->count(); ++i) add(l->item(i)->text());
            add(QString::number(l->count()));
        }
    }
    return h.result();
}

}  // namespace

const char* const LeaveQuestion =
    "入力した内容はまだ登録されていません。\n入力した内容を破棄して戻りますか？";

void MarkFieldsAsShown(QWidget* holder) {
    holder->setProperty(kShownFingerprint, ShownFingerprint(holder));
}

bool FieldsChanged(const QWidget* holder) {
    // A holder that was never marked has an empty property, which cannot equal a 32-byte hash, so
    // it counts as changed.
    return holder->property(kShownFingerprint).toByteArray() != ShownFingerprint(holder);
}

// Mark the list before MarkFieldsAsShown; marked afterwards, its rows enter only the later hash
// and look like an edit. The mark has an effect on tree and list widgets only.
void MarkEditedList(QWidget* list) { list->setProperty(kEditedList, true); }

bool AskToLeave(QWidget* holder, bool changedBesides) {
    // changedBesides lets the caller report edits that no field of the holder shows; the question
    // is then asked even if the fields match.
    if (!changedBesides && !FieldsChanged(holder)) return true;
    // いいえ is the answer that loses nothing.
    return platform::ShowMessageBox(holder, QString::fromUtf8(LeaveQuestion),
                                    QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Question,
                                    platform::MsgButtons::YesNo,
                                    platform::MsgDefault::Second) == platform::MsgResult::Yes;
}

void FocusFirstField(QWidget* holder) {
    std::vector<QWidget*> fields;
    for (QWidget* w : holder->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the field would show once the holder does, so this also works
        // before the holder is on screen.
        if (!w->isVisibleTo(holder) || !w->isEnabled()) continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // the editors inside combos and pickers are taken by their holder
            if (!e->isReadOnly() && !qobject_cast<QComboBox*>(e->parentWidget()) &&
                !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
                fields.push_back(e);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w); m && !m->isReadOnly())
            fields.push_back(m);
        else if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            fields.push_back(w);
    }
    const std::vector<QWidget*> ordered = platform::InReadingOrder(holder, fields);
    // With no writable field the focus stays where it is.
    if (!ordered.empty()) ordered.front()->setFocus(Qt::OtherFocusReason);
}

}  // namespace manager
