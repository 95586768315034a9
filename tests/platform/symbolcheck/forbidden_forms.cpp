// Ways of doing what scripts/check-symbols keeps to one place, each written as the Qt, C++,
// POSIX, libpq, ODBC and CUPS documentation shows it. Each "// row: RULE [FOLDER]" begins a
// function of its own; the test compiles every row alone into a scratch object of a program
// folder (FOLDER, else manager/) and expects the check to refuse it under RULE.
#include <cups/cups.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLockFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/Runvalues.h"
#include "platform/FileLayer.h"

// QtSvg is not installed here; its generator is declared as its header declares it.
class QSvgGenerator {
public:
    void setFileName(const QString& fileName);
};

extern char** environ;

// row: file
bool QFileByName(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::WriteOnly);
}
// row: file
bool QFileMadeUnique(const QString& p) {
    auto f = std::make_unique<QFile>(p);
    return f->open(QIODevice::ReadOnly);
}
// row: file
bool QFileCopied(const QString& a, const QString& b) { return QFile::copy(a, b); }
// row: file
bool QFileRenamed(const QString& a, const QString& b) { return QFile::rename(a, b); }
// row: file
bool QFileRemoved(const QString& p) { return QFile::remove(p); }
// row: file
bool QSaveFileCommitted(const QString& p) {
    QSaveFile f(p);
    return f.open(QIODevice::WriteOnly) && f.write("x", 1) == 1 && f.commit();
}
// row: file
bool QTemporaryFileOpened() {
    QTemporaryFile t;
    return t.open();
}
// row: file
bool QDirMadePath(const QString& p) { return QDir().mkpath(p); }
// row: file
bool QDirRemoved(const QString& p) { return QDir().remove(p); }
// row: file
bool QLockFileLocked(const QString& p) {
    QLockFile lock(p);
    return lock.tryLock();
}
// row: file
int QSettingsIni(const QString& p) {
    QSettings s(p, QSettings::IniFormat);
    return s.value("k").toInt();
}
// row: file
bool QImageSaved(const QImage& image, const QString& p) { return image.save(p); }
// row: file
bool QImageLoaded(const QString& p) { return !QImage(p).isNull(); }
// row: file
bool QPixmapSaved(const QPixmap& pixmap, const QString& p) { return pixmap.save(p, "PNG"); }
// row: file
bool QPixmapLoaded(const QString& p) { return !QPixmap(p).isNull(); }
// row: file
bool QIconByName(const QString& p) { return !QIcon(p).isNull(); }
// row: file
bool QImageWriterNamed(const QImage& image, const QString& p) {
    QImageWriter w;
    w.setFileName(p);
    return w.write(image);
}
// row: file
bool QImageWriterByName(const QImage& image, const QString& p) {
    QImageWriter w(p);
    return w.write(image);
}
// row: file
bool QImageReaderByName(const QString& p) {
    QImageReader r(p);
    return !r.read().isNull();
}
// row: file
bool QTextDocumentWriterByName(const QTextDocument& doc, const QString& p) {
    QTextDocumentWriter w(p);
    return w.write(&doc);
}
// row: file
bool QTextDocumentWriterNamed(const QTextDocument& doc, const QString& p) {
    QTextDocumentWriter w;
    w.setFileName(p);
    return w.write(&doc);
}
// row: file
void QSvgGeneratorNamed(QSvgGenerator& svg, const QString& p) { svg.setFileName(p); }
// row: file
bool QPdfWriterByName(const QString& p) {
    QPdfWriter w(p);
    return w.newPage();
}
// row: file
void QPrinterOutputFile(QPrinter& printer, const QString& p) { printer.setOutputFileName(p); }
// row: file
void QProcessOutputFile(QProcess& process, const QString& p) { process.setStandardOutputFile(p); }
// row: file
bool FstreamIn(const std::string& p) {
    std::ifstream in(p);
    return in.good();
}
// row: file
bool FstreamOpened(const std::string& p) {
    std::ofstream out;
    out.open(p, std::ios::binary);
    return out.good();
}
// row: file
bool FilesystemCopied(const std::string& a, const std::string& b) {
    return std::filesystem::copy_file(a, b);
}
// row: file
bool FilesystemRemoved(const std::string& p) { return std::filesystem::remove(p); }
// row: file
void FilesystemRenamed(const std::string& a, const std::string& b) {
    std::filesystem::rename(a, b);
}
// row: file
bool FilesystemFolders(const std::string& p) { return std::filesystem::create_directories(p); }
// row: file
void FilesystemLinked(const std::string& a, const std::string& b) {
    std::filesystem::create_symlink(a, b);
}
// row: file
bool Fopen(const char* p) {
    FILE* f = std::fopen(p, "r");
    return f && std::fclose(f) == 0;
}
// row: file
int OpenCall(const char* p) { return ::open(p, O_RDONLY | O_CLOEXEC); }
// row: file
int OpenCreating(const char* p) { return ::open(p, O_WRONLY | O_CREAT | O_TRUNC, 0644); }
// row: file
int OpenatCall(int dir, const char* p) { return ::openat(dir, p, O_RDONLY); }
// row: file
int CreatCall(const char* p) { return ::creat(p, 0600); }
// row: file
int Mkstemp(char* name) { return ::mkstemp(name); }
// row: file
char* Mkdtemp(char* name) { return ::mkdtemp(name); }
// row: file
int RenameCall(const char* a, const char* b) { return std::rename(a, b); }
// row: file
int UnlinkCall(const char* p) { return ::unlink(p); }
// row: file
int RemoveCall(const char* p) { return std::remove(p); }
// row: file
int SymlinkCall(const char* a, const char* b) { return ::symlink(a, b); }
// row: file
int LinkCall(const char* a, const char* b) { return ::link(a, b); }
// row: file
int MkdirCall(const char* p) { return ::mkdir(p, 0700); }
// row: file
int SqliteOpen(const char* p, sqlite3** db) { return sqlite3_open(p, db); }
// row: file
int SqliteOpenV2(const char* p, sqlite3** db) {
    return sqlite3_open_v2(p, db, SQLITE_OPEN_READWRITE, nullptr);
}
// row: print
bool PainterOnPrinter() {
    QPrinter out;
    QPainter painter(&out);
    return painter.isActive();
}
// row: print
bool PainterBegunOnPdf(const QString& p) {
    QPdfWriter pdf(p);
    QPainter painter;
    return painter.begin(&pdf);
}
// row: print
void DocumentPrinted(const QTextDocument& doc, QPagedPaintDevice* dev) { doc.print(dev); }
// row: print
int PreviewShown(QWidget* parent) {
    QPrintPreviewDialog preview(parent);
    return preview.exec();
}
// row: print
int CupsFilePrinted(const char* printer, const char* p) {
    return cupsPrintFile(printer, p, "job", 0, nullptr);
}
// row: connection
PGconn* Connectdb(const char* conninfo) { return PQconnectdb(conninfo); }
// row: connection
PGconn* ConnectdbParams(const char* const* keys, const char* const* values) {
    return PQconnectdbParams(keys, values, 0);
}
// row: connection
PGconn* ConnectStart(const char* conninfo) { return PQconnectStart(conninfo); }
// row: connection
PGconn* SetdbLogin(const char* host, const char* user) {
    return PQsetdbLogin(host, "5432", nullptr, nullptr, "velmora", user, nullptr);
}
// row: connection
PGPing Ping(const char* conninfo) { return PQping(conninfo); }
// row: connection
PGPing PingParams(const char* const* keys, const char* const* values) {
    return PQpingParams(keys, values, 0);
}
// row: odbc
SQLRETURN DriverConnect(SQLHDBC dbc, SQLCHAR* text) {
    SQLCHAR out[1024];
    SQLSMALLINT n = 0;
    return SQLDriverConnect(dbc, nullptr, text, SQL_NTS, out, sizeof out, &n, SQL_DRIVER_NOPROMPT);
}
// row: odbc
SQLRETURN Connect(SQLHDBC dbc, SQLCHAR* dsn) {
    return SQLConnect(dbc, dsn, SQL_NTS, nullptr, 0, nullptr, 0);
}
// row: process
int Popen(const char* command) {
    FILE* p = ::popen(command, "r");
    return p ? ::pclose(p) : -1;
}
// row: process
int SystemCall(const char* command) { return std::system(command); }
// row: process
bool QProcessStarted(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForStarted();
}
// row: process
bool QProcessDetached(const QString& program) { return QProcess::startDetached(program, {}); }
// row: process
int Spawned(pid_t* pid, const char* program, char* const* argv) {
    return posix_spawn(pid, program, nullptr, nullptr, argv, environ);
}
// row: process
int Executed(const char* program, char* const* argv) { return ::execvp(program, argv); }
// row: process
pid_t Forked() { return ::fork(); }
// row: process
bool UrlOpened(const QString& p) { return QDesktopServices::openUrl(QUrl::fromLocalFile(p)); }
// row: loader
void TrainingParaAdded(client::TrainingRunRules& rules) {
    client::AddTrainingPara(rules, 1, 2, false);
}
// row: loader
const char* TrainingRulesStatement() { return client::kTrainingRulesSelect; }
// row: holm-words standalone
const char* SystemWords(int error) { return std::strerror(error); }
// row: holm-words standalone
std::string LayerWords(int error) { return platform::ReadErrorReason(error); }
