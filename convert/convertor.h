#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "convert/convertorstatus.h"
#include "convert/fileidentity.h"

class CStagedOutput;
struct PageImageInfo;

// An output a Convert moved into place: where, and the file it placed there.
struct PlacedOutput {
    QString path;
    FileIdentity identity;
};

// One step run on a complete output while it is still staged under its temporary name, before
// it is moved into place: `stagedPath` is the staged file, `outputIndex` its position in
// m_outputs. A negative result abandons the save: every staged file is removed and nothing
// reaches the destination. A step may rewrite the staged file in place (a text layer, say).
using StagedOutputStep = std::function<HRESULT(const QString& stagedPath, int outputIndex)>;

// IConvertor is the base of every convertor: it turns the downloaded page files of one document
// (named "<work folder>/%08X_%d.jpg" or ".tif" by document id and page number) into what the
// user asked to save. A save calls, on the user-interface thread, Prepare, SetWorkFolder and
// SetPageRange, reads m_outputs for its destination check, and then calls Convert once on the
// save worker while the user interface waits. No lock is taken.
//
// Every operation reports its outcome as a status code (kOk or a negative failure code) and
// never throws. A new convertor has no outputs, an empty work folder and the range 0 to 0.
class IConvertor {
  public:
    IConvertor() = default;
    IConvertor(const IConvertor&) = delete;
    IConvertor& operator=(const IConvertor&) = delete;
    // Runs the clean-up of the concrete class (the PDF and TIFF convertors unload their library).
    virtual ~IConvertor() = default;

    // Starts a save: Reset(), then derives the output path from `folder` (an existing directory)
    // and `name` (a file name with its extension; null makes a time-stamped name with
    // GetExtension()). The work folder becomes TEMP until the caller sets another.
    // Returns kInvalidArg for a null folder, kFail when it is not an existing directory (the
    // convertor is then reset). Writes nothing to disk.
    virtual HRESULT Prepare(const QString& folder, const QString& name);

    // Forgets the outputs, the work folder, the range (0 to 0), the files it may replace and the
    // outputs it placed (which stay on disk). Never fails.
    virtual void Reset();

    // Writes the output files from the page files of the range in m_workFolder. `pages` is the
    // page information array indexed by page number (at least m_lastPage + 1 entries), owned by
    // the caller. The default has nothing to convert and returns kNotImplemented.
    virtual HRESULT Convert(const PageImageInfo* pages, std::uint32_t documentId);

    // The extension of the outputs, with its dot; empty for the base.
    virtual QString GetExtension() const;

    // Null `path`: the work folder becomes the value of TEMP, or empty when TEMP is not set
    // (kOk). An existing directory becomes the work folder (kOk). Anything else gives kFail
    // and leaves the work folder as it was.
    virtual HRESULT SetWorkFolder(const QString& path);

    // Stores the page range, first to last inclusive; kOk.
    virtual HRESULT SetPageRange(std::int32_t first, std::int32_t last);

    // The user agreed to replace the file now at `path`, one of m_outputs: Convert may put that
    // output over it, but only while it is the same file (device, inode, size and modification
    // time as now). Any other file found there when the output is moved into place is kept and
    // the output takes the next free name. Returns kOk, or kFail when `path` is not an output or
    // nothing is there. Until Reset.
    HRESULT AllowReplace(const QString& path);

    // The outputs the last Convert moved into place, in output order. Convert never places a
    // file over another one (except one allowed by AllowReplace), and when it fails it has
    // removed what it placed (the outputs of one document are placed all or none); on success
    // m_outputs names exactly these paths.
    const std::vector<PlacedOutput>& Placed() const { return placed_; }

    // Removes the outputs of the last Convert, each only while it is still the file that was
    // placed (same identity): a file that was changed or replaced since is left alone. For a
    // save that fails after Convert (a later step, a stop request). Returns kOk, or the first
    // system error as a status code; the list is empty afterwards either way.
    HRESULT RemovePlaced();

    // What kind of output the convertor writes, from its extension: the one way a reader of
    // the output is chosen (never a cast to a concrete convertor).
    enum class OutputKind { None, Pdf, MultiPageTiff, JpegPages };
    OutputKind GetOutputKind() const;

    // Convert, with `beforeCommit` run in order on each complete staged output before any output
    // is moved into place (the output verification, a text layer and its re-verification). A
    // negative result of a step abandons the save as Convert's failure: every staged file is
    // removed and nothing reaches the destination. An exception from a step, or an empty step,
    // counts as a failed step. The steps are the call's own: nothing of them is kept after it.
    HRESULT ConvertWithSteps(const PageImageInfo* pages, std::uint32_t documentId,
                             std::vector<StagedOutputStep> beforeCommit);

    // Read by the save command (destination check) and the save job; written only by the
    // operations above.
    QStringList m_outputs;  // output paths, in page order for JPEG pages
    QString m_workFolder;   // folder holding the page files
    std::int32_t m_firstPage = 0;
    std::int32_t m_lastPage = 0;

  protected:
    // Called by Convert before it stages anything: forgets the outputs an earlier Convert placed.
    void BeginPlacing() { placed_.clear(); }

    // Moves the complete staged file of m_outputs[outputIndex] into place (CStagedOutput::Commit
    // with the replacement AllowReplace granted for that path), records it in Placed() and makes
    // m_outputs[outputIndex] name where it went. The staged file's failure status otherwise.
    HRESULT Place(CStagedOutput& output, int outputIndex);

    // Runs the steps of the current ConvertWithSteps call on one staged output; kOk (also when
    // Convert was called on its own), or the first negative result (kFail for a step that throws
    // or an empty step).
    HRESULT RunBeforeCommit(const QString& stagedPath, int outputIndex) const;

    // Steps shared by every Prepare: Reset() is left to the caller, so that a subclass resets
    // itself exactly once before the base steps.
    HRESULT PrepareOutputPath(const QString& folder, const QString& name);

  private:
    std::vector<PlacedOutput> replaceable_;  // path and identity of each file it may replace
    std::vector<PlacedOutput> placed_;
    std::vector<StagedOutputStep> beforeCommit_;  // only while ConvertWithSteps runs
};
