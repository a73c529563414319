/*
 * Builds the fixture shared by the command tests: page pixels are generated once per program, then
 * encoded once into colour JPEG and black-and-white TIFF bytes. Each SetUp writes one box and
 * three documents from those bytes into the simulator store at store_->path(). The helpers drive
 * the window's box tree, document list and page-range controls, and read back the simulator's
 * request log, the message-box calls and the store. SaveDialogScript replaces the save-file
 * interceptor for its lifetime and puts the previous one back on destruction; ProgressOk presses
 * OK once the progress dialog reports success.
 */
#include "tests/commands/commandstestenv.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "tools/mfpsim/simulatorstore.h"

namespace {

// Serves both as the resolution the pages are encoded at and as the resolution stored with each
// document, so the two always agree.
constexpr int kDpi = 200;

// Copies the encoder's byte buffer into a std::string, the per-page form that addDocument takes
// here.
std::string Bytes(const pagemaker::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The page files of the real documents, made once per test program.
struct PageFiles {
    std::vector<std::string> colour;
    std::vector<std::string> mono;
    std::string landscape;
};

}  // namespace

// The function-local static is built on the first call and then shared by every test in the
// program; the page number seeds the pattern, so pages 1 to 5 differ.
std::vector<pagemaker::RgbImage>& CommandsTest::ColourPages() {
    static std::vector<pagemaker::RgbImage> pages = [] {
        std::vector<pagemaker::RgbImage> made;
        for (std::uint32_t page = 1; page <= 5; ++page) {
            made.push_back(pagemaker::texturedPattern(240, 320, page));
        }
        return made;
    }();
    return pages;
}

// Same scheme as the colour pages, at 1654 x 2339 with a text-like pattern.
std::vector<pagemaker::BitonalImage>& CommandsTest::MonoPages() {
    static std::vector<pagemaker::BitonalImage> pages = [] {
        std::vector<pagemaker::BitonalImage> made;
        for (std::uint32_t page = 1; page <= 5; ++page) {
            made.push_back(pagemaker::textLikePattern(1654, 2339, page));
        }
        return made;
    }();
    return pages;
}

// Width and height are swapped relative to the mono pages, and seed 99 keeps its pattern apart
// from theirs.
pagemaker::BitonalImage& CommandsTest::LandscapePage() {
    static pagemaker::BitonalImage page = pagemaker::textLikePattern(2339, 1654, 99);
    return page;
}

void CommandsTest::SetUp() {
    // The base setup runs first; after a fatal failure there, nothing is written to the store.
    UiTest::SetUp();
    if (HasFatalFailure()) {
        return;
    }
    // Encoding is the costly step, so this static runs once per program, on the first SetUp, and
    // reuses the cached pixels.
    static const PageFiles files = [] {
        PageFiles made;
        for (const pagemaker::RgbImage& page : ColourPages()) {
            made.colour.push_back(Bytes(pagemaker::makeColourJpeg(page, kDpi, kDpi)));
        }
        for (const pagemaker::BitonalImage& page : MonoPages()) {
            made.mono.push_back(Bytes(pagemaker::makeBlackWhiteTiff(page, kDpi, kDpi)));
        }
        made.landscape = Bytes(pagemaker::makeBlackWhiteTiff(LandscapePage(), kDpi, kDpi));
        return made;
    }();

    SimulatorStore store(store_->path());
    ASSERT_TRUE(store.addBox({realbox::kBox, "Real", 1, ""}));
    // ASSERT_TRUE inside the lambda returns only from the lambda, so a failed addDocument fails
    // the test but the remaining documents are still added.
    auto add = [&](std::uint32_t fileId, const char* name, const char* time, int format, int width,
                   int height, const std::vector<std::string>& pages) {
        StoredDocument document;
        document.fileId = fileId;
        document.folderId = realbox::kBox;
        document.fileName = name;
        document.timestamp = time;
        document.imageFormat = format;
        document.xPixel = width;
        document.yPixel = height;
        document.xResolution = kDpi;
        document.yResolution = kDpi;
        ASSERT_TRUE(store.addDocument(document, pages));
    };
    // Format 1 pairs with the JPEG bytes and 0 with the TIFF bytes; each width and height match
    // the generated pixels, and each timestamp is a month later than the one before.
    add(realbox::kColour, "0401", "2012/01/01 10:00:00", 1, 240, 320, files.colour);
    add(realbox::kMono, "0402", "2012/02/01 10:00:00", 0, 1654, 2339, files.mono);
    add(realbox::kLandscape, "0403", "2012/03/01 10:00:00", 0, 2339, 1654, {files.landscape});
}

void CommandsTest::ClickBox(int index) {
    QTreeWidget* tree = window().control<QTreeWidget>(CMainDlg::IdBoxTree);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    // Entry 0 is the root itself and entry n is its child n - 1, so realbox::kBox (4) clicks child
    // 3.
    QTreeWidgetItem* item = index == 0 ? root : root->child(index - 1);
    ASSERT_NE(item, nullptr);
    // Clicks the item's centre on the viewport, so the tree's own mouse handling selects it, as a
    // user's click would.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

QTreeWidget* CommandsTest::List() {
    return window().control<QTreeWidget>(CMainDlg::IdDocumentList);
}

bool CommandsTest::SelectDocument(int index) {
    QTreeWidget* list = List();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        // Matches the item data stored under Qt::UserRole, not the row, so the index stays valid
        // whatever order the list is sorted in.
        if (item->data(0, Qt::UserRole).toInt() == index) {
            list->setCurrentItem(item);
            // Reports whether the list actually selected the item after it became current.
            return item->isSelected();
        }
    }
    return false;
}

void CommandsTest::ChoosePages(const QString& first, const QString& last) {
    // The Pages range is chosen before typing, so the edits apply to that mode.
    window().control<QAbstractButton>(CMainDlg::IdRangePages)->click();
    window().control<QLineEdit>(CMainDlg::IdFromPage)->setText(first);
    window().control<QLineEdit>(CMainDlg::IdToPage)->setText(last);
}

bool CommandsTest::StoreHas(std::uint32_t fileId) const {
    // Opens the store afresh on each call, so it reads what the simulator holds now.
    return SimulatorStore(store_->path()).findDocument(fileId).has_value();
}

int CommandsTest::DeleteRequests() const {
    int count = 0;
    for (const LoggedRequest& request : sim_->requests()) {
        count += request.command == "DELETE" ? 1 : 0;
    }
    return count;
}

int CommandsTest::PageDownloads() const {
    int count = 0;
    for (const LoggedRequest& request : sim_->requests()) {
        // rfind with position 0 is a prefix test: it counts only targets that begin with
        // /loadimg.cgi.
        count += request.target.rfind("/loadimg.cgi", 0) == 0 ? 1 : 0;
    }
    return count;
}

QStringList CommandsTest::MessageTexts() const {
    QStringList texts;
    for (const MessageBoxCall& call : messages_->calls()) {
        texts.append(call.text);
    }
    return texts;
}

QString CommandsTest::Output(const QString& name) const {
    return QString::fromStdString(destination_->path().string()) + u'/' + name;
}

SaveDialogScript::SaveDialogScript() {
    // Each request is recorded before it is answered; answers are used first-in, first-out, and an
    // empty queue yields the default answer, the same value that cancel() queues.
    previous_ = SetSaveFileDialogInterceptor([this](const SaveFileRequest& request) {
        requests_.push_back(request);
        if (answers_.empty()) {
            return SaveFileAnswer();
        }
        SaveFileAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

SaveDialogScript::~SaveDialogScript() {
    // Restores whichever interceptor was in place before, so scripts can be nested.
    SetSaveFileDialogInterceptor(previous_);
}

void SaveDialogScript::choose(const QString& path, int filterIndex) {
    answers_.push_back({true, path, filterIndex});
}

void SaveDialogScript::cancel() {
    answers_.push_back(SaveFileAnswer());
}

ProgressOk::ProgressOk()
    : DialogAnswerer<CProgressDlg>([](CProgressDlg* dialog) {
          auto* ok = dialog->control<QPushButton>(kProgressOkId);
          // Checks the button and the status text on every call, so OK is pressed only once the
          // save has succeeded.
          if (ok && ok->isEnabled() &&
              dialog->m_statusText == QStringLiteral("Saved successfully")) {
              ok->click();
          }
      }) {}
