/*
 * Keeps the batch journal: a lock file beside it, a header line, and then one checksummed JSON
 * record on each line. open() takes the lock and then calls read(). read() passes each line
 * through ParseLine and apply(), which fold the records into entries_, keyed by document and page
 * range; each entry keeps the lines that built it. compact() may then rewrite the file from those
 * lines. The record calls build a JSON object, and write() appends its line before apply() updates
 * memory, so memory changes only after a successful append. ignored_ counts void lines and
 * superseded_ counts replaced ones, and together they decide whether a compaction is worth doing.
 */
#include "collect/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "verify/sha256.h"

namespace {

const QByteArray kHeader = QByteArrayLiteral("velnor-journal 1\n");
// A journal is a few hundred bytes a document; anything near this is not one of ours.
constexpr qint64 kMaxJournalBytes = 64LL << 20;
// Superseded records are only worth a rewrite once there are this many.
constexpr int kCompactAfter = 64;

QString KeyText(const JournalKey& key, int first, int last) {
    // The 0x1F character separates the fields. The page range is part of the key, so pages 1-3 and
    // pages 1-5 of one document are separate entries.
    const QChar unit(0x1F);
    return key.mfp + unit + key.box + unit + QString::number(key.fileId) + unit + key.timestamp +
           unit + QString::number(key.pages) + unit + QString::number(first) + u'-' +
           QString::number(last);
}

QByteArray Checksum(QByteArrayView json) {
    // The checksum is the first 16 lowercase hex digits of the SHA-256 of the JSON bytes, exactly
    // as they stand on the line.
    return Sha256::of(json).toHex().left(16);
}

bool RangeValid(const JournalKey& key, int first, int last) {
    // This is the precondition for every record, whether read or written: a known MFP identity, a
    // non-zero file id, and a range within 1 .. pages. Pages 2-4 of a 3-page document fail.
    return !key.mfp.isEmpty() && key.fileId != 0 && key.pages >= 1 && first >= 1 &&
           first <= last && last <= key.pages;
}

QJsonObject KeyObject(const char* kind, const JournalKey& key, int first, int last) {
    QJsonObject record;
    record[QStringLiteral("kind")] = QString::fromLatin1(kind);
    record[QStringLiteral("mfp")] = key.mfp;
    record[QStringLiteral("box")] = key.box;
    record[QStringLiteral("fileId")] = static_cast<qint64>(key.fileId);
    record[QStringLiteral("timestamp")] = key.timestamp;
    record[QStringLiteral("pages")] = key.pages;
    record[QStringLiteral("first")] = first;
    record[QStringLiteral("last")] = last;
    return record;
}

// A whole number in lo .. hi, or nothing.
std::optional<qint64> Number(const QJsonObject& record, const char* field, qint64 lo, qint64 hi) {
    const QJsonValue value = record[QLatin1StringView(field)];
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The round trip through qint64 rejects fractions: 3.0 passes and 2.5 does not.
    if (number != static_cast<double>(static_cast<qint64>(number)) || number < static_cast<double>(lo) ||
        number > static_cast<double>(hi)) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

struct ParsedKey {
    JournalKey key;
    int first = 0;
    int last = 0;
};

// The key and range of a record, or nothing when a field is missing or out of range.
std::optional<ParsedKey> KeyOf(const QJsonObject& record) {
    const QJsonValue mfp = record[QStringLiteral("mfp")];
    const QJsonValue box = record[QStringLiteral("box")];
    const QJsonValue timestamp = record[QStringLiteral("timestamp")];
    const auto fileId = Number(record, "fileId", 1, std::numeric_limits<std::uint32_t>::max());
    const auto pages = Number(record, "pages", 1, std::numeric_limits<std::int32_t>::max());
    const auto first = Number(record, "first", 1, std::numeric_limits<std::int32_t>::max());
    const auto last = Number(record, "last", 1, std::numeric_limits<std::int32_t>::max());
    if (!mfp.isString() || !box.isString() || !timestamp.isString() || !fileId || !pages ||
        !first || !last) {
        return std::nullopt;
    }
    ParsedKey parsed{JournalKey{mfp.toString(), box.toString(), static_cast<std::uint32_t>(*fileId),
                                timestamp.toString(), static_cast<int>(*pages)},
                     static_cast<int>(*first), static_cast<int>(*last)};
    if (!RangeValid(parsed.key, parsed.first, parsed.last)) {
        return std::nullopt;
    }
    return parsed;
}

QByteArray Sha256FromHex(const QJsonValue& value) {
    if (!value.isString()) {
        return {};
    }
    const QByteArray hex = value.toString().toLatin1();
    const QByteArray raw = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hex digits, so the decoded bytes are encoded again and
    // compared with the lowercased input. An uppercase digest passes, while one with a stray
    // character does not.
    return hex.size() == 64 && raw.size() == 32 && raw.toHex() == hex.toLower() ? raw : QByteArray();
}

// The files of a "saved" record, or nothing when one of them is not a plain name with a size and
// a SHA-256.
std::optional<std::vector<JournalFile>> FilesOf(const QJsonObject& record) {
    const QJsonValue list = record[QStringLiteral("files")];
    if (!list.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = list.toArray();
    // An empty list is refused too, which matches recordSaved: it never writes a "saved" record
    // without files.
    if (array.isEmpty() || array.size() > BatchJournal::kMaxRecordFiles) {
        return std::nullopt;
    }
    std::vector<JournalFile> files;
    files.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue value : array) {
        const QJsonObject file = value.toObject();
        const QJsonValue name = file[QStringLiteral("name")];
        const auto size = Number(file, "size", 0, std::numeric_limits<qint64>::max() / 2);
        const QByteArray sha256 = Sha256FromHex(file[QStringLiteral("sha256")]);
        if (!name.isString() || !BatchJournal::isPlainName(name.toString()) || !size ||
            sha256.isEmpty()) {
            return std::nullopt;
        }
        files.push_back(JournalFile{name.toString(), *size, sha256});
    }
    return files;
}

// The record of one line, or an empty object when its checksum or its JSON is wrong.
QJsonObject ParseLine(QByteArrayView line) {
    // 16 checksum digits, a space and at least one byte of JSON make at least 18 bytes.
    if (line.size() < 18 || line.at(16) != ' ') {
        return {};
    }
    const QByteArrayView json = line.sliced(17);
    if (Checksum(json) != line.first(16)) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    // A JSON array parses without error but gives an empty object, which the caller counts as
    // void.
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

QByteArray Line(const QJsonObject& record) {
    const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
    return Checksum(json) + ' ' + json;
}

// Flushes a folder's entries (a rename into it) to stable storage; false when that failed.
bool SyncFolder(const QString& folder) {
    // With O_DIRECTORY the open fails unless the path is a directory. The fsync on that descriptor
    // is what makes a rename inside it last through a power cut.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

bool BatchJournal::isPlainName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0)) && name.toUtf8().size() <= 255;
}

BatchJournal::Status BatchJournal::open(const QString& folder) {
    // path_ is set before anything can fail, so every error message names the journal's path.
    path_ = QDir(folder).absoluteFilePath(fileName());
    // The lock is taken before the read, so no other run can append between read() and this run's
    // first record.
    if (const Status locked = lock(folder); locked != Status::Ok) {
        return locked;
    }
    if (!read()) {
        return Status::Unreadable;
    }
    usable_ = true;
    // A failed compaction leaves the file as it was, and open() still returns Ok.
    compact();
    return Status::Ok;
}

BatchJournal::Status BatchJournal::lock(const QString& folder) {
    const QString lockPath = QDir(folder).absoluteFilePath(lockFileName());
    const QFileInfo existing(lockPath);
    // QFileInfo follows links, so a link is caught through isSymLink before the other checks.
    if (existing.isSymLink() || (existing.exists() && !existing.isFile())) {
        // A folder or a link there would read as "in use" for ever.
        error_ = QStringLiteral("The journal's lock file %1 is not a regular file; remove it").arg(lockPath);
        return Status::NoLock;
    }
    auto lock = std::make_unique<QLockFile>(lockPath);
    // A lock left by a killed run names a process that is gone; QLockFile takes it over.
    if (lock->tryLock(0)) {
        lock_ = std::move(lock);
        return Status::Ok;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        error_ = QStringLiteral("Another batch is saving into %1").arg(folder);
        return Status::Busy;
    }
    error_ = QStringLiteral("Cannot lock the journal in %1").arg(folder);
    return Status::NoLock;
}

bool BatchJournal::read() {
    const QFileInfo info(path_);
    // A dangling link does not count as existing. It is still refused below instead of being read
    // as an empty journal.
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    if (info.isSymLink() || !info.isFile()) {
        error_ = QStringLiteral("The journal %1 is not a regular file and cannot be read").arg(path_);
        return false;
    }
    QFile file(path_);
    if (info.size() > kMaxJournalBytes || !file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("The journal %1 cannot be read").arg(path_);
        return false;
    }
    // Reading one byte past the limit catches a file that grew after its size was checked.
    const QByteArray content = file.read(kMaxJournalBytes + 1);
    if (file.error() != QFileDevice::NoError || content.size() > kMaxJournalBytes) {
        error_ = QStringLiteral("The journal %1 cannot be read").arg(path_);
        return false;
    }
    if (kHeader.startsWith(content) && content.size() < kHeader.size()) {
        // Cut off while it was being created: as good as absent.
        return true;
    }
    const QByteArray crlfHeader = kHeader.chopped(1) + "\r\n";
    qsizetype at = 0;
    if (content.startsWith(kHeader)) {
        at = kHeader.size();
    } else if (content.startsWith(crlfHeader)) {
        at = crlfHeader.size();
    } else {
        error_ = QStringLiteral("The journal %1 is not a journal this version can read").arg(path_);
        return false;
    }
    // exists_ now says the header is in place, so append() adds to the file instead of starting it
    // again.
    exists_ = true;
    while (at < content.size()) {
        const qsizetype end = content.indexOf('\n', at);
        if (end < 0) {
            // The last record was cut off; the next one starts on a line of its own.
            ++ignored_;
            needsLineEnd_ = true;
            break;
        }
        // The view points into content. toByteArray copies it only when the line is stored.
        QByteArrayView line(content.constData() + at, end - at);
        at = end + 1;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            continue;
        }
        if (line.size() > kMaxRecordBytes) {
            ++ignored_;
            continue;
        }
        const QJsonObject record = ParseLine(line);
        // A line that parses but that apply() rejects, such as a "deleted" record with no saved
        // entry, also counts as void.
        if (record.isEmpty() || !apply(record, line.toByteArray())) {
            ++ignored_;
        }
    }
    return true;
}

