// The archival PDF on a destination that fills up during its rewrite: the plain PDF fits, its
// archival copy does not. The save fails as any failed conversion does, nothing stays in the
// destination, the document stays in its box, and the job's report says why.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <memory>

#include "archive/archivestep.h"
#include "convert/colorpdfconvertor.h"
#include "tests/faults/faultfixture.h"
#include "tests/support/outputfiles.h"
#include "device/deviceaccess.h"
#include "platform/messageboxrecorder.h"

namespace {

TEST_F(FaultMatrixTest, ArchivalCopyThatDoesNotFitFailsTheSave) {
    StartFaultDevice(3, false, {}, false);
    // A plain save first tells the size of the PDF the writer makes of these pages (its date is
    // of fixed length).
    CColorPdfConvertor plain;
    Ready(plain, out(), QStringLiteral("plain.pdf"), 1, 3, SaveFolderPath());
    ASSERT_TRUE(TimedSave(plain));
    const qint64 plainSize = QFileInfo(out() + QStringLiteral("/plain.pdf")).size();
    ASSERT_GT(plainSize, 0);
    ASSERT_TRUE(QFile::remove(out() + QStringLiteral("/plain.pdf")));

    MessageBoxRecorder messages;
    CColorPdfConvertor convertor;
    Ready(convertor, out(), QStringLiteral("archival.pdf"), 1, 3, SaveFolderPath());
    owner.SaveJobRecord().steps.archival = true;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    owner.SaveJobRecord().downloadPage = [&](const MFPInfo& m, int index, int page,
                                             PageImageInfo* info) {
        const int result = DeviceAccess::DownloadPageForSave(m, index, page, info);
        if (page == 3) {
            // Room for files as large as the plain PDF, not for its archival copy.
            rlimit limit = before;
            limit.rlim_cur = static_cast<rlim_t>(plainSize);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        return result;
    };
    const bool saved = TimedSave(convertor);
    ::setrlimit(RLIMIT_FSIZE, &before);
    owner.SaveJobRecord().steps.archival = false;

    EXPECT_FALSE(saved);
    const archive::ArchiveReport& report = owner.SaveJobRecord().result.archival;
    EXPECT_TRUE(report.ran);
    EXPECT_FALSE(report.result.ok);
    EXPECT_TRUE(report.result.reason.contains(QStringLiteral("cannot be written")))
        << report.result.reason.toStdString();
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].text, QStringLiteral("Failed to save the file."));
    EXPECT_TRUE(testfiles::Entries(out()).isEmpty()) << testfiles::Entries(out()).join(u',').toStdString();
    EXPECT_TRUE(DocumentStillStored());
}

}  // namespace
