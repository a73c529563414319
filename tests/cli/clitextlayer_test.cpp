// velnor-cli save --ocr: a black-and-white A4 page of known text saved through the simulator
// becomes a searchable PDF whose page image is byte for byte the one of a save without --ocr;
// a kill while the text is being recognized, with delete after save on, loses nothing: the
// document stays in its box and no file appears under an output name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <thread>

#include "tests/cli/clienv.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/tempfolder.h"
#include "tools/mfpsim/simulatorstore.h"
#include "tools/pagemaker/pagemaker.h"

namespace {

// SetUp stores the only document under this fileId with the file name "0501", which the tests pass
// to the CLI and which InBox looks for in the list output.
constexpr std::uint32_t kDocument = 0x0501;

// Waits at most 60 seconds and returns only standard output; the exit code and standard error are
// dropped, so a program that fails to start or times out yields whatever output was read, often
// nothing.
std::string Tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
}

// Returns bare file names of regular files matching *.pdf directly in the folder, not paths;
// callers join a name back onto its TempFolder with file().
QStringList Pdfs(const std::filesystem::path& folder) {
    return QDir(QString::fromStdString(folder.string()))
        .entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

// SetUp builds a store with one box holding one bitonal page, starts the simulator on that store
// and points the CLI program folder at it, so each test runs the real CLI against that single
// document.
class CliTextLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            // The inner block ends the SimulatorStore's lifetime before the simulator process is
            // started on the same path.
            SimulatorStore store(store_.path());
            ASSERT_TRUE(store.addBox({1, "Letters", 0, ""}));
            // The first body line is the one the searchable test later finds again through
            // pdftotext.
            const QImage page = pagemaker::renderTextPage(
                QStringLiteral("Harbour Office"),
                {QStringLiteral("The annual inspection of the harbour cranes is due in April."),
                 QStringLiteral("Please confirm the delivery address before Friday.")},
                300);
            // The page is reduced to one bit per pixel before being wrapped as a black-and-white
            // TIFF at 300 by 300 dpi.
            const pagemaker::Bytes tiff =
                pagemaker::makeBlackWhiteTiff(pagemaker::toBitonal(page), 300, 300);
            StoredDocument document;
            document.fileId = kDocument;
            document.folderId = 1;
            document.fileName = "0501";
            document.timestamp = "2012/05/01 10:00:00";
            document.imageFormat = 0;
            // The pixel size and resolution recorded for the document are those of the rendered
            // page, so they agree with the TIFF bytes.
            document.xPixel = page.width();
            document.yPixel = page.height();
            document.xResolution = 300;
            document.yResolution = 300;
            // The list holds one string of TIFF bytes, so the document has exactly one page.
            ASSERT_TRUE(store.addDocument(document, {std::string(tiff.begin(), tiff.end())}));
        }
        // seedDemo is off, so the simulator serves only the box written above.
        simulator_ = std::make_unique<SimulatorProcess>(SimulatorOptions{
            .store = store_.path(), .seedDemo = false, .misbehave = {}, .extraArgs = {}});
        ASSERT_TRUE(simulator_->running()) << simulator_->error();
        folder_.writeProfile(NetworkProfile(simulator_->host(), simulator_->port()));
    }

    // A plain substring search over the whole list output; any "0501" anywhere counts as present.
    bool InBox() const {
        const CliResult list = folder_.run({"list", "Letters"});
        return list.out.find("0501") != std::string::npos;
    }

    TempFolder store_{"cli-ocr-store"};
    TempFolder plain_{"cli-ocr-plain"};
    TempFolder searchable_{"cli-ocr-out"};
    CliProgramFolder folder_;
    std::unique_ptr<SimulatorProcess> simulator_;
};

