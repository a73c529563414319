#pragma once
// Whole batches against the device simulator: a store (the demo store, or small documents of real
// pages made here), the transport library, the boxes listed, and a destination folder. Helpers
// check outputs with independent readers (qpdf, pdfimages, libtiff) against the stored pages.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collect/batchengine.h"
#include "tests/support/devicetestlibraries.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/tempfolder.h"

// The transport's time limits shortened, so that a silent device gives up within seconds.
void ShortenTransportLimits();

// A document of small real pages in box 5 "Scans": colour JPEG or black-and-white Group 4 TIFF.
void AddSmallDocument(const std::filesystem::path& store, std::uint32_t fileId, int pages,
                      bool colour, const std::string& timestamp, int width = 64, int height = 48);

// A store with box 5 "Scans" holding three colour documents of two pages (0x101, 0x102, 0x103).
void SeedThreeDocuments(const std::filesystem::path& store);

class BatchTest : public testing::Test {
  protected:
    static void SetUpTestSuite();
    void TearDown() override;

    // Starts the simulator on the store (seeded with the demo store when asked), binds the
    // transport and lists the boxes. Box `boxIndex` of the listing is the batch's box.
    void StartDevice(bool seedDemo, int boxIndex, const QString& boxName,
                     const std::vector<std::string>& misbehave = {});

    // A request for the whole box into the destination folder.
    BatchRequest Request() const;

    // Page downloads and DELETE jobs the simulator received since the last clearRequests().
    std::vector<std::string> DownloadTargets() const;
    int Deletes() const;
    // The stored page file's bytes.
    std::string StoredPage(std::uint32_t fileId, int page) const;
    // True when the store still holds the document.
    bool Stored(std::uint32_t fileId) const;
    // Names of the entries in the destination, the journal and its lock left out.
    QStringList OutputNames() const;

    TempFolder store_{"collect-store"};
    QTemporaryDir out_;
    std::unique_ptr<SimulatorProcess> simulator;
    std::unique_ptr<DeviceTestLibraries> libraries;
    MFPInfo mfp;
    int boxIndex_ = 1;
    QString boxName_;
};

// The images of a PDF that passes `qpdf --check`, extracted by pdfimages as they are stored;
// empty when the check fails.
std::vector<std::string> PdfImages(const QString& path);
