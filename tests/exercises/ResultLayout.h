#pragma once
// What a result page must hold to: no visible component drawn over another one
// that it does not contain, and none outside the screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

namespace resultlayout {

inline std::string Name(const QWidget* w) {
    const QString n = w->objectName();
    return (n.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : n).toStdString();
}

// The faults of the visible components below `page` on `screen`, each as
// "A over B" or "A leaves the screen".
inline std::vector<std::string> Faults(const QWidget* screen, const QWidget* page) {
    std::vector<const QWidget*> shown;
    std::vector<QRect> at;
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(screen) || w->width() <= 0 || w->height() <= 0) continue;
        shown.push_back(w);
        at.emplace_back(w->mapTo(screen, QPoint(0, 0)), w->size());
    }
    std::vector<std::string> faults;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (!screen->rect().contains(at[i]))
            faults.push_back(Name(shown[i]) + " leaves the screen");
        for (size_t j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->isAncestorOf(shown[j]) || shown[j]->isAncestorOf(shown[i])) continue;
            if (at[i].intersects(at[j]))
                faults.push_back(Name(shown[i]) + " over " + Name(shown[j]));
        }
    }
    return faults;
}

inline std::string Joined(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& f : faults) out += "\n  " + f;
    return out;
}

// The picture of a result page, kept where SOLVANE_PNG_DIR points.
inline void Grab(QWidget* screen, const QString& name) {
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    screen->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Steps towards the end of a run, as the run itself would take them, for
// either configuration's play base (Base).
template <class Base>
struct RunSteps {
    using Step = void (*)(Base*);

    template <class T>
    static void Finished(Base* p) {
        static_cast<T*>(p)->Run.OnFinished();
    }
    // A figure question answered right and its verdict's pause over.
    template <class T>
    static void Answered(Base* p) {
        static_cast<T*>(p)->Run.OnJudged(true);
        static_cast<T*>(p)->Run.OnNext();
    }
    // Kana picking's countdown; on the first page KanaHits targets and
    // KanaMisses other characters touched; then each page ended with "次へ".
    static constexpr int KanaHits = 3;
    static constexpr int KanaMisses = 1;
    template <class T>
    static void KanaPage(Base* p) {
        auto& run = static_cast<T*>(p)->Run;
        if (!run.Playing()) {
            for (int i = 0; i < 5; ++i) run.CountdownTick();
            const auto& game = run.Game();
            int hits = KanaHits, misses = KanaMisses;
            for (int k = 0; k < 56 && k < game.Length(); ++k) {
                const bool target = game.Mark(k) & game.Target;
                if (target ? hits-- <= 0 : misses-- <= 0) continue;
                run.Touch(720, 602, 719 - (k / 7) * 90, (k % 7) * 86);
            }
        }
        run.Next();
    }
};

// Every press and double click a widget of `window` is given (not those the
// program drops before they arrive).
class Deliveries : public QObject {
public:
    explicit Deliveries(QWidget* window) {
        for (QWidget* w : window->findChildren<QWidget*>()) w->installEventFilter(this);
        window->installEventFilter(this);
    }
    std::vector<QPointer<QObject>> Reached;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            Reached.emplace_back(o);
        return false;
    }
};

// Two quick taps on w, as the window system sends them.
inline void DoubleTap(QWidget* w) {
    QWidget* top = w->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top->windowHandle()));
    // The first tap lands on w; the second goes to whatever the page it changed has there.
    const QPoint at = w->mapTo(top, w->rect().center());
    QWidget* hit = top->childAt(at);
    ASSERT_TRUE(hit == w || w->isAncestorOf(hit))
        << w->objectName().toStdString() << " is covered by "
        << (hit ? hit->objectName().toStdString() : std::string("nothing"));
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, at);
}

}  // namespace resultlayout
