#pragma once
// The one rule of a text field with a limit, for every edit and memo of the
// programs: what the program puts into the field is shown whole, even past
// the limit, and is read back unchanged; what the user puts in is kept only
// as far as the limit leaves room. A keystroke that would pass the limit is
// refused (text and caret stay as they were), a paste or a longer input is cut
// at the caret, and the text after the caret always stays. A text the program
// put in past the limit may be corrected: what does not lengthen it passes, and
// the field says by how much it is over until it is within the limit.
#include <QString>
#include <functional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace platform {

enum class LimitUnit {
    Characters,  // each character counts one
    Cp932Bytes,  // each character counts the bytes of its CP932 form
};

struct TextLimit {
    LimitUnit Unit = LimitUnit::Characters;
    int Max = 0;
    // What a line break counts: 2 where the text is stored with CR LF and
    // measured in bytes, 1 otherwise.
    int LineBreak = 1;
    // Characters CP932 cannot hold are left out of what is put in (the
    // caller names the field); otherwise they count two bytes and the save
    // refuses them by name.
    bool RefuseOutsideCp932 = false;
    // At most this many lines (0: no limit on lines); a change that would make one more is
    // refused like a key past the limit.
    int MaxLines = 0;
    // The characters the field takes, as a character class ("0-9", "A-Za-z0-9"); empty: all.
    // Others are left out of what is put in, however it arrives (keys, paste, input method).
    QString Allowed{};
    // What the messages call the field ("郵便番号"), so a refusal can name it.
    QString Name{};
};

// The characters of a login ID or a password, as a character class: what the login panels'
// keyboards type (a-z, A-Z, 0-9).
extern const QString kLoginCharacters;
// The limit of a field that holds a login ID or a password: those characters alone, however
// text arrives, at most max of them typed.
TextLimit LoginTextLimit(const QString& name, int max = 20);
// Whether a text holds only those characters.
bool IsLoginText(const QString& text);

// The size of a text in the limit's unit. A character CP932 cannot hold
// counts two bytes (the save refuses it by name).
int MeasureText(const QString& text, const TextLimit& limit);

// What a field keeps of one change: Text is the field's text afterwards and
// Caret the caret's place in it. The change is told by the text before and
// after it and the caret after it (typing and pasting leave the caret behind
// what they put in). Changed is false when the change is kept as it came.
struct KeptText {
    QString Text;
    int Caret = 0;
    bool Changed = false;
    // The edit that turns the text after the change into Text: replace
    // Length characters from From with Replacement.
    int From = 0;
    int Length = 0;
    QString Replacement{};
    bool RefusedCharacter = false;  // a character CP932 cannot hold was left out
};
KeptText KeepWithinLimit(const QString& before, const QString& after, int caret,
                         const TextLimit& limit);

// The field's note when a text is over its limit ("上限を12文字超えています。…"); empty
// when it is within.
QString OverLimitNote(const QString& text, const TextLimit& limit);

// How a question before a save names a text over its limit: "「施設名」：半角102文字分（上限は
// 半角100文字分）"; empty when it is within.
QString OverLimitLine(const QString& text, const TextLimit& limit);

// Makes the edit of a KeptText in the memo, the caret after it.
void ApplyKeptText(QPlainTextEdit* memo, const KeptText& kept);

// Binds the rule to a field: from now on each change the user makes goes
// through KeepWithinLimit; the program's own setText / setPlainText / clear
// are shown whole.
void LimitTextField(QLineEdit* edit, const TextLimit& limit);
// changed is called after each change the user made, with what the rule kept of it.
void LimitTextField(QPlainTextEdit* memo, const TextLimit& limit,
                    std::function<void(const KeptText&)> changed = {});

// The limit bound to a field, null for a field without one.
const TextLimit* FieldLimit(const QWidget* field);

// The fields under holder that have a limit and hold a text over it, as they stand on the
// screen (top to bottom, then left to right); hidden ones too, since a save stores them as well.
std::vector<QWidget*> FieldsOverLimit(const QWidget* holder);
// The widgets in holder's reading order: top to bottom, then left to right.
std::vector<QWidget*> InReadingOrder(const QWidget* holder, const std::vector<QWidget*>& widgets);
// The text a limited field holds.
QString FieldText(const QWidget* field);

// Whether the user changed the field since the program last put text into it (a save keeps
// what the program loaded into a field nobody edited).
bool EditedByUser(const QWidget* field);

}  // namespace platform
