/*
 * Downloads page 1 of a listed document into the save folder again, checks it as a save checks its
 * pages, and returns the hash of its data. The page file is removed afterwards, whether or not the
 * page passed.
 */
#include "save/firstpagedigest.h"

#include <QFile>

#include <exception>

#include "app/folders/workfolders.h"
#include "convert/pagefilename.h"
#include "device/deviceaccess.h"
#include "device/devicetables.h"
#include "device/transfercancel.h"
#include "ostrel/ostrel.h"
#include "platform/textconv.h"
#include "verify/pagecheck.h"

QByteArray FirstPageSha256Again(const MFPInfo& mfp, int documentIndex,
                                const std::atomic<std::int32_t>* cancel) {
    try {
        const DocumentTable& table = DocumentTableFor(mfp);
        // An index outside the table, or an empty slot (fileId 0), gives an empty digest without
        // any transfer.
        if (documentIndex < 0 || documentIndex >= kDocumentTableSize ||
            table.entries[documentIndex].fileId == 0) {
            return {};
        }
        const DocumentEntry entry = table.entries[documentIndex];
        // imageFormat 0 marks a black-and-white page; this choice drives both the file name and
        // the check.
        const bool mono = entry.imageFormat == 0;
        const QString pageFile =
            PageFilePath(platform::toQString(SaveFolder()), entry.fileId, 1, mono);
        const TransferCancelScope cancelScope(cancel);
        PageImageInfo info{};
        QByteArray digest;
        // Here a non-zero return means the page arrived, and only then is the file checked.
        if (DeviceAccess::DownloadPageForSave(mfp, documentIndex, 1, &info) != 0) {
            const PageCheck check = CheckPageFile(pageFile, mono, info);
            if (check.ok()) {
                digest = check.dataSha256;
            }
        }
        QFile::remove(pageFile);
        return digest;
    } catch (const std::exception&) {
        return {};
    }
}
