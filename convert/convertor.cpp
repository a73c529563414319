/*
 * Shared convertor steps for every output kind. Prepare derives the single output path and sets
 * the work folder to TEMP. AllowReplace records the identity of each file the user agreed to
 * overwrite, and Place passes that identity to CStagedOutput::Commit, then records where the
 * output went so RemovePlaced can undo it. ConvertWithSteps installs before-commit steps for one
 * Convert call only, and subclasses call RunBeforeCommit on each staged file before placing it.
 * Reset clears m_outputs, replaceable_ and placed_ together.
 */
#include "convert/convertor.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>

#include <ctime>
#include <exception>
#include <utility>

#include "app/folders/filetimestamp.h"
#include "convert/stagedoutput.h"
#include "platform/textconv.h"

using namespace convert;

HRESULT IConvertor::Prepare(const QString& folder, const QString& name) {
    Reset();
    return PrepareOutputPath(folder, name);
}

HRESULT IConvertor::PrepareOutputPath(const QString& folder, const QString& name) {
    // An empty folder is rejected before anything is reset, so the convertor keeps its earlier
    // state; a folder that is not a directory resets it.
    if (folder.isEmpty()) {
        return kInvalidArg;
    }
    if (!QFileInfo(folder).isDir()) {
        Reset();
        return kFail;
    }
    QString path = folder;
    if (!path.endsWith(u'/')) {
        path += u'/';
    }
    // A given name is appended as it is, extension included: "/scans" and "memo.pdf" give
    // "/scans/memo.pdf"; only a generated stamp gets GetExtension() added.
    if (!name.isEmpty()) {
        path += name;
    } else {
        const QString stamp = platform::toQString(FormatFileTimestamp(std::time(nullptr)));
        if (stamp.isEmpty()) {
            Reset();
            return kFail;
        }
        path += stamp + GetExtension();
    }
    m_outputs.append(path);
    // A null path makes the work folder TEMP, so every successful Prepare ends with that default.
    return SetWorkFolder(QString());
}

void IConvertor::Reset() {
    m_outputs.clear();
    m_workFolder.clear();
    m_firstPage = 0;
    m_lastPage = 0;
    replaceable_.clear();
    placed_.clear();
}

HRESULT IConvertor::AllowReplace(const QString& path) {
    const FileIdentity identity = IdentityOf(path);
    if (!m_outputs.contains(path) || !identity.exists()) {
        return kFail;
    }
    // Dropping an earlier entry for the same path keeps one identity per path, the latest, so
    // Place finds at most one.
    std::erase_if(replaceable_, [&](const PlacedOutput& each) { return each.path == path; });
    replaceable_.push_back({path, identity});
    return kOk;
}

HRESULT IConvertor::Place(CStagedOutput& output, int outputIndex) {
    if (outputIndex < 0 || outputIndex >= m_outputs.size()) {
        return kFail;
    }
    const QString& path = m_outputs.at(outputIndex);
    const FileIdentity* replaceable = nullptr;
    for (const PlacedOutput& each : replaceable_) {
        if (each.path == path) {
            replaceable = &each.identity;
        }
    }
    const HRESULT result = output.Commit(replaceable);
    if (result < 0) {
        return result;
    }
    // Commit may have used a numbered name: when "memo.pdf" appeared meanwhile, the output becomes
    // "memo-2.pdf" and m_outputs follows it.
    placed_.push_back({output.placedPath(), output.placedIdentity()});
    m_outputs[outputIndex] = output.placedPath();
    return kOk;
}

HRESULT IConvertor::RemovePlaced() {
    HRESULT result = kOk;
    for (const PlacedOutput& each : placed_) {
        // A file changed or put there by someone else since is not this save's to remove.
        if (IdentityOf(each.path) != each.identity) {
            continue;
        }
        // A file already gone counts as removed; only the first other error is kept, and the
        // remaining files are still tried.
        if (::unlink(QFile::encodeName(each.path).constData()) != 0 && errno != ENOENT &&
            result >= 0) {
            result = StatusFromSystemError(errno);
        }
    }
    placed_.clear();
    return result;
}

HRESULT IConvertor::Convert(const PageImageInfo* /*pages*/, std::uint32_t /*documentId*/) {
    return kNotImplemented;
}

QString IConvertor::GetExtension() const {
    return QString();
}

HRESULT IConvertor::SetWorkFolder(const QString& path) {
    if (path.isNull()) {
        // The only environment variable the program reads: the default work folder.
        m_workFolder = qEnvironmentVariable("TEMP");
        return kOk;
    }
    if (!QFileInfo(path).isDir()) {
        return kFail;
    }
    m_workFolder = path;
    return kOk;
}

HRESULT IConvertor::SetPageRange(std::int32_t first, std::int32_t last) {
    m_firstPage = first;
    m_lastPage = last;
    return kOk;
}

IConvertor::OutputKind IConvertor::GetOutputKind() const {
    const QString extension = GetExtension();
    if (extension == u".pdf") {
        return OutputKind::Pdf;
    }
    if (extension == u".tif") {
        return OutputKind::MultiPageTiff;
    }
    if (extension == u".jpg") {
        return OutputKind::JpegPages;
    }
    return OutputKind::None;
}

HRESULT IConvertor::ConvertWithSteps(const PageImageInfo* pages, std::uint32_t documentId,
                                     std::vector<StagedOutputStep> beforeCommit) {
    // Cleared on every way out, so that a later plain Convert runs no step of this call.
    struct Clear {
        std::vector<StagedOutputStep>& steps;
        ~Clear() { steps.clear(); }
    } clear{beforeCommit_};
    // The guard is built before the move, so its destructor clears beforeCommit_ even when Convert
    // returns early or throws.
    beforeCommit_ = std::move(beforeCommit);
    return Convert(pages, documentId);
}

HRESULT IConvertor::RunBeforeCommit(const QString& stagedPath, int outputIndex) const {
    for (const StagedOutputStep& step : beforeCommit_) {
        HRESULT result = kFail;
        try {
            // Calling an empty std::function would throw, so an empty step is counted as kFail; a
            // step's exception is also turned into kFail, so nothing escapes.
            result = step ? step(stagedPath, outputIndex) : kFail;
        } catch (const std::exception&) {
            result = kFail;
        }
        if (result < 0) {
            return result;
        }
    }
    return kOk;
}
