// Every screen of the registry and every page of every exercise in the main
// window as a care home's display shows it: at 1024×768 no text a patient
// reads is under 24 px; upright (768×1024) no text leaves its box and no part
// leaves the part it sits in.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QDir>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <map>
#include <set>

#include "../client/screens_fixture.h"
#include "PlayPages.h"
#include "Readable.h"
#include "client/Cconfig.h"
#include "client/Dbforminfo.h"
#include "client/_formmain.h"
#include "client/_formuserselect.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/Registercounting.h"
#include "exercises/_formbaseplay.h"

using namespace screenstest;
using client::TFormBasePlay;
using client::TFormMain;
using client::TLabelButton;
using client::TPanel;

namespace {

constexpr int kLeastPx = 24;

int Px(const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize(); }

std::string Where(const QWidget* w, const QString& text) {
    return w->objectName().toStdString() + " \"" + text.left(20).toStdString() + "\"";
}

// A part shown inside a scrolled view moves with it: its parent's edges do not cut it.
bool InScrolledView(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p)) return true;
    return false;
}

// The face a styled delegate draws a cell in, as its own initStyleOption sets it (reached
// through the member, so that a delegate's override of it runs too).
struct DelegateFace : QStyledItemDelegate {
    static QFont Of(const QStyledItemDelegate* d, const QAbstractItemView* v,
                    const QModelIndex& i) {
        QStyleOptionViewItem o;
        o.font = v->font();  // what the view gives every cell
        const auto init = &DelegateFace::initStyleOption;
        (d->*init)(&o, i);
        return o.font;
    }
};

// Each cell an item view shows, with the face its delegate draws it in and the room it has;
// `unknown` hears of a view whose delegate the walk cannot read.
template <class F, class U>
void EachCell(QAbstractItemView* v, F&& f, U&& unknown) {
    QAbstractItemModel* m = v->model();
    if (!m) return;
    const QRect shown = v->viewport()->rect();
    const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
    if (auto* h = qobject_cast<QHeaderView*>(v)) {
        if (h->isHidden()) return;
        const int n = h->count();
        for (int s = 0; s < n; ++s) {
            if (h->isSectionHidden(s)) continue;
            const QString text = m->headerData(s, h->orientation()).toString();
            if (text.trimmed().isEmpty()) continue;
            QFont face = h->font();
            if (const QVariant own = m->headerData(s, h->orientation(), Qt::FontRole);
                own.isValid())
                face = qvariant_cast<QFont>(own).resolve(face);
            f(v, text, face, h->sectionSize(s) - 2 * margin);
        }
        return;
    }
    const QModelIndex root = v->rootIndex();
    for (int r = 0; r < m->rowCount(root); ++r) {
        for (int c = 0; c < m->columnCount(root); ++c) {
            const QModelIndex i = m->index(r, c, root);
            const QString text = i.data(Qt::DisplayRole).toString();
            const QRect cell = v->visualRect(i).intersected(shown);
            if (text.trimmed().isEmpty() || cell.isEmpty()) continue;
            auto* d = qobject_cast<QStyledItemDelegate*>(v->itemDelegateForIndex(i));
            if (!d) {
                unknown(v);
                return;
            }
            f(v, text, DelegateFace::Of(d, v, i), cell.width() - 2 * margin);
        }
    }
}

// Every visible text under `top` with its face.
template <class F>
void EachText(QWidget* top, F&& f) {
    for (auto* b : top->findChildren<TLabelButton*>())
        if (b->isVisibleTo(top) && !b->Caption().trimmed().isEmpty())
            f(b, b->Caption(), b->CaptionFont(), b->width() - 2 * b->CaptionMargin());
    for (auto* p : top->findChildren<TPanel*>())
        if (p->isVisibleTo(top) && !p->Caption().trimmed().isEmpty())
            f(p, p->Caption(), p->font(), p->width() - 4);
    for (auto* l : top->findChildren<QLabel*>())
        if (l->isVisibleTo(top) && !l->text().trimmed().isEmpty() && !l->wordWrap())
            f(l, l->text(), l->font(), l->contentsRect().width());
    // A list's rows are drawn by its delegate, each cell in the face it gives.
    for (auto* v : top->findChildren<QAbstractItemView*>())
        if (v->isVisibleTo(top)) EachCell(v, f, [](QAbstractItemView*) {});
}

// The item views under `top` whose rows the walk cannot measure.
std::set<std::string> UnreadViews(QWidget* top) {
    std::set<std::string> faults;
    for (auto* v : top->findChildren<QAbstractItemView*>())
        if (v->isVisibleTo(top))
            EachCell(
                v, [](QWidget*, const QString&, const QFont&, int) {},
                [&](QAbstractItemView* view) {
                    faults.insert(view->objectName().toStdString() +
                                  " draws its rows with a delegate the walk cannot read");
                });
    return faults;
}

// A picture of each page when SOLVANE_PNG_DIR names a folder.
void Grab(QWidget* w, std::string name) {
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (dir.isEmpty()) return;
    for (char& c : name)
        if (c == ' ') c = '-';
    QDir().mkpath(dir);
    w->grab().save(dir + QStringLiteral("/textsize-") + QString::fromStdString(name) +
                   QStringLiteral(".png"));
}

