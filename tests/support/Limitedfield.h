#pragma once
// The cases every limited text field must pass, for a line edit or a memo of
// either program: a text the program puts in is shown whole, even past the
// limit; in a full field a keystroke is refused and a paste puts nothing in,
// at the start and in the middle, text and caret staying; with room left a
// paste is cut at the caret; the end of the text always stays; a stored text
// past the limit says by how much and takes what does not lengthen it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <memory>

#include "platform/TextLimit.h"

namespace ltest {

struct LimitedField {
    const char* Name;
    QWidget* Field;  // a QLineEdit or a QPlainTextEdit
    platform::TextLimit Limit;
    bool Loads = true;  // the program puts stored text into it
};

inline QString TextOf(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return static_cast<QPlainTextEdit*>(w)->toPlainText();
}
inline void SetText(QWidget* w, const QString& t) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else
        static_cast<QPlainTextEdit*>(w)->setPlainText(t);
}
// Puts t into a line edit as a person would (the whole text selected and typed over), so the
// field counts as edited.
inline void Type(QLineEdit* e, const QString& t) {
    e->selectAll();
    if (t.isEmpty())
        e->del();
    else
        e->insert(t);
}
// Likewise for a memo: the whole text selected and typed over.
inline void Type(QPlainTextEdit* m, const QString& t) {
    m->selectAll();
    if (t.isEmpty())
        m->textCursor().removeSelectedText();
    else
        m->insertPlainText(t);
}
inline int CaretOf(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->cursorPosition();
    return static_cast<QPlainTextEdit*>(w)->textCursor().position();
}
inline void SetCaret(QWidget* w, int at) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setCursorPosition(at);
        return;
    }
    auto* m = static_cast<QPlainTextEdit*>(w);
    QTextCursor c = m->textCursor();
    c.setPosition(at);
    m->setTextCursor(c);
}
inline void Paste(QWidget* w, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->paste();
    else
        static_cast<QPlainTextEdit*>(w)->paste();
}

// A field that holds a login ID or a password keeps only a-z, A-Z and 0-9, however text
// arrives: keys, full-width and accented keys, Ctrl+V, the context menu's paste, a middle click
// and the input method.
inline void ExpectHoldsOnlyLoginCharacters(QLineEdit* e) {
    auto expectHolds = [&](const char* way, const QString& held) {
        EXPECT_EQ(e->text(), held) << way;
        e->clear();
    };
    e->clear();
    QTest::keyClicks(e, QStringLiteral("Ab 1!"));
    expectHolds("typed", QStringLiteral("Ab1"));
    for (const QString& wide :
         {QStringLiteral("ａ"), QStringLiteral("é"), QStringLiteral("Ä"), QStringLiteral("あ")})
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, wide, Qt::NoModifier);
    expectHolds("full-width and accented keys", QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("pa ss１é9あ"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    expectHolds("Ctrl+V", QStringLiteral("pass9"));
    std::unique_ptr<QMenu> menu(e->createStandardContextMenu());
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("edit-paste") ||
            a->text().remove('&').startsWith(QLatin1String("Paste")) ||
            a->text().contains(QStringLiteral("貼り付け")))
            paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    expectHolds("the context menu's paste", QStringLiteral("pass9"));
    if (QGuiApplication::clipboard()->supportsSelection()) {
        QGuiApplication::clipboard()->setText(QStringLiteral("mi ddleé"), QClipboard::Selection);
        QTest::mouseClick(e, Qt::MiddleButton);
        expectHolds("a middle click", QStringLiteral("middle"));
    } else {
        // Where the platform has no selection a middle click pastes as insert() does.
        e->insert(QStringLiteral("mi ddleé"));
        expectHolds("a middle click's insert", QStringLiteral("middle"));
    }
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("ｐａｓｓ ok"));
    QCoreApplication::sendEvent(e, &ime);
    expectHolds("the input method", QStringLiteral("ok"));
    QGuiApplication::clipboard()->setText(QStringLiteral("ａｂｃあ1"));
    e->paste();
    expectHolds("「ａｂｃあ1」 pasted", QStringLiteral("1"));
}

inline bool Takes(const platform::TextLimit& l, QChar c) {
    return l.Allowed.isEmpty() ||
           QRegularExpression(QStringLiteral("^[%1]$").arg(l.Allowed)).match(QString(c)).hasMatch();
}

