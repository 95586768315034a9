#include "platform/TextLimit.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <string>
#include <vector>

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
    // A text already past the limit (put in by the program) may be corrected, not lengthened.
    const int most = std::max(limit.Max, MeasureText(before, limit));
    int room = most - MeasureText(after.left(head), limit) - MeasureText(after.right(tail), limit);
    int breaksLeft = 0;
    if (limit.MaxLines > 0) {
        const int allowed = std::max(limit.MaxLines - 1, static_cast<int>(before.count('\n')));
        breaksLeft = allowed -
                     static_cast<int>(after.left(head).count('\n') + after.right(tail).count('\n'));
    }
    QRegularExpression allowed;
    if (!limit.Allowed.isEmpty()) allowed.setPattern(QStringLiteral("^[%1]$").arg(limit.Allowed));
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
        if (!limit.Allowed.isEmpty() && !allowed.match(ch).hasMatch()) continue;
        const int s = CharSize(ch, limit);
        if (s > room) break;
        if (limit.MaxLines > 0 && ch == QLatin1String("\n") && breaksLeft-- <= 0) break;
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

namespace {

QString SizeUnit(const TextLimit& limit) {
    return limit.Unit == LimitUnit::Cp932Bytes ? QStringLiteral("半角%1文字分")
                                               : QStringLiteral("%1文字");
}

int LinesOf(const QString& text) { return static_cast<int>(text.count('\n')) + 1; }

}  // namespace

QString OverLimitNote(const QString& text, const TextLimit& limit) {
    const int over = MeasureText(text, limit) - limit.Max;
    const QString unit = SizeUnit(limit);
    if (over > 0)
        return QStringLiteral("上限（%1）を%2超えています。上限まで短くすると、また書き足せます。")
            .arg(unit.arg(limit.Max), unit.arg(over));
    const int lines = LinesOf(text);
    if (limit.MaxLines > 0 && lines > limit.MaxLines)
        return QStringLiteral(
                   "上限（%1行）を%2行超えています。上限まで短くすると、また書き足せます。")
            .arg(limit.MaxLines)
            .arg(lines - limit.MaxLines);
    return QString();
}

QString OverLimitLine(const QString& text, const TextLimit& limit) {
    const QString unit = SizeUnit(limit);
    QStringList over;
    if (const int size = MeasureText(text, limit); size > limit.Max)
        over << QStringLiteral("%1（上限は%2）").arg(unit.arg(size), unit.arg(limit.Max));
    if (const int lines = LinesOf(text); limit.MaxLines > 0 && lines > limit.MaxLines)
        over << QStringLiteral("%1行（上限は%2行）").arg(lines).arg(limit.MaxLines);
    if (over.isEmpty()) return QString();
    return QStringLiteral("「%1」：%2").arg(limit.Name, over.join(QStringLiteral("、")));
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
    LimitKeeper(QWidget* field, const TextLimit& limit) : QObject(field), Limit(limit) {
        setObjectName(QStringLiteral("TextLimitKeeper"));
    }
    TextLimit Limit;
    QString Before;
    QString Loaded;  // what the program last put in
    bool ByProgram = false;
    bool Busy = false;
    bool UserEdit = false;
    QLabel* Note = nullptr;  // the note while the text is over the limit
};

LimitKeeper* KeeperOf(const QWidget* field) {
    if (!field) return nullptr;
    for (QObject* c : field->children())
        if (c->objectName() == QLatin1String("TextLimitKeeper"))
            if (auto* k = dynamic_cast<LimitKeeper*>(c)) return k;
    return nullptr;
}

// Keeps a memo's note at the foot of what the memo shows.
class NotePlacer : public QObject {
public:
    NotePlacer(QWidget* viewport, QLabel* note) : QObject(note), Viewport(viewport), Note(note) {
        viewport->installEventFilter(this);
    }
    void Place() {
        const int h = Note->heightForWidth(Viewport->width());
        Note->setGeometry(0, Viewport->height() - h, Viewport->width(), h);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) Place();
        return false;
    }

private:
    QWidget* Viewport;
    QLabel* Note;
};

void ShowNote(QPlainTextEdit* memo, LimitKeeper* k, const QString& text) {
    const QString note = OverLimitNote(text, k->Limit);
    if (note.isEmpty()) {
        if (k->Note) k->Note->hide();
        return;
    }
    if (!k->Note) {
        k->Note = new QLabel(memo->viewport());
        k->Note->setObjectName(QStringLiteral("LabelOverLimit"));
        k->Note->setWordWrap(true);
        k->Note->setAutoFillBackground(true);
        k->Note->setStyleSheet(
            QStringLiteral("QLabel { color: rgb(192, 0, 0); background: rgb(255, 255, 224); }"));
        new NotePlacer(memo->viewport(), k->Note);
    }
    k->Note->setText(note);
    for (QObject* c : k->Note->children())
        if (auto* p = dynamic_cast<NotePlacer*>(c)) p->Place();
    k->Note->show();
}

