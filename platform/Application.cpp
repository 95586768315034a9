#include "platform/Application.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>
#include <map>
#include <vector>

#include "platform/JapaneseExtras.h"
#include "platform/NamedMutex.h"
#include "platform/Windowhints.h"

namespace platform {
namespace {
QString& Title() {
    static QString title;
    return title;
}

constexpr char kKeepShown[] = "solvaneKeepShown";
constexpr char kModelessBox[] = "solvaneModelessBox";

constexpr Qt::WindowFlags kBoxButtons = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
constexpr Qt::WindowFlags kNoMinMax = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                      Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint;

// Dialogs of every kind: Qt's, ours, and windows of the dialog type (a progress window).
bool IsBox(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return qobject_cast<const QDialog*>(w) != nullptr || type == Qt::Dialog || type == Qt::Sheet ||
           type == Qt::Tool;
}

bool Governed(const QWidget* w) { return w && w->isWindow() && (IsBox(w) || IsKeptShown(w)); }

// The window and those it stands above, the outermost first: a window
// manager minimises them together.
std::vector<QPointer<QWidget>> Chain(QWidget* w) {
    std::vector<QPointer<QWidget>> chain;
    for (QWidget* x = w; x; x = x->parentWidget() ? x->parentWidget()->window() : nullptr)
        chain.insert(chain.begin(), x);
    return chain;
}

void Unminimise(QWidget* w) {
    if (w->windowState() & Qt::WindowMinimized)
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

void ShowAgain(QWidget* w) {
    const std::vector<QPointer<QWidget>> chain = Chain(w);
    for (const QPointer<QWidget>& x : chain) {
        if (!x || !x->isVisible()) continue;
        Unminimise(x);
        x->raise();
    }
    if (w->isVisible()) w->activateWindow();
}

class WindowRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::WindowStateChange && e->type() != QEvent::Show) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!Governed(w)) return false;
        if (e->type() == QEvent::Show) {
            // A box made elsewhere (Qt's own dialogs) gets the box's buttons on
            // its window as it appears.
            if (IsBox(w) && (w->windowFlags() & kNoMinMax))
                if (QWindow* h = w->windowHandle())
                    h->setFlags((h->flags() & ~kNoMinMax) | kBoxButtons);
            // Said in the hints the window manager reads, before it maps the
            // box and again once it has (Qt writes its own on the way). The
            // full-screen windows are frameless, and are maximised to fill the
            // screen, so they keep what Qt asks.
            if (IsBox(w)) {
                AskNoMinimiseMaximise(w);
                QPointer<QWidget> p = w;
                QTimer::singleShot(0, w, [p] { AskNoMinimiseMaximise(p); });
            }
            return false;
        }
        if (w->windowState() & Qt::WindowMinimized) {
            // After the window system has finished minimising: undone at once.
            QPointer<QWidget> p = w;
            QTimer::singleShot(0, w, [p] {
                if (p) ShowAgain(p);
            });
        }
        return false;
    }
};

int g_answered = 0;

std::map<int, QPointer<QSocketNotifier>>& Knocks() {
    static std::map<int, QPointer<QSocketNotifier>> notifiers;
    return notifiers;
}

void Answer(int listenFd) {
    const int c = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) return;
    ucred peer{};
    socklen_t len = sizeof peer;
    // Only this account (or root) may call the program to the front.
    const bool ours = getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 &&
                      (peer.uid == geteuid() || peer.uid == 0);
    close(c);
    if (!ours) return;
    ++g_answered;
    BringProgramToFront();
}

void OnListener(int fd, bool open) {
    auto& knocks = Knocks();
    if (!open) {
        if (auto it = knocks.find(fd); it != knocks.end()) {
            delete it->second.data();
            knocks.erase(it);
        }
        return;
    }
    if (!QCoreApplication::instance() || knocks.count(fd)) return;
    auto* n = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(n, &QSocketNotifier::activated, n, [fd] { Answer(fd); });
    knocks[fd] = n;
}

}  // namespace

void SetApplicationTitle(const QString& title) { Title() = title; }
QString ApplicationTitle() { return Title(); }

bool InstallJapanese() {
    InstallWindowRules();
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    // One translator per application object; it goes with the object.
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto* translator = new QTranslator(app);
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    InstallJapaneseExtras(app);
    return true;
}

void InstallWindowRules() {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    static QPointer<WindowRules> installed;
    if (installed) return;
    installed = new WindowRules(app);
    app->installEventFilter(installed);
    // Showing the desktop and shading hide a window as a minimise does, and are undone alike.
    UndoHidingByWindowManager(&Governed);
    NamedMutex::SetFrontListener(&OnListener);
}

void KeepShown(QWidget* window) {
    window->setProperty(kKeepShown, true);
    Qt::WindowFlags flags = window->windowFlags() & ~kNoMinMax;
    // Without these a window system gives a plain window every button.
    if (!(flags & Qt::FramelessWindowHint)) flags |= kBoxButtons;
    window->setWindowFlags(flags);
}

bool IsKeptShown(const QWidget* window) { return window->property(kKeepShown).toBool(); }

void SetBoxWindowFlags(QWidget* box) {
    box->setWindowFlags((box->windowFlags() & ~kNoMinMax) | Qt::Dialog | kBoxButtons);
}

void MarkModelessBox(QWidget* box) {
    SetBoxWindowFlags(box);
    box->setProperty(kModelessBox, true);
}

bool IsMarkedModelessBox(const QWidget* box) { return box->property(kModelessBox).toBool(); }

void BringProgramToFront() {
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* main = nullptr;
    // Main windows first, then the boxes above them, the one waited on last.
    for (const bool boxes : {false, true}) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || IsBox(w) != boxes || w == modal) continue;
            const Qt::WindowType type = w->windowType();
            if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop ||
                type == Qt::SplashScreen)
                continue;
            Unminimise(w);
            w->raise();
            if (!boxes && !main) main = w;
        }
    }
    QWidget* front = modal ? modal : main;
    if (!front) return;
    Unminimise(front);
    front->raise();
    front->activateWindow();
}

int FrontRequestsAnswered() { return g_answered; }

}  // namespace platform
