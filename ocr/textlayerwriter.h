#pragma once

#include <QFile>
#include <QString>

#include <map>
#include <string>
#include <vector>

#include "ocr/pdfpages.h"

class QPDFObjectHandle;

// Adds the text layer to a PDF as an incremental update: new objects and a new cross-reference
// section are appended after the file's end, and every byte already in the file, the page image
// streams included, stays where and as it is. Each page gets a form XObject holding the text
// Tesseract placed on it, scaled onto the page box, and a page object that draws it after the
// page's own content.
//
// Until Finish() succeeds the file can be put back exactly as it was: Abandon() (also run by the
// destructor) cuts the file back to its original length. Nothing here throws.
namespace ocr {

class CTextLayerWriter {
  public:
    explicit CTextLayerWriter(const CPdfPages& pages);
    ~CTextLayerWriter();
    CTextLayerWriter(const CTextLayerWriter&) = delete;
    CTextLayerWriter& operator=(const CTextLayerWriter&) = delete;

    // Opens the PDF for appending. Empty on success, else the reason.
    QString Begin(const QString& pdfPath);

    // Appends the text of page `index` (0-based) from the one-page text PDF Tesseract wrote.
    // Pages may come in any order. Empty on success, else the reason.
    QString AddPageText(std::size_t index, const QString& textPdfPath);

    // Appends the updated page objects, the cross-reference section and the trailer. Every page
    // that shows an image must have had its text added. Empty on success, else the reason (the
    // file is then cut back to its original length).
    QString Finish();

    // Cuts the file back to its original length and closes it. Returns false when that fails.
    bool Abandon();

  private:
    bool Append(const std::string& bytes);
    int WriteObject(const std::string& body);
    int NewObjectNumber() { return nextObject_++; }
    bool WriteNumberedObject(int number, int generation, const std::string& body);
    std::string CopyForeign(QPDFObjectHandle object, std::map<std::string, int>& copied);

    const CPdfPages& pages_;
    QFile file_;
    long long offset_ = 0;
    int nextObject_ = 0;
    int textResources_ = 0;  // the text layer's font resources, shared by every page
    std::vector<int> forms_;  // form XObject of each page, 0 when not written yet
    std::map<int, std::pair<int, long long>> written_;  // number -> generation, offset
    bool finished_ = false;
};

}  // namespace ocr
