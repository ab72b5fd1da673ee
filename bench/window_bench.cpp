// The windows' long operations against the floors they cannot go below,
// measured in the same run: storing record 999 with CONFIRM, against appending
// four lines with a flush, reading the file's lines, and filling a plain text
// view with the same lines in one go; SHOW and an amendment over 999 records
// against inserting their 2,998 coloured lines into a rich-text view in one
// edit block; CHECK and SHOW on a file with a line of 10 MB and on a file
// near the record file's size limit, whose cost must follow what the views
// show, not the lines' length; and reading a file far past the limit, whose
// refusal must cost no more than reading up to the limit.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <unistd.h>

#include "NumkeyCipher.h"
#include "PMamend.h"
#include "PMinput.h"
#include "RecordList.h"
#include "QRDL2Tmstr.h"
#include "PPData1.h"
#include "RecordFile.h"
#include "Text1252.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNumkey = 73;

class SilentMessages : public kvx::MessageBoxes {
public:
    bool AskYesNo(QWidget*, const QString&) override { return false; }
    void ShowMessage(QWidget*, const QString&) override {}
    void ShowError(QWidget*, const QString& text) override { errors << text; }
    QStringList errors;
};

class NoBrowser : public kvx::Browser {
public:
    bool Open(const QUrl&) override { return false; }
};

fs::path UniqueFolder(const char* purpose) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return fs::temp_directory_path() /
           (std::string("kvx_window_bench_") + purpose + "_" + std::to_string(::getpid()) + "_" + std::to_string(stamp));
}

kvx::RecordLines SampleRecord(int serial, kvx::RandomSource& random) {
    const std::string login = "user" + std::to_string(serial) + "@example.org";
    const std::string password = "Pw" + std::to_string(serial) + "!x";
    const kvx::StoredFields stored = kvx::EncipherRecordFields(serial, kNumkey, login, kvx::FamilyFlagOf(login), password,
                                                               kvx::FamilyFlagOf(password), random);
    return kvx::BuildRecordLines(serial, "https://site" + std::to_string(serial) + ".example.com/login",
                                 stored.loginText, stored.passwordText, random);
}

// The records with long websites, written in one go: one flush per record
// would make a file of megabytes take minutes to set up.
void WriteRecordFile(const fs::path& folder, int records, const std::function<std::size_t(int)>& websiteLength) {
    if (kvx::EnsureDataFolder(folder)) throw std::runtime_error("cannot create " + folder.string());
    kvx::RandomSource random;
    std::ofstream out(kvx::RecordFilePath(folder), std::ios::binary | std::ios::trunc);
    for (int serial = 1; serial <= records; ++serial) {
        kvx::RecordLines record = SampleRecord(serial, random);
        record.lines[0].append(websiteLength(serial), 'x');
        for (const std::string& line : record.lines) out << line << "\r\n";
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + folder.string());
}

// A record file of 998 records, written once and copied for every iteration;
// the files with long lines are written when a benchmark first needs them.
struct Files {
    fs::path master = UniqueFolder("master");
    fs::path work = UniqueFolder("work");
    fs::path longLine;
    fs::path nearTheLimit;
    fs::path pastTheLimit;

    Files() {
        kvx::RandomSource random;
        if (kvx::EnsureDataFolder(master)) throw std::runtime_error("cannot create " + master.string());
        for (int serial = 1; serial <= 998; ++serial)
            if (kvx::AppendRecord(master, SampleRecord(serial, random))) throw std::runtime_error("cannot append");
    }
    ~Files() {
        std::error_code ignored;
        for (const fs::path& folder : {master, work, longLine, nearTheLimit, pastTheLimit})
            if (!folder.empty()) fs::remove_all(folder, ignored);
    }
    // 30 records, record 15 with a website of 10 MB: a damaged file's line.
    const fs::path& LongLine() {
        if (longLine.empty()) {
            longLine = UniqueFolder("long_line");
            WriteRecordFile(longLine, kLongLineRecords, [](int serial) { return serial == 15 ? kTenMegabytes : 0; });
        }
        return longLine;
    }
    // 999 records with websites of about 15,700 characters: 15.3 MB, the
    // largest files read.
    const fs::path& NearTheLimit() {
        if (nearTheLimit.empty()) {
            nearTheLimit = UniqueFolder("near_the_limit");
            WriteRecordFile(nearTheLimit, 999, [](int) { return kNearTheLimitWebsite; });
        }
        return nearTheLimit;
    }
    // 999 records, then NUL bytes to 200 MB.
    const fs::path& PastTheLimit() {
        if (pastTheLimit.empty()) {
            pastTheLimit = UniqueFolder("past_the_limit");
            WriteRecordFile(pastTheLimit, 999, [](int) { return 0; });
            fs::resize_file(kvx::RecordFilePath(pastTheLimit), kTwoHundredMegabytes);
        }
        return pastTheLimit;
    }
    static constexpr int kLongLineRecords = 30;
    static constexpr std::size_t kTenMegabytes = 10u << 20;
    static constexpr std::size_t kNearTheLimitWebsite = (kvx::kMaxRecordFileBytes - (1u << 20)) / 999;
    static constexpr std::uintmax_t kTwoHundredMegabytes = 200u << 20;
    // The work folder holds the 998 records again.
    void Reset() const {
        fs::create_directories(work);
        fs::copy_file(kvx::RecordFilePath(master), kvx::RecordFilePath(work), fs::copy_options::overwrite_existing);
    }
    // The work folder holds a full file of 999 records.
    void ResetFull() const {
        Reset();
        kvx::RandomSource random;
        if (kvx::AppendRecord(work, SampleRecord(999, random))) throw std::runtime_error("cannot append record 999");
    }
};