// The save without --ocr runs first and gives the reference page image.
TEST_F(CliTextLayerTest, SaveWithOcrWritesASearchablePdfWithTheSamePageImage) {
    const CliResult plain = folder_.run({"save", "Letters", "0501", "--to", plain_.path().string()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const CliResult searchable =
        folder_.run({"save", "Letters", "0501", "--to", searchable_.path().string(), "--ocr",
                     "eng", "--jobs", "2", "--json"});
    ASSERT_EQ(searchable.exitCode, 0) << searchable.err;
    EXPECT_EQ(searchable.out.find("textLayer"), std::string::npos) << searchable.out;
    // Exactly one PDF in each folder, so front() names the file each save wrote.
    ASSERT_EQ(Pdfs(plain_.path()).size(), 1);
    ASSERT_EQ(Pdfs(searchable_.path()).size(), 1);
    const QString plainPdf = QString::fromStdString(plain_.file(Pdfs(plain_.path()).front().toStdString()));
    const QString pdf = QString::fromStdString(searchable_.file(Pdfs(searchable_.path()).front().toStdString()));

    // simplified() collapses line breaks and runs of spaces into single spaces, so the phrase is
    // found however the extracted text is laid out.
    const std::string text = QString::fromStdString(Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}))
                                 .simplified()
                                 .toStdString();
    EXPECT_NE(text.find("annual inspection of the harbour cranes"), std::string::npos) << text;
    // qpdf --check must exit with 0; its output is printed only when it does not.
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    // The Group 4 data as pdfimages writes it, from both saves.
    Tool(QStringLiteral("pdfimages"), {QStringLiteral("-all"), plainPdf, plainPdf + QStringLiteral("-img")});
    // With -all, pdfimages writes each image in its stored encoding, so a CCITT page image becomes
    // "<prefix>-000.ccitt" and the two files compare the encoded data rather than decoded pixels.
    Tool(QStringLiteral("pdfimages"), {QStringLiteral("-all"), pdf, pdf + QStringLiteral("-img")});
    QFile a(plainPdf + QStringLiteral("-img-000.ccitt"));
    QFile b(pdf + QStringLiteral("-img-000.ccitt"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // Byte equality shows that adding the text layer left the encoded page image unchanged.
    EXPECT_TRUE(a.readAll() == b.readAll());
}

TEST_F(CliTextLayerTest, KillDuringRecognitionWithDeleteAfterSaveKeepsTheDocument) {
    // The recognizer keeps each page's text in a temporary folder of its own: its appearance in
    // the child's TMPDIR shows that recognition has begun.
    TempFolder tmp{"cli-ocr-tmp"};
    // The CLI is started directly rather than through folder_.run so it can be killed while
    // running and given its own TMPDIR.
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmp.path().string()));
    cli.setProcessEnvironment(environment);
    // With --jobs 1 the first folder in TMPDIR marks the start of recognition of the only page.
    cli.start(QString::fromStdString((folder_.path() / "velnor-cli").string()),
              {QStringLiteral("save"), QStringLiteral("Letters"), QStringLiteral("0501"),
               QStringLiteral("--to"), QString::fromStdString(searchable_.path().string()),
               QStringLiteral("--ocr"), QStringLiteral("eng"), QStringLiteral("--jobs"),
               QStringLiteral("1"), QStringLiteral("--delete-after-save")});
    ASSERT_TRUE(cli.waitForStarted());
    const QDir watched(QString::fromStdString(tmp.path().string()));
    bool recognizing = false;
    // Polls every 10 ms for up to 3000 rounds, about 30 seconds, and stops early once a subfolder
    // appears or the CLI is no longer running; a CLI that finishes first leaves recognizing false
    // and fails the assertion below.
    for (int i = 0; i < 3000 && !recognizing && cli.state() == QProcess::Running; ++i) {
        recognizing = !watched.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(recognizing) << "recognition never began";
    // On Unix QProcess::kill sends SIGKILL, so the CLI gets no chance to clean up or finish the
    // save.
    cli.kill();
    ASSERT_TRUE(cli.waitForFinished(10000));

    // The document must still be listed, no PDF may exist under the output folder, and the
    // simulator's log must hold no DELETE.
    EXPECT_TRUE(InBox());
    EXPECT_TRUE(Pdfs(searchable_.path()).isEmpty());
    for (const LoggedRequest& request : simulator_->requests()) {
        EXPECT_NE(request.command, "DELETE");
    }
}

}  // namespace
