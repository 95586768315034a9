#pragma once
// A print sent to a printer of the print system (CUPS) is followed after it left: the carer is
// told, in Japanese and naming the printer, when the job stops, is held, cancelled or refused,
// or waits on a printer that cannot be reached; nothing is said when it completes.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace platform {

// The jobs a printer held before a print was sent: the first of ours after LastJob is the print.
struct PrintJobMark {
    QString Printer;
    int LastJob = 0;
};
PrintJobMark MarkPrintJobs(const QString& printer);

// What the print system says of a job and its printer at one moment.
struct PrintJobView {
    int Job = 0;       // 0 while none was found
    int JobState = 0;  // IPP job-state: 3 pending, 4 held, 5 processing, 6 stopped, 7 cancelled,
                       // 8 aborted, 9 completed
    int PrinterState = 0;  // 3 idle, 4 processing, 5 stopped (paused)
    QStringList PrinterReasons;
    bool Accepting = true;
    bool Refused = false;  // the print system refused the job when it was sent
};
PrintJobView LookAtPrintJob(const PrintJobMark& mark, const QString& title, int knownJob);

struct PrintJobVerdict {
    QString Trouble;    // for the carer; empty while nothing is wrong
    bool Over = false;  // nothing more to follow
};
// waited: seconds since the print was sent. A printer that is only connecting or a job not yet
// listed is given a little time before it is called a trouble, a job still waiting half a
// minute is one.
PrintJobVerdict JudgePrintJob(const QString& printer, const PrintJobView& view, double waited);

// How a verdict of a job that the queue still holds begins ("not printed yet", not "failed").
inline constexpr const char* kStillQueued = "印刷はまだ終わっていません。\n";
// The box's text for a trouble told by the follower: a job still queued as such, any other
// trouble as a print that failed.
QString PrintTroubleMessage(const QString& trouble);

// Follows the job sent to mark.Printer after mark (call right after the print was sent) for up
// to two minutes; tell gets at most one text. The follower is gone when the following is over.
QPointer<QObject> FollowPrintJob(const PrintJobMark& mark, const QString& title,
                                 std::function<void(const QString& trouble)> tell);

}  // namespace platform
