#pragma once
// The batch journal: one small file, ".velnor-journal", in the destination folder, that records
// what each run saved there and what it deleted from the device, so that a later run over the same
// box and folder skips what is already saved and never writes a document twice.
//
// The file is a header line "velnor-journal 1" and then one record a line:
//   <first 16 hex digits of the SHA-256 of the JSON> <compact JSON object>
// appended, each handed to the system whole before the call returns (so that it survives the
// process being killed). Lines may end in CR LF. Making records durable against a power cut is
// the caller's step: the batch flushes the "saved" record to stable storage together with the
// document's outputs and their folder, before it deletes anything.
//
// A record names a document by the MFP's identity (MfpIdentity: never its address), box, file id,
// device timestamp and page count, and the pages it covers (a range is a range, never the whole
// document). Kinds are "saving" (a save started; it names no file), "saved" (each output's plain
// file name in the folder, size and SHA-256, once the outputs are in place, and the SHA-256 of the
// first page's data) and "deleted". A record is void, and ignored, when its checksum does not
// match, it was cut off, it is longer than kMaxRecordBytes, a field is missing or out of range,
// or it names a file that is not a plain name inside the folder (a separator, "." or "..").
//
// The journal stays small: when superseded and void records outnumber the records that still
// decide something, open() rewrites the file with only the latter (a temporary file, flushed to
// stable storage, renamed over the journal), so a kill leaves the old or the new journal whole.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// Which document a record speaks of.
struct JournalKey {
    QString mfp;  // MfpIdentity; empty (identity unknown) finds nothing
    QString box;
    std::uint32_t fileId = 0;
    QString timestamp;
    int pages = 0;  // the page count the device listed
};

struct JournalFile {
    QString name;  // plain file name in the journal's folder
    qint64 size = 0;
    QByteArray sha256;  // raw, 32 bytes
};

// What the journal knows of one document's pages first .. last: its last record decides.
struct JournalEntry {
    enum State { Saving, Saved, Deleted };
    State state = Saving;
    int firstPage = 0;
    int lastPage = 0;
    std::vector<JournalFile> files;  // Saved and Deleted: the outputs as recorded when saved
    QByteArray firstPageSha256;      // Saved and Deleted: of page firstPage's data, when recorded
};

class BatchJournal {
  public:
    enum class Status {
        Ok,
        Unreadable,  // the file exists but cannot be read, or is not a journal of this version
        Busy,        // another run holds the folder's journal
        NoLock       // the lock beside the journal cannot be created, or is not a regular file
    };

    // Longest record line; a longer one is void when read and refused when written.
    static constexpr qsizetype kMaxRecordBytes = 4 << 20;
    // Most files one record may name (one JPEG a page).
    static constexpr int kMaxRecordFiles = 10000;

    static QString fileName() { return QStringLiteral(".velnor-journal"); }
    static QString lockFileName() { return QStringLiteral(".velnor-journal.lock"); }

    // True for a plain file name inside a folder: not empty, not "." or "..", no "/", "\" or
    // NUL, at most 255 bytes in UTF-8.
    static bool isPlainName(const QString& name);

    BatchJournal() = default;
    BatchJournal(const BatchJournal&) = delete;
    BatchJournal& operator=(const BatchJournal&) = delete;

    // Locks and reads the journal of `folder` (an absent file is an empty journal; it is created
    // by the first record), and compacts it when superseded records dominate (a failed rewrite
    // leaves the file as it was and is no error). Anything but Ok leaves the journal unusable:
    // find() finds nothing and every record call fails. The lock is held until the object goes.
    Status open(const QString& folder);

    // Why open() did not give Ok, or why the last record call failed: one line.
    const QString& error() const { return error_; }
    // Void records skipped by open(): bad checksum, cut off, too long, or invalid fields.
    int ignoredRecords() const { return ignored_; }
    // Whether open() rewrote the journal.
    bool compacted() const { return compacted_; }
    QString path() const { return path_; }

    // The journal's entry for the document's every page (1 .. key.pages), or for pages
    // first .. last; null when there is none or key.mfp is empty.
    const JournalEntry* find(const JournalKey& key) const;
    const JournalEntry* find(const JournalKey& key, int first, int last) const;

    // Append one record. False (with error() set) when the arguments are out of range, a name is
    // not plain, the record would pass kMaxRecordBytes, or it could not be written whole; the
    // entry in memory is updated only on success. recordDeleted applies to the whole document.
    bool recordSaving(const JournalKey& key, int first, int last);
    bool recordSaved(const JournalKey& key, int first, int last,
                     const std::vector<JournalFile>& files, const QByteArray& firstPageSha256);
    bool recordDeleted(const JournalKey& key);

  private:
    // One entry and the record lines that make it, as read or written.
    struct Stored {
        JournalEntry entry;
        QList<QByteArray> lines;
    };

    Status lock(const QString& folder);
    bool read();
    void compact();
    bool append(const QByteArray& json);
    bool apply(const class QJsonObject& record, const QByteArray& line);
    bool write(const class QJsonObject& record);

    QString path_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
    QHash<QString, Stored> entries_;
    bool usable_ = false;
    bool needsLineEnd_ = false;  // the file ends in a cut-off record
    bool exists_ = false;
    bool compacted_ = false;
    int ignored_ = 0;
    int superseded_ = 0;  // records read whose entry a later record replaced
};