// Keeps a single-line field's note in sight near it while the field shows and its text is over
// the limit, where it covers no other field, button or text of the window: beside it, under it,
// above it or after the last thing on its row, whichever is free first; where its own group or
// panel has no such place, the same around that group, and so on out to the window; only where
// none is free, one line beside it cut short, else under it over what lies there.
class LineNotePlacer : public QObject {
public:
    LineNotePlacer(QLineEdit* edit, QLabel* note) : QObject(note), Edit(edit), Note(note) {
        edit->installEventFilter(this);
        QObject::connect(edit, &QObject::destroyed, note, &QObject::deleteLater);
    }
    void Place() {
        // The whole note is its tip; where the form leaves it only a short place, it reads
        // cut short there with "…" and whole in the tip (the field's own tip says it too).
        const QString whole = Note->toolTip();
        Note->setText(whole);
        Note->setWordWrap(true);
        QWidget* holder = Edit->parentWidget();
        QRect at = FreePlace(holder, Edit);
        for (QWidget* inner = holder; at.isNull() && !inner->isWindow() && inner->parentWidget();
             inner = inner->parentWidget()) {
            at = FreePlace(inner->parentWidget(), inner);
            if (!at.isNull()) holder = inner->parentWidget();
        }
        if (at.isNull()) {
            holder = Edit->parentWidget();
            const QRect e = Edit->geometry();
            // One line beside it, as much of it as the row's room takes.
            const int room =
                RoomFrom(Others(holder, Edit), holder, e.right() + 4, e.top(), e.bottom());
            const QRect line(e.right() + 4, e.top(), room, e.height());
            if (room >= 40 && Free(Others(holder, Edit), holder, line)) {
                at = line;
                Note->setWordWrap(false);
                Note->setText(
                    Note->fontMetrics().elidedText(whole, Qt::ElideRight, std::max(1, room - 6)));
            }
        }
        if (at.isNull()) {
            const QRect e = Edit->geometry();
            const int w = std::max(e.width(), std::min(Wide(), holder->width() - e.left()));
            at = QRect(e.left(), e.bottom() + 1, w, Note->heightForWidth(w));
        }
        if (Note->parentWidget() != holder) Note->setParent(holder);
        Note->setGeometry(at);
        Note->setVisible(Edit->isVisible() && !Note->text().isEmpty());
        Note->raise();
    }

private:
    int Wide() const { return Note->fontMetrics().horizontalAdvance(Note->toolTip()) + 8; }
    // What else stands in the holder: its shown children but the note (and the field itself,
    // which no place tried overlaps).
    std::vector<QRect> Others(QWidget* holder, QWidget* around) const {
        std::vector<QRect> others;
        for (QObject* o : holder->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w != Note && w != Edit && !w->isWindow() && w->isVisibleTo(holder))
                others.push_back(w->geometry());
        }
        if (around != Edit) others.push_back(around->geometry());
        return others;
    }
    static bool Free(const std::vector<QRect>& others, QWidget* holder, const QRect& r) {
        if (!holder->rect().contains(r)) return false;
        for (const QRect& o : others)
            if (o.intersects(r)) return false;
        return true;
    }
    // The room on a row from x to the next thing on it, or to the holder's edge.
    static int RoomFrom(const std::vector<QRect>& others, QWidget* holder, int x, int top,
                        int bottom) {
        int right = holder->width();
        for (const QRect& o : others)
            if (o.left() >= x && o.top() <= bottom && o.bottom() >= top)
                right = std::min(right, o.left() - 2);
        return right - x;
    }
    // The first free place around `around` (the field, or the group holding it) in `holder`
    // where the note reads whole; a null rectangle where there is none.
    QRect FreePlace(QWidget* holder, QWidget* around) const {
        const std::vector<QRect> others = Others(holder, around);
        const QRect e = around->geometry();
        const int wide = Wide();
        const auto sized = [&](int x, int y, int w, bool up = false) {
            w = std::max(1, std::min(wide, w));
            const int h = std::max(Note->fontMetrics().height() + 2, Note->heightForWidth(w));
            return QRect(x, up ? y - h : y, w, h);
        };
        const auto room = [&](int x, int top, int bottom) {
            return RoomFrom(others, holder, x, top, bottom);
        };
        std::vector<QRect> tried;
        const int beside = e.right() + 4;
        tried.push_back(sized(beside, e.top(), room(beside, e.top(), e.bottom())));
        const int lineHeight = Note->fontMetrics().height() + 2;
        tried.push_back(sized(e.left(), e.bottom() + 1,
                              room(e.left(), e.bottom() + 1, e.bottom() + lineHeight)));
        tried.push_back(
            sized(e.left(), e.top() - 1, room(e.left(), e.top() - lineHeight, e.top()), true));
        int rowEnd = e.right();
        for (const QRect& o : others)
            if (o.top() <= e.bottom() && o.bottom() >= e.top() && o.left() > e.right())
                rowEnd = std::max(rowEnd, o.right());
        tried.push_back(sized(rowEnd + 4, e.top(), room(rowEnd + 4, e.top(), e.bottom())));
        for (const QRect& r : tried)
            if (r.width() >= std::min(wide, 100) && Free(others, holder, r)) return r;
        return QRect();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                Place();
                break;
            default:
                break;
        }
        return false;
    }