std::set<std::string> SmallTexts(QWidget* top) {
    std::set<std::string> faults = UnreadViews(top);
    EachText(top, [&](QWidget* w, const QString& text, const QFont& font, int) {
        // The program's version in the title bar is the staff's, read up close.
        if (w->property("staffText").toBool()) return;
        if (Px(font) < kLeastPx)
            faults.insert(Where(w, text) + " at " + std::to_string(Px(font)) + " px");
    });
    return faults;
}

std::set<std::string> Clipped(QWidget* top) {
    std::set<std::string> faults;
    EachText(top, [&](QWidget* w, const QString& text, const QFont& font, int width) {
        if (width >= 0 && !readable::Fits(font, text, width))
            faults.insert(Where(w, text) + " leaves its box");
    });
    // A picture drawn as it is must fit its box.
    for (auto* image : top->findChildren<client::TImage*>()) {
        if (!image->isVisibleTo(top) || image->Stretch() || image->Picture().isNull()) continue;
        if (image->Picture().width() > image->width() ||
            image->Picture().height() > image->height())
            faults.insert(image->objectName().toStdString() + "'s picture is cut by its box");
    }
    for (auto* w : top->findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        if (!parent || !w->isVisibleTo(top) || w->isWindow() || InScrolledView(w)) continue;
        if (!parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
            faults.insert(w->objectName().toStdString() + " is cut by " +
                          parent->objectName().toStdString());
    }
    return faults;
}

class TextSizes : public ClientWindowTest {
protected:
    // A trainer with more patients than a page holds, named as a care home's are (up to a
    // four-character family name and a three-character given name), so that every list of
    // names is on the screens the walk sees.
    void SetUp() override {
        ClientWindowTest::SetUp();
        static const char* const kFamilies[] = {"山田", "長谷川", "佐々木", "勅使河原",
                                                "田中", "小野寺", "渡辺"};
        static const char* const kNames[] = {"花子", "由美子", "一郎", "佐和子", "健", "千代"};
        std::string sql;
        for (int i = 0; i < client::TFormUserSelect::PageSize + 6; ++i)
            sql += screenstest::ClientSession::PatientSql(
                100 + i, "n" + std::to_string(i), "", kFamilies[i % 7], kNames[i % 6], "アイウ");
        ASSERT_TRUE(session->Exec(sql));
        ASSERT_NO_FATAL_FAILURE(session->LinkStaffToInstitution(1));
        client::CDBMain::Instance()->SetStaff(1, 1, "admin", "管理者", "", "カンリシャ", "");
    }

    void Open(bool upright) {
        client::TabletMode = upright ? 1 : 0;
        main = std::make_unique<TFormMain>();
        main->show();
        main->TimerDBLoad->stop();
        main->setWindowState(Qt::WindowNoState);
        main->resize(upright ? 768 : 1024, upright ? 1024 : 768);
        Settle();
    }

    // Each page of the screen `id`, as `look` sees it, named by screen and page.
    void Walk(int id, bool upright, const std::function<void(const std::string&)>& look) {
        const QString name = QString::fromLatin1(client::ScreenRegistry[id].Name);
        Open(upright);
        if (id < client::SCREEN_FIRST_PLAY) {
            if (!main->ChildScreen.OpenScreen(main.get(), main->PanelMainClient, name, false))
                return;  // a name that makes no screen of its own
            Settle();
            look(name.toStdString());
            return;
        }
        auto* p = dynamic_cast<TFormBasePlay*>(client::CreateScreen(main.get(), name));
        ASSERT_NE(p, nullptr) << name.toStdString();
        main->ChildScreen.AttachScreen(main->PanelMainClient, p, false);
        p->StartTraining(nullptr, false);
        Settle();
        WalkPlayPages(p, name.toStdString(), nullptr, look);
    }
};

}  // namespace

TEST_F(TextSizes, NoTextAPatientReadsIsUnder24PxAt1024x768) {
    std::map<std::string, std::set<std::string>> faults;
    for (int id = 0; id < client::SCREEN_COUNT; ++id)
        Walk(id, false, [&](const std::string& page) {
            Grab(main.get(), page + " landscape");
            for (const std::string& f : SmallTexts(main.get())) faults[page].insert(f);
        });
    std::string out;
    for (const auto& [page, list] : faults)
        for (const std::string& f : list) out += "\n  " + page + ": " + f;
    EXPECT_TRUE(faults.empty()) << out;
}

TEST_F(TextSizes, UprightNothingIsCut) {
    std::map<std::string, std::set<std::string>> faults;
    for (int id = 0; id < client::SCREEN_COUNT; ++id)
        Walk(id, true, [&](const std::string& page) {
            Grab(main.get(), page + " upright");
            for (const std::string& f : Clipped(main.get())) faults[page].insert(f);
        });
    std::string out;
    for (const auto& [page, list] : faults)
        for (const std::string& f : list) out += "\n  " + page + ": " + f;
    EXPECT_TRUE(faults.empty()) << out;
}