bool BatchJournal::apply(const QJsonObject& record, const QByteArray& line) {
    // A missing kind gives an empty string, which falls through to false.
    const QString kind = record[QStringLiteral("kind")].toString();
    const std::optional<ParsedKey> parsed = KeyOf(record);
    if (!parsed) {
        return false;
    }
    const QString key = KeyText(parsed->key, parsed->first, parsed->last);
    const auto found = entries_.find(key);
    if (kind == u"saving" || kind == u"saved") {
        Stored stored;
        stored.entry.firstPage = parsed->first;
        stored.entry.lastPage = parsed->last;
        stored.lines = {line};
        if (kind == u"saved") {
            std::optional<std::vector<JournalFile>> files = FilesOf(record);
            if (!files) {
                return false;
            }
            stored.entry.state = JournalEntry::Saved;
            stored.entry.files = std::move(*files);
            stored.entry.firstPageSha256 = Sha256FromHex(record[QStringLiteral("firstPageSha256")]);
        }
        if (found != entries_.end()) {
            // The replaced entry's lines, including a "deleted" line after a "saved" one, count as
            // superseded, because only the new record's line decides now.
            superseded_ += static_cast<int>(found->lines.size());
            *found = std::move(stored);
        } else {
            entries_.insert(key, std::move(stored));
        }
        return true;
    }
    if (kind == u"deleted") {
        if (found == entries_.end() || found->entry.state != JournalEntry::Saved) {
            return false;
        }
        found->entry.state = JournalEntry::Deleted;
        // The "saved" line stays next to the "deleted" line, so a rewrite keeps the files and the
        // digest that the Deleted entry reports.
        found->lines.append(line);
        return true;
    }
    return false;
}