private:
    QLineEdit* Edit;
    QLabel* Note;
};

void ShowNote(QLineEdit* edit, LimitKeeper* k, const QString& text) {
    const QString note = OverLimitNote(text, k->Limit);
    edit->setToolTip(note);
    if (note.isEmpty()) {
        if (k->Note) {
            k->Note->clear();
            k->Note->setToolTip(QString());
            k->Note->hide();
        }
        return;
    }
    if (!edit->parentWidget()) return;
    if (!k->Note) {
        k->Note = new QLabel(edit->parentWidget());
        k->Note->setObjectName(edit->objectName() + QStringLiteral("OverLimit"));
        k->Note->setWordWrap(true);
        k->Note->setAutoFillBackground(true);
        QFont f = k->Note->font();
        f.setPixelSize(11);
        k->Note->setFont(f);
        k->Note->setStyleSheet(
            QStringLiteral("QLabel { color: rgb(192, 0, 0); background: rgb(255, 255, 224); }"));
        new LineNotePlacer(edit, k->Note);
    }
    k->Note->setText(note);
    k->Note->setToolTip(note);
    for (QObject* c : k->Note->children())
        if (auto* p = dynamic_cast<LineNotePlacer*>(c)) p->Place();
}

}  // namespace

const QString kLoginCharacters = QStringLiteral("A-Za-z0-9");

TextLimit LoginTextLimit(const QString& name, int max) {
    return {.Max = max, .Allowed = kLoginCharacters, .Name = name};
}

bool IsLoginText(const QString& text) {
    for (QChar c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

const TextLimit* FieldLimit(const QWidget* field) {
    LimitKeeper* k = KeeperOf(field);
    return k ? &k->Limit : nullptr;
}

QString FieldText(const QWidget* field) {
    if (auto* e = qobject_cast<const QLineEdit*>(field)) return e->text();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(field)) return m->toPlainText();
    return QString();
}

std::vector<QWidget*> InReadingOrder(const QWidget* holder, const std::vector<QWidget*>& widgets) {
    std::vector<std::pair<QPoint, QWidget*>> found;
    for (QWidget* w : widgets) found.emplace_back(w->mapTo(holder, QPoint(0, 0)), w);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    std::vector<QWidget*> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
}

std::vector<QWidget*> FieldsOverLimit(const QWidget* holder) {
    std::vector<QWidget*> over;
    for (QWidget* w : holder->findChildren<QWidget*>())
        if (const TextLimit* l = FieldLimit(w); l && !OverLimitLine(FieldText(w), *l).isEmpty())
            over.push_back(w);
    return InReadingOrder(holder, over);
}

bool EditedByUser(const QWidget* field) {
    LimitKeeper* k = KeeperOf(field);
    if (!k) return false;
    if (auto* e = qobject_cast<const QLineEdit*>(field)) return e->text() != k->Loaded;
    if (auto* m = qobject_cast<const QPlainTextEdit*>(field)) return m->toPlainText() != k->Loaded;
    return false;
}

void LimitTextField(QLineEdit* edit, const TextLimit& limit) {
    auto* k = new LimitKeeper(edit, limit);
    k->Before = k->Loaded = edit->text();
    // textEdited comes only from the user (typing, paste, a middle click, the input method),
    // and before textChanged.
    QObject::connect(edit, &QLineEdit::textEdited, k, [edit, k](const QString& after) {
        if (k->Busy) return;
        k->UserEdit = true;
        const KeptText r = KeepWithinLimit(k->Before, after, edit->cursorPosition(), k->Limit);
        if (!r.Changed) return;
        k->Busy = true;
        edit->setText(r.Text);
        edit->setCursorPosition(r.Caret);
        edit->setModified(true);
        k->Busy = false;
    });
    QObject::connect(edit, &QLineEdit::textChanged, k, [edit, k] {
        k->Before = edit->text();
        if (k->Busy) return;
        if (k->UserEdit)
            k->UserEdit = false;
        else
            k->Loaded = edit->text();
        ShowNote(edit, k, edit->text());
    });
    ShowNote(edit, k, edit->text());
}

void LimitTextField(QPlainTextEdit* memo, const TextLimit& limit,
                    std::function<void(const KeptText&)> changed) {
    auto* k = new LimitKeeper(memo, limit);
    k->Before = k->Loaded = memo->toPlainText();
    QTextDocument* doc = memo->document();
    // setPlainText and clear fill the document with undo switched off; the user's edits run
    // with it on.
    QObject::connect(doc, &QTextDocument::contentsChange, k,
                     [doc, k] { k->ByProgram = !doc->isUndoRedoEnabled(); });
    QObject::connect(memo, &QPlainTextEdit::textChanged, k, [memo, k, changed] {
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
            if (changed) changed(r);
        } else {
            k->Loaded = after;
        }
        k->ByProgram = false;
        k->Before = memo->toPlainText();
        ShowNote(memo, k, k->Before);
    });
    ShowNote(memo, k, k->Before);
}

}  // namespace platform
