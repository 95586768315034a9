/*
 * Watches a print in the CUPS queue and turns what the queue and printer report into one message
 * for the user. The highest job id is noted before printing; afterwards a timer repeatedly finds
 * the new job, reads the printer's attributes and has the combined view judged. The judging uses
 * only its arguments, so it needs no print system. Following ends with the first verdict that is
 * over, and the text is handed on only when there is trouble. The timer needs a running event loop
 * on the thread that started the following.
 */
#include "platform/PrintJob.h"

#include <cups/cups.h>

#include <QCoreApplication>
#include <QTimer>

#include "platform/Clock.h"

namespace platform {

namespace {

QByteArray Local(const QString& s) { return s.toLocal8Bit(); }

// Get-Printer-Attributes for the printer's state, reasons and whether it takes jobs.
void ReadPrinter(const QString& printer, PrintJobView& view) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", Local(printer).constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-state-reasons",
                                         "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(wanted)), nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // Without an answer the view keeps its defaults, state 0 and accepting, so a silent print
    // server is not mistaken for a printer that refuses jobs.
    if (!response) return;
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        view.PrinterState = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i) {
            const QString reason = QString::fromUtf8(ippGetString(a, i, nullptr));
            // "none" is the IPP keyword for having no reasons, so the list stays empty for it.
            if (reason != QLatin1String("none")) view.PrinterReasons << reason;
        }
    if (ipp_attribute_t* a =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        view.Accepting = ippGetBoolean(a, 0) != 0;
    // The strings read above belong to the response; they have been copied into QStrings before it
    // is freed.
    ippDelete(response);
}

// A reason with its severity suffix taken off (media-jam-error -> media-jam).
QString Bare(const QString& reason) {
    for (const char* suffix : {"-error", "-warning", "-report"})
        if (reason.endsWith(QLatin1String(suffix)))
            return reason.left(reason.size() - static_cast<int>(qstrlen(suffix)));
    return reason;
}

// What a printer's trouble is called, or "" when its reasons name none.
QString TroubleOfReasons(const QStringList& reasons) {
    static const std::pair<const char*, const char*> known[] = {
        {"media-empty", "用紙がありません"},
        {"media-needed", "用紙がありません"},
        {"media-jam", "紙が詰まっています"},
        {"toner-empty", "トナーがありません"},
        {"marker-supply-empty", "インクまたはトナーがありません"},
        {"door-open", "カバーが開いています"},
        {"cover-open", "カバーが開いています"},
        {"output-area-full", "排紙トレイがいっぱいです"},
    };
    // The printer's order decides, not the table's: the first reported reason found in the table
    // gives the text.
    for (const QString& r : reasons)
        for (const auto& [name, text] : known)
            if (Bare(r) == QLatin1String(name)) return QString::fromUtf8(text);
    // Unknown errors are looked at only after the whole list was searched for known ones, so
    // "foo-error" followed by "media-jam-warning" is still told as a paper jam. Unknown warnings
    // and reports are not a trouble.
    for (const QString& r : reasons)
        if (r.endsWith(QLatin1String("-error"))) return QStringLiteral("プリンタに異常があります");
    return {};
}

bool Unreachable(const QStringList& reasons) {
    for (const QString& r : reasons) {
        const QString b = Bare(r);
        if (b == QLatin1String("connecting-to-device") || b == QLatin1String("offline") ||
            b == QLatin1String("timed-out") || b == QLatin1String("shutdown"))
            return true;
    }
    return false;
}

// A printer that is connecting, a job not yet listed: this long before either is a trouble.
constexpr double kGraceSeconds = 8;
constexpr double kStuckSeconds = 30;
constexpr uint32_t kFollowMs = 120 * 1000;
constexpr int kLookEveryMs = 500;

}  // namespace

// Counts this user's finished jobs as well as waiting ones, so that none of them can pass for the
// new print: with jobs 11 and 14 listed, the mark is 14 and only a higher id is taken. An empty
// list gives 0.
PrintJobMark MarkPrintJobs(const QString& printer) {
    PrintJobMark mark{printer, 0};
    cups_job_t* jobs = nullptr;
    const int n =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Local(printer).constData(), 1, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < n; ++i) mark.LastJob = std::max(mark.LastJob, jobs[i].id);
    cupsFreeJobs(n, jobs);
    return mark;
}

PrintJobView LookAtPrintJob(const PrintJobMark& mark, const QString& title, int knownJob) {
    PrintJobView view;
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Local(mark.Printer).constData(), 1,
                               CUPS_WHICHJOBS_ALL);
    const QByteArray wantedTitle = Local(title);
    for (int i = 0; i < n; ++i) {
        const cups_job_t& j = jobs[i];
        const bool ours =
            knownJob ? j.id == knownJob
                     : j.id > mark.LastJob && (wantedTitle.isEmpty() || wantedTitle == j.title);
        // The job list's order is not relied on; the lowest matching id wins. With a mark of 14
        // and jobs 16 and 15 under the same title, 15 is taken. Once the caller knows the id, only
        // that job matches, whatever its title.
        if (ours && (view.Job == 0 || j.id < view.Job)) {
            view.Job = j.id;
            view.JobState = j.state;
        }
    }
    cupsFreeJobs(n, jobs);
    ReadPrinter(mark.Printer, view);
    return view;
}

QString PrintTroubleMessage(const QString& trouble) {
    // The prefix put on by the queued verdicts is the only sign that the job may still print, so
    // it must stay at the start of their text.
    if (trouble.startsWith(QString::fromUtf8(kStillQueued))) return trouble;
    return QStringLiteral("印刷できませんでした。\n") + trouble;
}

