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
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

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
