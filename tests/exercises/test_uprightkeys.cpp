// Upright (768×1024, 800×1280) every on-screen keyboard's keys and the ranking's figures are no
// smaller than at 1024×768, every key inside the screen and none over another, nothing that
// stood apart from them landscape over them upright; a key pressed at its upright place types its
// character. The keyboards and the rankings are found by walking every screen and page.
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <map>
#include <set>

#include "../support/PersonInput.h"
#include "MojiNarabikaeDriver.h"
#include "PlayPages.h"
#include "client/Dbforminfo.h"
#include "client/_formlogin.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameinputaiueo.h"
#include "client/components/_frameinputalpha.h"
#include "client/components/_frameinputdigit.h"
#include "client/components/_frameranking.h"
#include "exercises/_formplaymojinarabikaehigh.h"

using namespace screenstest;
using client::TFormBasePlay;
using client::TFormMain;
using client::TFrameKeyboard;
using client::TFrameRanking;
using client::TLabelButton;
using solvane::test::Press;

namespace {

const QSize kLandscape(1024, 768);
const QSize kUpright[] = {QSize(768, 1024), QSize(800, 1280)};

std::string Path(const QWidget* w, const QWidget* top) {
    std::string path;
    for (; w && w != top; w = w->parentWidget())
        path = w->objectName().toStdString() + (path.empty() ? "" : "/") + path;
    return path;
}

std::string SizeText(QSize s) {
    return std::to_string(s.width()) + "x" + std::to_string(s.height());
}

int DigitHeight(const QFont& f) {
    return QFontMetrics(f).tightBoundingRect(QStringLiteral("0123456789")).height();
}

// The control of `screen` that holds `w` directly under the screen: its page.
QWidget* PageOf(QWidget* w, QWidget* screen) {
    while (w->parentWidget() && w->parentWidget() != screen) w = w->parentWidget();
    return w;
}

// The controls shown on the page of `part` that stand over it.
std::string Over(QWidget* part, QWidget* screen) {
    std::string over;
    const QRect r(part->mapTo(screen, QPoint(0, 0)), part->size());
    for (auto* w : PageOf(part, screen)->findChildren<QWidget*>())
        if (w != part && !part->isAncestorOf(w) && !w->isAncestorOf(part) &&
            w->isVisibleTo(screen) &&
            QRect(w->mapTo(screen, QPoint(0, 0)), w->size()).intersects(r))
            over += " " + Path(w, screen);
    return over;
}

// What one orientation shows: each key's and each ranking cell's measure, and which controls of
// a page stand clear of its keyboard or ranking.
struct Seen {
    std::map<std::string, QSize> keys;
    std::map<std::string, int> keyFaces;
    std::map<std::string, int> digits;  // a ranking cell's digit height
    std::set<std::string> clear;        // "part | control" apart from each other
    std::set<std::string> faults;
};

class UprightKeys : public ClientWindowTest {
protected:
    void Open(QSize size) {
        client::TabletMode = size.width() < size.height() ? 1 : 0;
        main = std::make_unique<TFormMain>();
        main->show();
        main->TimerDBLoad->stop();
        main->setWindowState(Qt::WindowNoState);
        main->resize(size);
        Settle();
    }

    client::TFormBase* OpenScreen(int id, QSize size) {
        const QString name = QString::fromLatin1(client::ScreenRegistry[id].Name);
        Open(size);
        if (id < client::SCREEN_FIRST_PLAY) {
            if (!main->ChildScreen.OpenScreen(main.get(), main->PanelMainClient, name, false))
                return nullptr;
            Settle();
            return main->ChildScreen.Screen();
        }
        auto* p = dynamic_cast<TFormBasePlay*>(client::CreateScreen(main.get(), name));
        EXPECT_NE(p, nullptr) << name.toStdString();
        if (!p) return nullptr;
        main->ChildScreen.AttachScreen(main->PanelMainClient, p, false);
        p->StartTraining(nullptr, false);
        Settle();
        return p;
    }

    void Grab(const std::string& name) {
        const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
        if (dir.isEmpty()) return;
        QString file = QString::fromStdString(name);
        file.replace(u' ', u'-').replace(u'/', u'-');
        QDir().mkpath(dir);
        main->grab().save(dir + QStringLiteral("/upright-") + file + QStringLiteral(".png"));
    }