PrintJobVerdict JudgePrintJob(const QString& printer, const PrintJobView& v, double waited) {
    const auto say = [&](const char* text) {
        return PrintJobVerdict{QString::fromUtf8(text).arg(printer), true};
    };
    // A job the queue still holds prints once its printer can: told so, and how to stop it.
    const auto queued = [&](const QString& why) {
        // The numbered places are filled in the appended literal alone. The reason in front
        // already contains the printer's name and is not searched again, so a percent sign in that
        // name does no harm.
        return PrintJobVerdict{
            QString::fromUtf8(kStillQueued) + why +
                QStringLiteral("\nこの印刷（ジョブ %1）はプリンタの印刷待ちに残っていて、"
                               "プリンタが使えるようになると後から印刷されます。"
                               "印刷しないときは、デスクトップの「プリンター」の設定で"
                               "プリンタ「%2」の印刷待ちを開き、ジョブ %1 を取り消してください。")
                    .arg(v.Job)
                    .arg(printer),
            true};
    };
    const auto queuedSay = [&](const char* text) {
        return queued(QString::fromUtf8(text).arg(printer));
    };
    if (v.Job == 0) {
        // A refusal is told at once, without the grace time, since waiting would not make the job
        // appear. When the printer is also not accepting jobs, that text is preferred.
        if (v.Refused || !v.Accepting)
            return say(v.Accepting ? "プリンタ「%1」が印刷を受け付けませんでした。"
                                   : "プリンタ「%1」が印刷を受け付けていません。"
                                     "プリンタの管理者に確かめてください。");
        if (waited < kGraceSeconds) return {};
        return say("プリンタ「%1」に印刷が届いていません。プリンタの状態を確かめてください。");
    }
    switch (v.JobState) {
        case IPP_JSTATE_COMPLETED:
            // Over without a trouble: the following ends and nothing is told.
            return {{}, true};
        case IPP_JSTATE_CANCELED:
            return say("プリンタ「%1」での印刷が取り消されました。");
        case IPP_JSTATE_ABORTED:
            return say(
                "プリンタ「%1」での印刷が中止されました。"
                "プリンタの状態を確かめて、もう一度印刷してください。");
        // Held and stopped jobs are still in the queue, so unlike cancelled and aborted ones they
        // get the text on how to remove them.
        case IPP_JSTATE_HELD:
            return queuedSay(
                "プリンタ「%1」で印刷が保留されています。プリンタの管理者に確かめてください。");
        case IPP_JSTATE_STOPPED:
            return queuedSay(
                "プリンタ「%1」で印刷が止まっています。プリンタの状態を確かめてください。");
        default:
            break;
    }
    // Pending or processing: the printer says whether it is waiting on something.
    if (v.PrinterState == IPP_PSTATE_STOPPED)
        return queuedSay(
            "プリンタ「%1」が一時停止しているため、印刷が待たされています。"
            "プリンタの管理者に確かめてください。");
    if (const QString trouble = TroubleOfReasons(v.PrinterReasons); !trouble.isEmpty())
        return queued(
            QStringLiteral("プリンタ「%1」で印刷が進みません（%2）。プリンタを確かめてください。")
                .arg(printer, trouble));
    // Tested after the named troubles, which need no waiting. A printer reporting
    // "connecting-to-device" is let be at 5 seconds and told of at 8; without any reason the same
    // job is told of at 30.
    if (waited >= kGraceSeconds && Unreachable(v.PrinterReasons))
        return queuedSay(
            "プリンタ「%1」に接続できないため、印刷が待たされています。"
            "プリンタの電源と接続を確かめてください。");
    // A printer that cannot be reached often names no reason at all (its backend only retries):
    // a report's few pages that still wait after this long sit in the queue.
    if (waited >= kStuckSeconds)
        return queuedSay(
            "プリンタ「%1」で印刷が進んでいません。"
            "プリンタの電源と接続を確かめてください。");
    return {};
}

// Call it on the thread that printed, before another CUPS request is made: the refusal is read
// from that thread's last CUPS error, which the first look would overwrite.
QPointer<QObject> FollowPrintJob(const PrintJobMark& mark, const QString& title,
                                 std::function<void(const QString& trouble)> tell) {
    // The submission's own answer, left by the print system on this thread.
    const bool refused = cupsLastError() >= IPP_STATUS_ERROR_BAD_REQUEST;
    // The application owns the follower, so it is destroyed with it at the latest; the returned
    // QPointer turns null once the follower is gone.
    auto* follower = new QObject(QCoreApplication::instance());
    auto* timer = new QTimer(follower);
    // The platform's tick counter, which tests move, measures the wait.
    const uint32_t sent = TickCount();
    // Shared because the lambda captures by value and is copied into the connection; the id found
    // by one look has to reach the next.
    auto job = std::make_shared<int>(0);
    auto look = [=] {
        PrintJobView view = LookAtPrintJob(mark, title, *job);
        view.Refused = refused;
        if (view.Job) *job = view.Job;
        // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFF00 to 0x100 gives
        // 512 ms.
        const uint32_t elapsed = TickCount() - sent;
        const PrintJobVerdict verdict = JudgePrintJob(mark.Printer, view, elapsed / 1000.0);
        if (!verdict.Over && elapsed < kFollowMs) return;
        // Stopped before telling, since an event loop inside tell would otherwise let the timer
        // fire again and tell the same trouble twice.
        timer->stop();
        // The box may run an event loop of its own: the follower goes once it is answered.
        if (!verdict.Trouble.isEmpty()) tell(verdict.Trouble);
        follower->deleteLater();
    };
    QObject::connect(timer, &QTimer::timeout, follower, look);
    timer->start(kLookEveryMs);
    return follower;
}

}  // namespace platform