void BatchJournal::compact() {
    qsizetype live = 0;
    for (const Stored& stored : std::as_const(entries_)) {
        live += stored.lines.size();
    }
    const qsizetype dropped = superseded_ + ignored_;
    // The file is rewritten only when there are at least 64 dropped lines and they outnumber the
    // live ones. 70 dropped against 50 live gives a rewrite; 80 against 100 does not.
    if (dropped < kCompactAfter || dropped <= live) {
        return;
    }
    // Records in a stable order, so that two rewrites of the same journal give the same bytes.
    QList<QByteArray> lines;
    lines.reserve(live);
    QStringList keys = entries_.keys();
    keys.sort();
    for (const QString& key : std::as_const(keys)) {
        lines.append(entries_.value(key).lines);
    }
    // QSaveFile writes a temporary file and renames it over path_ only on commit.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    bool written = file.write(kHeader) == kHeader.size();
    for (const QByteArray& line : std::as_const(lines)) {
        written = written && file.write(line) == line.size() && file.write("\n", 1) == 1;
    }
    // QSaveFile flushes the new file to stable storage before its rename over the old one.
    if (!written || !file.commit()) {
        file.cancelWriting();
        return;
    }
    // The result is not checked, because the rename has already happened either way.
    SyncFolder(QFileInfo(path_).absolutePath());
    // The counters are reset only after a successful commit. The new file has no cut-off last
    // line, so no extra line end is needed before the next record.
    superseded_ = 0;
    ignored_ = 0;
    needsLineEnd_ = false;
    compacted_ = true;
}