    // One page as it stands, under the name `page`.
    void Look(QWidget* screen, const std::string& page, Seen& seen) {
        const QRect window = main->rect();
        std::vector<QWidget*> parts;
        for (auto* k : screen->findChildren<TFrameKeyboard*>()) parts.push_back(k);
        for (auto* r : screen->findChildren<TFrameRanking*>()) parts.push_back(r);
        bool shown = false;
        for (QWidget* part : parts) {
            shown = shown || part->isVisibleTo(main.get());
            const std::string partName = page + " " + Path(part, screen);
            const QRect partRect(part->mapTo(main.get(), QPoint(0, 0)), part->size());
            if (!window.contains(partRect)) seen.faults.insert(partName + " leaves the window");
            if (auto* ranking = qobject_cast<TFrameRanking*>(part)) {
                for (auto* cell : ranking->findChildren<client::TPanel*>())
                    seen.digits[partName + "/" + cell->objectName().toStdString()] =
                        DigitHeight(cell->font());
            } else {
                const auto keys = part->findChildren<TLabelButton*>();
                for (TLabelButton* key : keys) {
                    const std::string keyName = partName + "/" + key->objectName().toStdString();
                    seen.keys[keyName] = key->size();
                    seen.keyFaces[keyName] = key->CaptionFont().pixelSize();
                    const QRect r(key->mapTo(main.get(), QPoint(0, 0)), key->size());
                    if (!window.contains(r)) seen.faults.insert(keyName + " leaves the window");
                    for (TLabelButton* other : keys)
                        if (other != key &&
                            QRect(other->mapTo(main.get(), QPoint(0, 0)), other->size())
                                .intersects(r))
                            seen.faults.insert(keyName + " is over " +
                                               other->objectName().toStdString());
                }
            }
            // Every control shown on the part's page that is not the part, in it or holding it.
            QWidget* pageWidget = PageOf(part, screen);
            if (!part->isVisibleTo(main.get())) continue;
            for (auto* w : pageWidget->findChildren<QWidget*>()) {
                if (w == part || part->isAncestorOf(w) || w->isAncestorOf(part) || w->isWindow() ||
                    !w->isVisibleTo(main.get()))
                    continue;
                const QRect a(w->mapTo(main.get(), QPoint(0, 0)), w->size());
                if (!a.intersects(partRect)) seen.clear.insert(partName + " | " + Path(w, screen));
            }
        }
        // Nothing of the screen leaves the panel it is shown in.
        QWidget* panel = main->PanelMainClient;
        for (auto* w : screen->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(main.get()) || w->isWindow() ||
                w->objectName().startsWith(QLatin1String("qt_")) ||
                qobject_cast<QWidget*>(w->parent()) == nullptr)
                continue;
            const QRect r(w->mapTo(panel, QPoint(0, 0)), w->size());
            if (!panel->rect().adjusted(-1, -1, 1, 1).contains(r))
                seen.faults.insert(page + " " + Path(w, screen) + " leaves the screen");
        }
        if (shown) Grab(page + " " + SizeText(main->size()));
    }

    Seen Walk(QSize size) {
        Seen seen;
        for (int id = 0; id < client::SCREEN_COUNT; ++id) {
            const std::string name = client::ScreenRegistry[id].Name;
            client::TFormBase* screen = OpenScreen(id, size);
            if (!screen) continue;
            if (auto* p = dynamic_cast<TFormBasePlay*>(screen)) {
                WalkPlayPages(p, name, nullptr, [&](const std::string& page) {
                    Look(screen, page, seen);
                    // A ranking its page shows on a press (in turn with the answers) as it shows.
                    for (auto* r : screen->findChildren<TFrameRanking*>()) {
                        if (r->isVisibleTo(main.get()) ||
                            !PageOf(r, screen)->isVisibleTo(main.get()))
                            continue;
                        r->show();
                        Look(screen, page + " ranking", seen);
                        r->hide();
                    }
                });
            } else {
                Look(screen, name, seen);
            }
        }
        return seen;
    }
};

}  // namespace

TEST_F(UprightKeys, KeysAndRankingFiguresKeepTheirLandscapeSize) {
    const Seen landscape = Walk(kLandscape);
    EXPECT_TRUE(landscape.faults.empty()) << *landscape.faults.begin();
    // The walk reaches keyboards and rankings at all.
    ASSERT_FALSE(landscape.keys.empty());
    ASSERT_FALSE(landscape.digits.empty());
    for (const QSize size : kUpright) {
        SCOPED_TRACE(SizeText(size));
        const Seen upright = Walk(size);
        std::string out;
        for (const std::string& f : upright.faults) out += "\n  " + f;
        for (const auto& [key, was] : landscape.keys) {
            const auto it = upright.keys.find(key);
            if (it == upright.keys.end()) {
                out += "\n  " + key + " not found upright";
                continue;
            }
            if (it->second.width() < was.width() || it->second.height() < was.height())
                out += "\n  " + key + " " + SizeText(it->second) + " < " + SizeText(was);
            if (upright.keyFaces.at(key) < landscape.keyFaces.at(key))
                out += "\n  " + key + "'s face " + std::to_string(upright.keyFaces.at(key)) +
                       " px < " + std::to_string(landscape.keyFaces.at(key));
        }
        for (const auto& [cell, was] : landscape.digits) {
            const auto it = upright.digits.find(cell);
            if (it == upright.digits.end())
                out += "\n  " + cell + " not found upright";
            else if (it->second < was)
                out += "\n  " + cell + " digits " + std::to_string(it->second) + " px < " +
                       std::to_string(was);
        }
        for (const std::string& pair : landscape.clear)
            if (!upright.clear.count(pair)) out += "\n  " + pair + " overlap upright";
        EXPECT_TRUE(out.empty()) << out;
    }
}

