#include "platform/TextLimit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <string>

#include "platform/Cp932.h"

namespace platform {

namespace {

qsizetype CharLength(const QString& text, qsizetype i) {
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

int CharSize(const QString& ch, const TextLimit& limit) {
    if (ch == QLatin1String("\n")) return limit.LineBreak;
    if (limit.Unit == LimitUnit::Characters) return 1;
    std::string out;
    if (!TryToCp932(ch.toStdString(), out)) return 2;
    return static_cast<int>(out.size());
}

}  // namespace

int MeasureText(const QString& text, const TextLimit& limit) {
    if (limit.Unit == LimitUnit::Cp932Bytes) {
        // The whole text at once when it converts: a long memo is measured on every key.
        std::string out;
        if (TryToCp932(text.toStdString(), out))
            return static_cast<int>(out.size()) +
                   static_cast<int>(text.count(QLatin1Char('\n'))) * (limit.LineBreak - 1);
    }
    int size = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = CharLength(text, i);
        size += CharSize(text.mid(i, n), limit);
        i += n;
    }
    return size;
}

KeptText KeepWithinLimit(const QString& before, const QString& after, int caret,
                         const TextLimit& limit) {
    KeptText kept{after, caret};
    // What the change put in: the text less what it shares with the text before. The caret
    // stands behind what was put in, which tells where repeated letters went.
    const int size = static_cast<int>(after.size());
    caret = std::clamp(caret, 0, size);
    int tail = size - caret;
    if (tail > before.size() || before.right(tail) != after.right(tail)) {
        tail = 0;
        while (tail < before.size() && tail < size &&
               before[before.size() - 1 - tail] == after[size - 1 - tail])
            ++tail;
    }
    int head = 0;
    while (head < before.size() - tail && head < size - tail && before[head] == after[head]) ++head;
    if (head > 0 && after[head - 1].isHighSurrogate()) --head;
    if (tail > 0 && after[size - tail].isLowSurrogate()) --tail;
    const QString inserted = after.mid(head, size - head - tail);
    if (inserted.isEmpty()) return kept;
    int room =
        limit.Max - MeasureText(after.left(head), limit) - MeasureText(after.right(tail), limit);
    QString keep;
    for (qsizetype i = 0; i < inserted.size();) {
        const qsizetype n = CharLength(inserted, i);
        const QString ch = inserted.mid(i, n);
        i += n;
        std::string out;
        if (limit.RefuseOutsideCp932 && ch != QLatin1String("\n") &&
            (n > 1 || !TryToCp932(ch.toStdString(), out))) {
            kept.RefusedCharacter = true;
            continue;
        }
        const int s = CharSize(ch, limit);
        if (s > room) break;
        room -= s;
        keep += ch;
    }
    if (keep == inserted) return kept;
    kept.Changed = true;
    kept.From = head;
    kept.Length = static_cast<int>(inserted.size());
    if (keep.isEmpty()) {
        // Nothing of it goes in: the field stays as it was, what it replaced included.
        kept.Replacement = before.mid(head, before.size() - head - tail);
        kept.Text = before;
    } else {
        kept.Replacement = keep;
        kept.Text = after.left(head) + keep + after.right(tail);
    }
    kept.Caret = head + static_cast<int>(kept.Replacement.size());
    return kept;
}

void ApplyKeptText(QPlainTextEdit* memo, const KeptText& kept) {
    QTextCursor c(memo->document());
    c.setPosition(kept.From);
    c.setPosition(kept.From + kept.Length, QTextCursor::KeepAnchor);
    c.insertText(kept.Replacement);
    c.setPosition(kept.Caret);
    memo->setTextCursor(c);
}

namespace {

// The text the field held after its last change, kept beside the field.
class LimitKeeper : public QObject {
public:
    LimitKeeper(QObject* field, const TextLimit& limit) : QObject(field), Limit(limit) {}
    TextLimit Limit;
    QString Before;
    bool ByProgram = false;
    bool Busy = false;
};

}  // namespace

void LimitTextField(QLineEdit* edit, const TextLimit& limit) {
    auto* k = new LimitKeeper(edit, limit);
    k->Before = edit->text();
    // textEdited comes only from the user, and before textChanged.
    QObject::connect(edit, &QLineEdit::textEdited, k, [edit, k](const QString& after) {
        if (k->Busy) return;
        const KeptText r = KeepWithinLimit(k->Before, after, edit->cursorPosition(), k->Limit);
        if (!r.Changed) return;
        k->Busy = true;
        edit->setText(r.Text);
        edit->setCursorPosition(r.Caret);
        k->Busy = false;
    });
    QObject::connect(edit, &QLineEdit::textChanged, k, [edit, k] { k->Before = edit->text(); });
}

void LimitTextField(QPlainTextEdit* memo, const TextLimit& limit) {
    auto* k = new LimitKeeper(memo, limit);
    k->Before = memo->toPlainText();
    QTextDocument* doc = memo->document();
    // setPlainText and clear fill the document with undo switched off; the user's edits run
    // with it on.
    QObject::connect(doc, &QTextDocument::contentsChange, k,
                     [doc, k] { k->ByProgram = !doc->isUndoRedoEnabled(); });
    QObject::connect(memo, &QPlainTextEdit::textChanged, k, [memo, k] {
        if (k->Busy) return;
        const QString after = memo->toPlainText();
        if (!k->ByProgram) {
            const KeptText r =
                KeepWithinLimit(k->Before, after, memo->textCursor().position(), k->Limit);
            if (r.Changed) {
                k->Busy = true;
                ApplyKeptText(memo, r);
                k->Busy = false;
            }
        }
        k->ByProgram = false;
        k->Before = memo->toPlainText();
    });
}

}  // namespace platform
