#pragma once
// The batch journal: one small file, ".velnor-journal", in the destination folder, that records
// what each run saved there and what it deleted from the device, so that a later run over the same
// box and folder skips what is already saved and never writes a document twice.
//
// The file is a header line "velnor-journal 1" and then one record a line:
//   <first 16 hex digits of the SHA-256 of the JSON> <compact JSON object>
// appended, never rewritten, each handed to the system whole before the call returns (so that it
// survives the process being killed). Making records durable against a power cut is the caller's
// step: the batch flushes the "saved" record to stable storage together with the document's
// outputs and their folder, before it deletes anything. A record whose checksum does not match, or
// a last line without its line end (a run killed while writing it), is ignored. Records name a
// document by MFP, box, file id and device timestamp; kinds are "saving" (the output names a save
// is about to write), "saved" (each output's name, size and SHA-256, once the outputs are in place)
// and "deleted". A record is trusted only together with its files: a later run skips a document
// only after checking each file's size and SHA-256 against the record.

#include <QByteArray>
#include <QHash>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// Which document a record speaks of.
struct JournalKey {
    QString mfp;
    QString box;
    std::uint32_t fileId = 0;
    QString timestamp;
};

struct JournalFile {
    QString name;  // file name in the journal's folder
    qint64 size = 0;
    QByteArray sha256;  // raw, 32 bytes
};

// What the journal knows of one document: its last record decides.
struct JournalEntry {
    enum State { Saving, Saved, Deleted };
    State state = Saving;
    QString plannedBase;            // Saving: the name the unfinished save prepared its outputs with
    QStringList plannedNames;       // Saving: the output names it was writing
    std::vector<JournalFile> files; // Saved and Deleted: the outputs as recorded when saved
};

class BatchJournal {
  public:
    enum class Status {
        Ok,
        Unreadable,  // the file exists but cannot be read, or is not a journal of this version
        Busy,        // another run holds the folder's journal
        NoLock       // the lock beside the journal cannot be created (folder not writable)
    };

    static QString fileName() { return QStringLiteral(".velnor-journal"); }

    BatchJournal() = default;
    BatchJournal(const BatchJournal&) = delete;
    BatchJournal& operator=(const BatchJournal&) = delete;

    // Locks and reads the journal of `folder` (an absent file is an empty journal; it is created
    // by the first record). Anything but Ok leaves the journal unusable: find() finds nothing and
    // every record call fails. The lock is held until the object goes.
    Status open(const QString& folder);

    // Why open() did not give Ok, one line.
    const QString& error() const { return error_; }
    // Records skipped by open() because their checksum failed or they were cut off.
    int ignoredRecords() const { return ignored_; }
    QString path() const { return path_; }

    // The journal's entry for the document, or null.
    const JournalEntry* find(const JournalKey& key) const;

    // Append one record. False (with error() set) when it could not be written whole; the entry
    // in memory is updated only on success.
    bool recordSaving(const JournalKey& key, const QString& base, const QStringList& names);
    bool recordSaved(const JournalKey& key, const std::vector<JournalFile>& files);
    bool recordDeleted(const JournalKey& key);

  private:
    bool read();
    bool append(const QByteArray& json);
    void apply(const class QJsonObject& record);

    QString path_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
    QHash<QString, JournalEntry> entries_;
    bool usable_ = false;
    bool needsLineEnd_ = false;  // the file ends in a cut-off record
    bool exists_ = false;
    int ignored_ = 0;
};
