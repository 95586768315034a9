// The rule of a limited field on its own: where a change went, what of it is
// kept, and what stays when nothing of it fits.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "platform/TextLimit.h"

using namespace platform;

TEST(TextLimit, KeepsWhatFitsWhereTheChangeWentAndTheEndAlways) {
    const TextLimit chars{LimitUnit::Characters, 5};
    const TextLimit bytes{LimitUnit::Cp932Bytes, 6};
    const TextLimit crlf{LimitUnit::Cp932Bytes, 6, 2};
    const TextLimit lines{.Max = 50, .MaxLines = 3};
    const TextLimit digits{.Max = 5, .Allowed = QStringLiteral("0-9")};
    const struct {
        const char* what;
        TextLimit limit;
        QString before, after;
        int caret;
        QString kept;
        int keptCaret;
    } cases[] = {
        // Repeated letters: the caret tells that the new "a" went in first.
        {"typed into a full field", chars, "aaaaa", "aaaaaa", 1, "aaaaa", 0},
        {"pasted with room for two", chars, "abc", "aXYZbc", 4, "aXYbc", 3},
        {"pasted over a selection", chars, "abcde", "aWXYZe", 5, "aWXYe", 4},
        {"typed over a selection, refused", bytes, "abcdef", "abあdef", 3, "abcdef", 3},
        {"deleted past the limit", chars, "abcdefg", "bcdefg", 0, "bcdefg", 0},
        {"a full-width letter with one byte left", bytes, "あいa",
         "あうい"
         "a",
         2, "あいa", 1},
        {"a half-width one fits", bytes, "あいa", "あbいa", 2, "あbいa", 2},
        {"a line break counts CR LF", crlf, "abcde", "abc\nde", 4, "abcde", 3},
        {"a line break counts one alone", bytes, "abcde", "abc\nde", 4, "abc\nde", 4},
        // A text the program put in past the limit: corrected, never lengthened.
        {"past the limit, a replacement", chars, "abcdefg", "Xcdefg", 1, "Xcdefg", 1},
        {"past the limit, a key", chars, "abcdefg", "abcdefgh", 8, "abcdefg", 7},
        {"past the limit, a longer replacement", chars, "abcdefg", "XYZcdefg", 3, "XYcdefg", 2},
        {"Return making a fourth line", lines, "a\nb\nc", "a\nb\n\nc", 5, "a\nb\nc", 4},
        {"a paste cut before a fourth line", lines, "a", "1\n2\n3\n4a", 7, "1\n2\n3a", 5},
        {"a key the field does not take", digits, "12", "1a2", 2, "12", 1},
        {"a paste keeps what the field takes", digits, "12", "1a3b2", 4, "132", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KeptText k = KeepWithinLimit(c.before, c.after, c.caret, c.limit);
        EXPECT_EQ(k.Text, c.kept);
        EXPECT_EQ(k.Caret, c.keptCaret);
        EXPECT_EQ(k.Changed, c.kept != c.after);
        if (k.Changed) {
            EXPECT_EQ(QString(c.after).replace(k.From, k.Length, k.Replacement), c.kept);
        }
    }
    // Outside CP932: left out where that is asked, and said.
    const KeptText k =
        KeepWithinLimit("ab", QStringLiteral("a😀xb"), 4, {LimitUnit::Cp932Bytes, 10, 1, true});
    EXPECT_EQ(k.Text, "axb");
    EXPECT_TRUE(k.RefusedCharacter);
    EXPECT_EQ(MeasureText(QStringLiteral("あa\n😀"), {LimitUnit::Cp932Bytes, 0, 2}), 7);
    // What the field says while it is over.
    EXPECT_EQ(
        OverLimitNote("abcdefg", chars),
        QStringLiteral("上限（5文字）を2文字超えています。上限まで短くすると、また書き足せます。"));
    EXPECT_EQ(OverLimitNote(QStringLiteral("あいうえ"), bytes),
              QStringLiteral("上限（半角6文字分）を半角2文字分超えています。上限まで短くすると、"
                             "また書き足せます。"));
    EXPECT_EQ(
        OverLimitNote("a\nb\nc\nd", lines),
        QStringLiteral("上限（3行）を1行超えています。上限まで短くすると、また書き足せます。"));
    EXPECT_TRUE(OverLimitNote("abcde", chars).isEmpty());
}

namespace {

// A single-line field over its limit says so where the carer looks: a note in sight beside it
// (under it where its row has no room), clear of the field and inside the window, gone once the
// text is within the limit.
TEST(TextLimit, ASingleLineFieldOverItsLimitShowsItsNoteBesideOrUnderIt) {
    struct Case {
        const char* what;
        int x;  // where the field stands in a window 400 wide
        bool beside;
    };
    const Case cases[] = {{"room on its right", 10, true}, {"at the right edge", 290, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(400, 200);
        auto* edit = new QLineEdit(&window);
        edit->setObjectName(QStringLiteral("EditName"));
        edit->setGeometry(c.x, 20, 100, 24);
        platform::LimitTextField(edit, {.Max = 5, .Name = QStringLiteral("氏名")});
        window.show();
        edit->setText(QStringLiteral("あいうえおかき"));
        auto* note = window.findChild<QLabel*>(QStringLiteral("EditNameOverLimit"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), platform::OverLimitNote(edit->text(), *platform::FieldLimit(edit)));
        EXPECT_FALSE(note->geometry().intersects(edit->geometry()));
        EXPECT_TRUE(window.rect().contains(note->geometry()));
        EXPECT_EQ(note->geometry().left() > edit->geometry().right(), c.beside);
        if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
            window.grab().save(QStringLiteral("%1/overlimit-line-%2.png")
                                   .arg(QString::fromLocal8Bit(dir))
                                   .arg(c.beside ? "beside" : "under"));
        edit->setText(QStringLiteral("あい"));
        EXPECT_FALSE(note->isVisible());
    }
}

// A note beside a field in a crowded form covers nothing of it: a second box, a button or a
// title on its row, the rows above and below, each laid out as the manager's forms are.
TEST(TextLimit, ASingleLineFieldsNoteCoversNoOtherFieldOfItsForm) {
    struct Neighbour {
        int x, y, w, h;
    };
    struct Case {
        const char* what;
        QRect field;
        std::vector<Neighbour> others;
    };
    const Case cases[] = {
        // the first box of a zip code: a dash and the second box right after it, rows of 34
        {"zip",
         {100, 54, 44, 24},
         {{148, 58, 14, 16},
          {166, 54, 54, 24},
          {100, 20, 400, 24},
          {100, 88, 140, 24},
          {100, 122, 440, 24}}},
        // a login ID with the fingerprint button beside it
        {"button", {96, 20, 130, 22}, {{240, 18, 120, 26}, {96, 48, 130, 22}, {232, 48, 130, 22}}},
        // a title with the text's own field under it and its caption above
        {"title", {80, 30, 400, 24}, {{10, 34, 60, 16}, {80, 58, 520, 300}, {80, 4, 200, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(640, 400);
        auto* edit = new QLineEdit(&window);
        edit->setObjectName(QStringLiteral("EditName"));
        edit->setGeometry(c.field);
        std::vector<QWidget*> others;
        for (const Neighbour& n : c.others) {
            auto* o = new QLineEdit(&window);
            o->setGeometry(n.x, n.y, n.w, n.h);
            others.push_back(o);
        }
        platform::LimitTextField(edit, {.Max = 3, .Name = QStringLiteral("郵便番号")});
        window.show();
        edit->setText(QStringLiteral("12345678"));
        auto* note = window.findChild<QLabel*>(QStringLiteral("EditNameOverLimit"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(window.rect().contains(note->geometry()));
        EXPECT_FALSE(note->geometry().intersects(edit->geometry()));
        for (QWidget* o : others)
            EXPECT_FALSE(note->geometry().intersects(o->geometry()))
                << "covers the field at " << o->x() << "," << o->y();
        // Its words whole where it stands, or cut short with "…" and whole in its tip.
        const QString whole = platform::OverLimitNote(edit->text(), *platform::FieldLimit(edit));
        EXPECT_EQ(note->toolTip(), whole);
        if (note->text() == whole)
            EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        else
            EXPECT_TRUE(note->text().endsWith(QChar(0x2026))) << note->text().toStdString();
        if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
            window.grab().save(QStringLiteral("%1/overlimit-crowded-%2.png")
                                   .arg(QString::fromLocal8Bit(dir), QString::fromLatin1(c.what)));
    }
}

// A field near the foot of a fixed group box, its row and the rows above full, has no free place
// inside the group: its note goes just outside the group where the window has room, read whole
// (wrapped on as many lines as it needs) and over nothing of the window or the group's frame.
TEST(TextLimit, ANoteWithNoRoomInsideItsGroupGoesOutsideItWhole) {
    QWidget window;
    window.resize(384, 273);
    auto* group = new QGroupBox(QStringLiteral("トレーニング設定"), &window);
    group->setGeometry(8, 6, 368, 218);
    std::vector<QWidget*> others{group};
    for (int y = 22; y <= 150; y += 32) {
        auto* row = new QLineEdit(group);
        row->setGeometry(110, y, 240, 24);
        others.push_back(row);
    }
    auto* edit = new QLineEdit(group);
    edit->setObjectName(QStringLiteral("EditCount"));
    edit->setGeometry(110, 182, 60, 24);
    auto* unit = new QLabel(QStringLiteral("問"), group);
    unit->setGeometry(176, 185, 20, 18);
    others.push_back(unit);
    for (QRect r : {QRect(196, 234, 84, 30), QRect(288, 234, 88, 30)}) {
        auto* button = new QPushButton(QStringLiteral("OK"), &window);
        button->setGeometry(r);
        others.push_back(button);
    }
    platform::LimitTextField(
        edit, {.Max = 3, .Allowed = QStringLiteral("0-9"), .Name = QStringLiteral("問題数")});
    window.show();
    edit->setText(QStringLiteral("1000"));
    auto* note = window.findChild<QLabel*>(QStringLiteral("EditCountOverLimit"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    const QString whole = platform::OverLimitNote(edit->text(), *platform::FieldLimit(edit));
    EXPECT_EQ(note->text(), whole) << "read whole, not cut short";
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "every line painted";
    const QRect at(note->mapTo(&window, QPoint(0, 0)), note->size());
    EXPECT_TRUE(window.rect().contains(at));
    EXPECT_FALSE(at.intersects(QRect(edit->mapTo(&window, QPoint(0, 0)), edit->size())));
    for (QWidget* o : others)
        EXPECT_FALSE(at.intersects(QRect(o->mapTo(&window, QPoint(0, 0)), o->size())))
            << "covers the widget at " << o->x() << "," << o->y();
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
        window.grab().save(
            QStringLiteral("%1/overlimit-group.png").arg(QString::fromLocal8Bit(dir)));
    edit->setText(QStringLiteral("10"));
    EXPECT_FALSE(note->isVisible());
}

}  // namespace