const JournalEntry* BatchJournal::find(const JournalKey& key) const {
    // The whole document is the range 1 .. key.pages.
    return find(key, 1, key.pages);
}

const JournalEntry* BatchJournal::find(const JournalKey& key, int first, int last) const {
    if (!usable_ || !RangeValid(key, first, last)) {
        return nullptr;
    }
    const auto found = entries_.constFind(KeyText(key, first, last));
    return found == entries_.constEnd() ? nullptr : &found->entry;
}

bool BatchJournal::append(const QByteArray& line) {
    if (!usable_) {
        return false;
    }
    QFile file(path_);
    // When no journal is in place (the file is absent, or holds only a cut-off header), the file
    // is truncated and starts with the header.
    const bool create = !exists_;
    if (!file.open(create ? QIODevice::WriteOnly | QIODevice::Truncate
                          : QIODevice::WriteOnly | QIODevice::Append)) {
        error_ = QStringLiteral("Cannot write the journal %1: %2").arg(path_, file.errorString());
        return false;
    }
    QByteArray text;
    if (create) {
        text += kHeader;
    } else if (needsLineEnd_) {
        text += '\n';
    }
    text += line + '\n';
    // flush hands the bytes to the system before the call returns; it does not flush them to
    // stable storage.
    const bool written = file.write(text) == text.size() && file.flush();
    file.close();
    if (create && written) {
        exists_ = true;
    }
    if (!written) {
        // Whatever reached the file ends the next record's line first.
        needsLineEnd_ = true;
        error_ = QStringLiteral("Cannot write the journal %1").arg(path_);
        return false;
    }
    needsLineEnd_ = false;
    return true;
}

bool BatchJournal::write(const QJsonObject& record) {
    const QByteArray line = Line(record);
    // The size is checked before writing, so no line is written that read() would later skip as
    // too long.
    if (line.size() > kMaxRecordBytes) {
        error_ = QStringLiteral("The journal record of this document is too large");
        return false;
    }
    if (!append(line)) {
        return false;
    }
    // apply() reads the same object and line that were just appended, so memory matches what
    // read() will build on the next open.
    apply(record, line);
    return true;
}

bool BatchJournal::recordSaving(const JournalKey& key, int first, int last) {
    if (!RangeValid(key, first, last)) {
        error_ = QStringLiteral("The document cannot be recorded in the journal");
        return false;
    }
    return write(KeyObject("saving", key, first, last));
}

bool BatchJournal::recordSaved(const JournalKey& key, int first, int last,
                               const std::vector<JournalFile>& files,
                               const QByteArray& firstPageSha256) {
    const bool filesValid =
        !files.empty() && files.size() <= static_cast<std::size_t>(kMaxRecordFiles) &&
        std::all_of(files.begin(), files.end(), [](const JournalFile& file) {
            return isPlainName(file.name) && file.size >= 0 && file.sha256.size() == 32;
        });
    if (!RangeValid(key, first, last) || !filesValid ||
        (!firstPageSha256.isEmpty() && firstPageSha256.size() != 32)) {
        error_ = QStringLiteral("The document's files cannot be recorded in the journal");
        return false;
    }
    QJsonObject record = KeyObject("saved", key, first, last);
    QJsonArray list;
    for (const JournalFile& file : files) {
        list.append(QJsonObject{{QStringLiteral("name"), file.name},
                                {QStringLiteral("size"), file.size},
                                {QStringLiteral("sha256"), QString::fromLatin1(file.sha256.toHex())}});
    }
    record[QStringLiteral("files")] = list;
    if (!firstPageSha256.isEmpty()) {
        record[QStringLiteral("firstPageSha256")] = QString::fromLatin1(firstPageSha256.toHex());
    }
    return write(record);
}

bool BatchJournal::recordDeleted(const JournalKey& key) {
    const JournalEntry* entry = find(key);
    if (entry == nullptr || entry->state != JournalEntry::Saved) {
        error_ = QStringLiteral("The journal records no saved copy of the document");
        return false;
    }
    // The "deleted" record uses the whole-document range, the same key that find(key) looked up,
    // so apply() finds the Saved entry.
    return write(KeyObject("deleted", key, 1, key.pages));
}