Files* gFiles = nullptr;

// What a window needs around it: silent message boxes, no browser, the work
// folder, and the shared values.
struct Shell {
    explicit Shell(fs::path folder = gFiles->work) : context{std::move(folder), messages, browser} {}
    SilentMessages messages;
    NoBrowser browser;
    kvx::ShellContext context;
    kvx::PPData1 data;
};

void BM_ConfirmRecord999(benchmark::State& state) {
    Shell shell;
    for (auto _ : state) {
        state.PauseTiming();
        gFiles->Reset();
        auto window = std::make_unique<kvx::TFormPMINPUT>(shell.data, shell.context);
        window->show();
        auto field = [&](const char* name) { return window->findChild<QLineEdit*>(name); };
        // The Numkey as its field's rule would accept it; CONFIRM takes the three boxes as they are.
        shell.data.numkeyValue = kNumkey;
        window->findChild<QPushButton*>("ButtonNUMCONFIRM")->click();
        field("MaskEdit1")->setText("https://last.example.com");
        field("MaskEdit2")->setText("last-user");
        field("MaskEdit3")->setText("Last!Pass");
        QCoreApplication::processEvents();
        state.ResumeTiming();

        window->findChild<QPushButton*>("ButtonCONFIRM")->click();

        state.PauseTiming();
        std::vector<std::string> lines;
        kvx::ReadRecordLines(gFiles->work, lines);
        if (lines.size() != 999 * 4 || !shell.messages.errors.isEmpty()) state.SkipWithError("record 999 was not stored");
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConfirmRecord999)->Unit(benchmark::kMillisecond);

void BM_AppendFourLinesFlushed(benchmark::State& state) {
    kvx::RandomSource random;
    const kvx::RecordLines record = SampleRecord(999, random);
    for (auto _ : state) {
        state.PauseTiming();
        gFiles->Reset();
        state.ResumeTiming();
        if (kvx::AppendRecord(gFiles->work, record)) state.SkipWithError("append failed");
    }
}
BENCHMARK(BM_AppendFourLinesFlushed)->Unit(benchmark::kMillisecond);

void BM_ReadFileLines(benchmark::State& state) {
    gFiles->ResetFull();
    std::vector<std::string> lines;
    for (auto _ : state) {
        kvx::ReadRecordLines(gFiles->work, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    if (lines.size() != 999 * 4) state.SkipWithError("unexpected line count");
}
BENCHMARK(BM_ReadFileLines)->Unit(benchmark::kMillisecond);

void BM_FillPlainTextInOneGo(benchmark::State& state) {
    gFiles->ResetFull();
    std::vector<std::string> lines;
    kvx::ReadRecordLines(gFiles->work, lines);
    QPlainTextEdit view;
    view.resize(1000, 400);
    view.show();
    for (auto _ : state) {
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(lines.size()));
        for (const std::string& line : lines) texts << kvx::FromWindows1252(line);
        view.setPlainText(texts.join('\n'));
        view.moveCursor(QTextCursor::End);
        view.ensureCursorVisible();
    }
}
BENCHMARK(BM_FillPlainTextInOneGo)->Unit(benchmark::kMillisecond);

// The main window on a record file, with the views' work after each step
// (layout and painting, which Qt does when the handler has returned) counted.
struct CheckPanel {
    Shell shell;
    kvx::TFormQRDLmstr window;
    QPushButton* check;
    QPushButton* exit;
    QLineEdit* numkey;
    QPushButton* show;

    explicit CheckPanel(const fs::path& folder, benchmark::State& state)
        : shell(folder),
          window(shell.data, shell.context),
          check(window.findChild<QPushButton*>("ButtonCHECK")),
          exit(window.findChild<QPushButton*>("ButtonCHECKEXIT")),
          numkey(window.findChild<QLineEdit*>("MaskEdit4")),
          show(window.findChild<QPushButton*>("ButtonCONFIRM")) {
        window.show();
        if (!QTest::qWaitForWindowActive(&window)) state.SkipWithError("the main window did not become active");
    }
    void Check() {
        check->click();
        QCoreApplication::processEvents();
    }
    void ReadyToShow() {
        numkey->setFocus();
        numkey->setText(QString::number(kNumkey));
        QTest::keyClick(numkey, Qt::Key_Return);  // the Numkey rule shows SHOW
        QCoreApplication::processEvents();
    }
    void Show() {
        show->click();
        QCoreApplication::processEvents();
    }
    std::size_t Listed() const { return window.Listed().size(); }
};

// CHECK: the file read into the line table and shown in the raw view.
void RunCheckOpen(benchmark::State& state, const fs::path& folder, std::size_t lines) {
    CheckPanel panel(folder, state);
    for (auto _ : state) {
        panel.Check();
        state.PauseTiming();
        if (panel.shell.data.RecordLineTable.size() != lines) state.SkipWithError("CHECK did not load the file");
        panel.exit->click();
        state.ResumeTiming();
    }
}

// SHOW: every record deciphered, into the list and ListedRecords.
void RunShow(benchmark::State& state, const fs::path& folder, std::size_t records) {
    CheckPanel panel(folder, state);
    panel.Check();
    for (auto _ : state) {
        state.PauseTiming();
        panel.ReadyToShow();
        state.ResumeTiming();
        panel.Show();
    }
    const auto* list = panel.window.findChild<kvx::RecordListView*>("RichEdit1");
    if (panel.Listed() != records || list->LineCount() != static_cast<int>(1 + 3 * records))
        state.SkipWithError("SHOW did not list the records");
}

void BM_Show999(benchmark::State& state) {
    gFiles->ResetFull();
    RunShow(state, gFiles->work, 999);
}
BENCHMARK(BM_Show999)->Unit(benchmark::kMillisecond);

void BM_CheckOpen999(benchmark::State& state) {
    gFiles->ResetFull();
    RunCheckOpen(state, gFiles->work, 999 * 4);
}
BENCHMARK(BM_CheckOpen999)->Unit(benchmark::kMillisecond);

void BM_CheckOpenTenMegabyteLine(benchmark::State& state) {
    RunCheckOpen(state, gFiles->LongLine(), Files::kLongLineRecords * 4);
}
BENCHMARK(BM_CheckOpenTenMegabyteLine)->Unit(benchmark::kMillisecond);

void BM_ShowTenMegabyteLine(benchmark::State& state) {
    RunShow(state, gFiles->LongLine(), Files::kLongLineRecords);
}
BENCHMARK(BM_ShowTenMegabyteLine)->Unit(benchmark::kMillisecond);

void BM_CheckOpenFileNearTheLimit(benchmark::State& state) {
    RunCheckOpen(state, gFiles->NearTheLimit(), 999 * 4);
}
BENCHMARK(BM_CheckOpenFileNearTheLimit)->Unit(benchmark::kMillisecond);

void BM_ShowFileNearTheLimit(benchmark::State& state) { RunShow(state, gFiles->NearTheLimit(), 999); }
BENCHMARK(BM_ShowFileNearTheLimit)->Unit(benchmark::kMillisecond);

// The floor under both: reading that file's lines alone.
void BM_ReadFileNearTheLimit(benchmark::State& state) {
    std::vector<std::string> lines;
    for (auto _ : state) {
        kvx::ReadRecordLines(gFiles->NearTheLimit(), lines);
        benchmark::DoNotOptimize(lines.data());
    }
    if (lines.size() != 999 * 4) state.SkipWithError("unexpected line count");
}
BENCHMARK(BM_ReadFileNearTheLimit)->Unit(benchmark::kMillisecond);

// Reading a file of 200 MB, as every window's reader does: refused once
// the limit is passed.
void BM_RefuseFilePastTheLimit(benchmark::State& state) {
    std::vector<std::string> lines;
    for (auto _ : state) {
        const kvx::FileStatus refused = kvx::ReadRecordLines(gFiles->PastTheLimit(), lines);
        if (!refused) state.SkipWithError("the file was read");
    }
}
BENCHMARK(BM_RefuseFilePastTheLimit)->Unit(benchmark::kMillisecond);

void BM_DecipherAll999(benchmark::State& state) {
    gFiles->ResetFull();
    std::vector<std::string> lines;
    kvx::ReadRecordLines(gFiles->work, lines);
    for (auto _ : state) {
        std::vector<kvx::PlainFields> plain;
        for (const kvx::StoredRecord& record : kvx::GroupRecords(lines))
            plain.push_back(kvx::DecipherRecordFields(record.serial, kNumkey, record.loginText, record.passwordText));
        benchmark::DoNotOptimize(plain.data());
    }
}
BENCHMARK(BM_DecipherAll999)->Unit(benchmark::kMillisecond);

// The floor the record list was measured against while it was a rich-text
// document: its 2,998 coloured lines inserted in one edit block.
void BM_InsertColouredLines2998(benchmark::State& state) {
    QStringList texts;
    texts << "SERIAL/WEBSITE/LOGIN NAME/PASSWORD";
    for (int serial = 1; serial <= 999; ++serial) {
        const QString lead = QString::number(serial).rightJustified(3, '0') + ' ';
        texts << lead + "https://site" + QString::number(serial) + ".example.com/login"
              << lead + "user" + QString::number(serial) + "@example.org" << lead + "Pw" + QString::number(serial) + "!x";
    }
    QTextEdit list;
    list.resize(1000, 400);
    list.show();
    for (auto _ : state) {
        list.clear();
        QTextCursor cursor(list.document());
        cursor.beginEditBlock();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QTextCharFormat format;
            format.setForeground(i == 0 ? Qt::black : ((i - 1) / 3) % 2 == 0 ? Qt::blue : Qt::darkRed);
            if (i > 0) cursor.insertBlock(QTextBlockFormat(), format);
            cursor.insertText(texts[i], format);
        }
        cursor.endEditBlock();
    }
}
BENCHMARK(BM_InsertColouredLines2998)->Unit(benchmark::kMillisecond);

// Amending record 500 of 999 end to end, the list rebuilt and drawn, against
// copying the file with a flush and building the list of its records.
void BM_AmendMiddleRecord999(benchmark::State& state) {
    Shell shell;
    for (auto _ : state) {
        state.PauseTiming();
        gFiles->ResetFull();
        auto window = std::make_unique<kvx::TFormPPAMEND>(shell.data, shell.context);
        window->show();
        if (!QTest::qWaitForWindowActive(window.get())) state.SkipWithError("the amend window did not become active");
        auto field = [&](const char* name) { return window->findChild<QLineEdit*>(name); };
        field("MaskEdit4")->setText(QString::number(kNumkey));
        QTest::keyClick(field("MaskEdit4"), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // CONFIRM the Numkey: lists all
        field("MaskEditRECNUM")->setText("500");
        QTest::keyClick(field("MaskEditRECNUM"), Qt::Key_Return);
        field("MaskEdit3")->setText("Changed!500");
        QTest::keyClick(field("MaskEdit1"), Qt::Key_Return);
        QTest::keyClick(field("MaskEdit2"), Qt::Key_Return);
        QTest::keyClick(field("MaskEdit3"), Qt::Key_Return);  // the password rule shows CONFIRM
        auto* confirm = window->findChild<QPushButton*>("ButtonCONFIRM");
        if (!confirm->isVisible()) state.SkipWithError("CONFIRM was not offered");
        state.ResumeTiming();

        confirm->click();
        QCoreApplication::processEvents();

        state.PauseTiming();
        if (shell.data.RecordLookupTable.size() != 999 || shell.data.RecordLookupTable[499].password != "Changed!500" ||
            !shell.messages.errors.isEmpty())
            state.SkipWithError("record 500 was not amended");
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AmendMiddleRecord999)->Unit(benchmark::kMillisecond);

void BM_CopyFileFlushed(benchmark::State& state) {
    gFiles->ResetFull();
    std::string bytes;
    kvx::ReadRecordBytes(kvx::RecordFilePath(gFiles->work), bytes);
    const fs::path copy = gFiles->work / "copy.txt";
    for (auto _ : state) {
        std::string read;
        kvx::ReadRecordBytes(kvx::RecordFilePath(gFiles->work), read);
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        kvx::WriteAll(kvx::RealFileOps(), fd, read, "copy");
        ::fsync(fd);
        ::close(fd);
    }
    fs::remove(copy);
}
BENCHMARK(BM_CopyFileFlushed)->Unit(benchmark::kMillisecond);

void BM_BuildList999(benchmark::State& state) {
    gFiles->ResetFull();
    std::vector<std::string> lines;
    kvx::ReadRecordLines(gFiles->work, lines);
    kvx::RecordListView view;
    view.resize(1000, 400);
    view.show();
    for (auto _ : state) {
        view.Start();
        for (const kvx::StoredRecord& record : kvx::GroupRecords(lines)) {
            const kvx::PlainFields plain =
                kvx::DecipherRecordFields(record.serial, kNumkey, record.loginText, record.passwordText);
            view.Add(record.serial, record.website, plain.login, plain.password);
        }
        view.Finish(kvx::ListScroll::Top);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BuildList999)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Files files;
    gFiles = &files;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
