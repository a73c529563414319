// The document list's Delete command, and the rule that a saved document leaves its box only
// once the saved outputs are on stable storage.
#include <QFile>
#include <QTreeWidget>

#include <cerrno>

#include "convert/convertor.h"
#include "device/deviceaccess.h"
#include "platform/durablefiles.h"
#include "tests/commands/commandstestenv.h"
#include "ui/savecommandsdelete.h"

TEST_F(CommandsTest, DeleteCommandRemovesTheDocumentAndListsTheBoxAgain) {
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kMonoIndex));
    sim_->clearRequests();

    // runCommand reports whether the command ran; Delete then lists the box again.
    ASSERT_TRUE(window().runCommand(CMainDlg::IdMenuDelete));

    EXPECT_FALSE(StoreHas(realbox::kMono));
    EXPECT_TRUE(StoreHas(realbox::kColour));
    // Exactly one listing follows the delete. The two remaining rows show the newer document
    // first, 0403 (March) above 0401 (January).
    EXPECT_EQ(DocumentListingRequests(), 1);
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(List()->topLevelItem(0)->text(0), "0403");
    EXPECT_EQ(List()->topLevelItem(1)->text(0), "0401");
    EXPECT_TRUE(MessageTexts().isEmpty());
}

TEST_F(CommandsTest, RefusedDeleteKeepsTheList) {
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kMonoIndex));
    // The simulator refuses DELETE with code 811; the window shows the connection message, keeps
    // the document and the list, does not relist, and row 1 stays selected.
    ASSERT_TRUE(sim_->setMisbehaviour({"refuse:DELETE:811"}));
    sim_->clearRequests();

    window().runCommand(CMainDlg::IdMenuDelete);

    EXPECT_EQ(MessageTexts(), QStringList{"Unable to connect to the scanner."});
    ASSERT_EQ(messages_->calls().size(), 1u);
    EXPECT_EQ(messages_->calls().front().caption, "Communication");
    EXPECT_TRUE(StoreHas(realbox::kMono));
    EXPECT_EQ(DocumentListingRequests(), 0);
    EXPECT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_TRUE(List()->topLevelItem(1)->isSelected());
}

TEST_F(CommandsTest, FailedRelistingAfterDeleteEmptiesTheList) {
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kMonoIndex));
    // The delete itself succeeds, but relisting returns 500, so the store loses the document while
    // the list is cleared.
    ASSERT_TRUE(sim_->setMisbehaviour({"status:LIST:500"}));

    window().runCommand(CMainDlg::IdMenuDelete);

    EXPECT_FALSE(StoreHas(realbox::kMono));
    EXPECT_EQ(MessageTexts(), QStringList{"Unable to connect to the scanner."});
    EXPECT_EQ(List()->topLevelItemCount(), 0);
}

TEST_F(CommandsTest, SavedDocumentIsNotDeletedWhenAnOutputIsNotOnDisk) {
    OpenWindow();
    ClickBox(realbox::kBox);
    sim_->clearRequests();
    const DocumentEntry saved = DocumentTableFor(mfp_).entries[realbox::kColourIndex];
    const BoxTable& boxes = BoxTableFor(mfp_);
    int boxIndex = -1;
    // Box 0 is skipped; when several entries match, the last one wins, and a box of the saved
    // folder must be found at index 1 or above.
    for (int i = 1; i < boxes.count; ++i) {
        boxIndex = boxes.entries[i].folderId == saved.folderId ? i : boxIndex;
    }
    ASSERT_GT(boxIndex, 0);
    std::int32_t code = -1;
    auto deleteSaved = [&](const QStringList& outputs) {
        return DeleteIfUnchanged(mfp_, 0, boxIndex, QString(), saved, outputs, &code);
    };

    // An output that is gone (moved away, or removed with the work folder) is no saved copy.
    EXPECT_EQ(deleteSaved({Output("never-written.pdf")}), DeleteOutcome::NotDurable);
    // An empty output list is treated as not durable, just like a missing file, and no DELETE is
    // sent.
    EXPECT_EQ(deleteSaved({}), DeleteOutcome::NotDurable);
    EXPECT_EQ(DeleteRequests(), 0);
    EXPECT_TRUE(StoreHas(realbox::kColour));

    QFile written(Output("written.pdf"));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("%PDF-1.6");
    written.close();
    // Once a real output exists on disk, the same call deletes: one DELETE request goes out and
    // the store drops the document.
    EXPECT_EQ(deleteSaved({Output("written.pdf")}), DeleteOutcome::Deleted);
    EXPECT_FALSE(StoreHas(realbox::kColour));
    EXPECT_EQ(DeleteRequests(), 1);
}

TEST(DurableFiles, FlushesExistingFilesAndRefusesEverythingElse) {
    TempFolder folder("durable");
    const QString root = QString::fromStdString(folder.path().string());
    QFile file(root + "/out.tif");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("II*");
    file.close();

    const struct {
        const char* name;
        QStringList paths;
        int error;
    } cases[] = {
        {"one file", {root + "/out.tif"}, 0},
        {"the same file twice", {root + "/out.tif", root + "/out.tif"}, 0},
        {"missing file", {root + "/out.tif", root + "/gone.tif"}, ENOENT},
        {"a folder", {root}, EISDIR},
        {"no paths", {}, ENOENT},
        {"empty path", {QString()}, ENOENT},
    };
    for (const auto& c : cases) {
        const FlushResult result = FlushToStableStorage(c.paths);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.ok(), c.error == 0) << c.name;
    }
    // On failure, path names the file that failed.
    EXPECT_EQ(FlushToStableStorage({root + "/gone.tif"}).path, root + "/gone.tif");
}
