#pragma once
// The question every screen and dialog asks before it stores ("新規登録処理を行います。…",
// "登録処理を行います。…", by message id). A field still over its limit is shown whole and, on
// はい, stored whole as shown: nothing is cut behind the carer's back. So the question names
// each such field, what it holds against its limit, before anything is stored; いいえ leaves it
// on the screen to shorten. A stored value that is not among a list's choices is named too: it
// is stored as it was, which the carer may not expect of a value the list does not offer.
#include <string>
#include <string_view>

class QComboBox;
class QString;
class QWidget;

namespace manager {

// Shows a stored value that is not among combo's choices as an item of its own (text), selected,
// so it is kept while nobody chooses another; the question names it by name while it is chosen.
void SelectStoredChoice(QComboBox* combo, int value, const QString& text, const QString& name);

// Whether the question would name something of holder: a field over its limit, or a stored
// value outside its choices. A dialog that stores nothing itself asks only then.
bool StoreQuestionNames(const QWidget* holder);

// The question's text for the fields of holder.
std::string StoreQuestion(const QWidget* holder, std::string_view id);

// Asks it over holder's window; mrYes or mrNo.
int AskToStore(QWidget* holder, std::string_view id);

// For a dialog that stores nothing itself: names the same values and asks whether to keep them
// as shown; mrYes or mrNo.
std::string KeepQuestion(const QWidget* holder);
int AskToKeep(QWidget* holder);

// What holder's fields show now is what was loaded or last stored. Only a fingerprint of it is
// kept (a password typed there is not held twice).
void MarkFieldsAsShown(QWidget* holder);
// Whether a field of holder shows something other than when it was marked (a list counts when
// it is marked as one the carer edits, see MarkEditedList).
bool FieldsChanged(const QWidget* holder);
// A list whose rows are the carer's unsaved edits (a menu's items, a trainer's institutions).
void MarkEditedList(QWidget* list);
// Before leaving edited fields for the list: true when nothing differs from what was loaded or
// stored, or when the carer chose to leave the edits; false keeps the fields as they are.
bool AskToLeave(QWidget* holder, bool changedBesides = false);
// The question 戻る asks over edited fields.
extern const char* const LeaveQuestion;
// Puts the cursor in holder's first field a person can write in (top to bottom, then left to
// right), so what is typed next lands in the new form.
void FocusFirstField(QWidget* holder);

}  // namespace manager