// The kana keyboard upright in the order of the table on a classroom's wall: あ at the top right,
// each column read down, the next column to its left; every key, pressed where it stands, types
// its own kana, and 消す takes it away.
TEST_F(UprightKeys, EveryKanaKeyPressedUprightTypesItsKana) {
    for (const QSize size : kUpright) {
        SCOPED_TRACE(SizeText(size));
        Open(size);
        auto* p = dynamic_cast<client::TFormPlayMojiNarabikaeHigh*>(
            client::CreateScreen(main.get(), QStringLiteral("PlayMojiNarabikaeHigh")));
        ASSERT_NE(p, nullptr);
        main->ChildScreen.AttachScreen(main->PanelMainClient, p, false);
        p->StartTraining(nullptr, false);
        Settle();
        ASSERT_TRUE(Press(p->LabelButtonPlayStart));
        Settle();
        mojitest::UntilAnswer(p, p->Run);
        Settle();
        client::TFrameInputAiueo* keyboard = p->FrameInputAiueo1;
        ASSERT_TRUE(keyboard->isVisible());
        Grab("kana-keyboard " + SizeText(size));
        EXPECT_EQ(Over(keyboard, p), "");
        auto at = [&](const char16_t* kana) {
            for (TLabelButton* k : keyboard->KanaKeys)
                if (k->Caption() == QString::fromUtf16(kana)) return k->geometry();
            return QRect();
        };
        // あ right of か, い under あ, が's table under the plain one.
        EXPECT_GT(at(u"あ").x(), at(u"か").x());
        EXPECT_EQ(at(u"い").x(), at(u"あ").x());
        EXPECT_GT(at(u"い").y(), at(u"あ").y());
        EXPECT_GT(at(u"が").y(), at(u"お").y());
        for (TLabelButton* key : keyboard->KanaKeys) {
            ASSERT_TRUE(Press(key)) << key->Caption().toStdString();
            EXPECT_EQ(keyboard->GetText(), key->Caption()) << key->objectName().toStdString();
            ASSERT_TRUE(Press(keyboard->BtnBS));
            EXPECT_EQ(keyboard->GetText(), QString());
        }
    }
}

// The letters and digits of the login keyboard, pressed at their upright places.
TEST_F(UprightKeys, EveryLoginKeyPressedUprightTypesItsCharacter) {
    for (const QSize size : kUpright) {
        SCOPED_TRACE(SizeText(size));
        Open(size);
        ASSERT_TRUE(main->ChildScreen.OpenScreen(main.get(), main->PanelMainClient,
                                                 QStringLiteral("Login"), false));
        Settle();
        auto* login = qobject_cast<client::TFormLogin*>(main->ChildScreen.Screen());
        ASSERT_NE(login, nullptr);
        auto* manual = login->findChild<TLabelButton*>(QStringLiteral("LabelButtonManual"));
        if (manual && manual->isVisible()) {
            ASSERT_TRUE(Press(manual));
            Settle();
        }
        auto* id = login->findChild<QWidget*>(QStringLiteral("SpeedButtonUserID"));
        ASSERT_NE(id, nullptr);
        ASSERT_TRUE(Press(id));
        Settle();
        client::TFrameInputAlpha* keyboard = login->FrameInputAlpha1;
        ASSERT_TRUE(keyboard->isVisible());
        Grab("login-keyboard " + SizeText(size));
        EXPECT_EQ(Over(keyboard, login), "");
        for (TLabelButton* key : keyboard->CharKeys) {
            ASSERT_TRUE(Press(key)) << key->Caption().toStdString();
            EXPECT_EQ(keyboard->GetText(), key->Caption()) << key->objectName().toStdString();
            ASSERT_TRUE(Press(keyboard->BtnBS));
            EXPECT_EQ(keyboard->GetText(), QString());
        }
    }
}

// The number keys, moved with the page that grew for them, type into the answer upright.
TEST_F(UprightKeys, EveryNumberKeyPressedUprightTypesItsDigit) {
    for (const QSize size : kUpright) {
        SCOPED_TRACE(SizeText(size));
        Open(size);
        auto* p = dynamic_cast<TFormBasePlay*>(
            client::CreateScreen(main.get(), QStringLiteral("PlayCalcAnzan")));
        ASSERT_NE(p, nullptr);
        main->ChildScreen.AttachScreen(main->PanelMainClient, p, false);
        p->StartTraining(nullptr, false);
        Settle();
        ASSERT_TRUE(Press(p->LabelButtonPlayStart));
        Settle();
        auto* keys = p->findChild<client::TFrameInputDigit*>();
        auto* answer = p->findChild<QLineEdit*>(QStringLiteral("EditKotae"));
        ASSERT_NE(keys, nullptr);
        ASSERT_NE(answer, nullptr);
        ASSERT_TRUE(keys->isVisible());
        EXPECT_EQ(Over(keys, p), "");
        for (int digit = 0; digit <= 9; ++digit) {
            ASSERT_TRUE(Press(keys->LabelButtonDigit[digit]));
            Settle();
            EXPECT_EQ(answer->text(), QString::number(digit));
            ASSERT_TRUE(Press(keys->LabelButtonBS));
            Settle();
            EXPECT_EQ(answer->text(), QString());
        }
    }
}