// A text of exactly `size` units of the limit ending in "xyz": full-width letters (two bytes
// each where bytes count), a half-width one where an odd byte is left; digits for a field of
// digits.
inline QString FullText(const platform::TextLimit& l, int size) {
    if (!Takes(l, QChar(0x3042)) || !Takes(l, 'x') || size < 3)
        return QString(std::max(size, 0), Takes(l, 'x') ? QLatin1Char('x') : QLatin1Char('1'));
    const int wide = l.Unit == platform::LimitUnit::Cp932Bytes ? 2 : 1;
    const int body = size - 3;
    return QString(body / wide, QChar(0x3042)) + QString(body % wide, QLatin1Char('a')) +
           QStringLiteral("xyz");
}

inline void Select(QWidget* w, int from, int to) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setSelection(from, to - from);
        return;
    }
    auto* m = static_cast<QPlainTextEdit*>(w);
    QTextCursor c = m->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    m->setTextCursor(c);
}

// What the field says while its text is over the limit: a memo's note at its foot, a line
// edit's tip.
inline QString OverLimitNoteShown(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->toolTip();
    auto* note = w->findChild<QLabel*>(QStringLiteral("LabelOverLimit"));
    return note && note->isVisibleTo(w) ? note->text() : QString();
}

inline void ExpectKeepsWithinLimit(const LimitedField& f) {
    SCOPED_TRACE(f.Name);
    QWidget* w = f.Field;
    ASSERT_NE(w, nullptr);
    const QString full = FullText(f.Limit, f.Limit.Max);
    const bool letters = Takes(f.Limit, 'A');
    const QString paste = letters ? QStringLiteral("ABCDE") : QStringLiteral("12345");
    SetText(w, full);
    ASSERT_EQ(TextOf(w), full);
    const int middle = static_cast<int>(full.size()) / 2;
    for (int at : {0, middle}) {
        SCOPED_TRACE(at);
        SetCaret(w, at);
        QTest::keyClicks(w, QStringLiteral("q"));
        EXPECT_EQ(TextOf(w), full) << "a keystroke in a full field";
        EXPECT_EQ(CaretOf(w), at);
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QStringLiteral("う"), Qt::NoModifier);
        EXPECT_EQ(TextOf(w), full);
        Paste(w, paste);
        EXPECT_EQ(TextOf(w), full) << "a paste into a full field";
        EXPECT_EQ(CaretOf(w), at);
    }
    // Two units left: a paste keeps its first two at the caret, and the end.
    const QString roomy = FullText(f.Limit, f.Limit.Max - 2);
    for (int at : {0, std::min(middle, static_cast<int>(roomy.size()))}) {
        SCOPED_TRACE(at);
        SetText(w, roomy);
        SetCaret(w, at);
        Paste(w, paste);
        EXPECT_EQ(TextOf(w), roomy.left(at) + paste.left(2) + roomy.mid(at));
        EXPECT_EQ(CaretOf(w), at + 2);
        QTest::keyClicks(w, paste.right(1));
        EXPECT_EQ(TextOf(w), roomy.left(at) + paste.left(2) + roomy.mid(at));
    }
    if (f.Loads) {
        // A stored text longer than the field takes is shown whole, says by how much it is
        // over, and can be corrected: deleting and replacing pass, lengthening does not.
        const QString longer = full + full;
        SetText(w, longer);
        EXPECT_EQ(TextOf(w), longer);
        const int over = platform::MeasureText(longer, f.Limit) - f.Limit.Max;
        EXPECT_TRUE(OverLimitNoteShown(w).contains(QString::number(over)))
            << OverLimitNoteShown(w).toStdString();
        SetCaret(w, 0);
        QTest::keyClick(w, Qt::Key_Delete);
        EXPECT_EQ(TextOf(w), longer.mid(1));
        QTest::keyClicks(w, paste.right(1));
        EXPECT_EQ(TextOf(w), longer.mid(1)) << "a key that lengthens it";
        Select(w, 0, 2);
        QTest::keyClicks(w, paste.right(1));
        EXPECT_EQ(TextOf(w), paste.right(1) + longer.mid(3)) << "a replacement";
        SetText(w, full);
        EXPECT_TRUE(OverLimitNoteShown(w).isEmpty());
    }
    SetText(w, QString());
}

}  // namespace ltest
