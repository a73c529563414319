#include "collect/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "verify/sha256.h"


namespace {

const QByteArray kHeader = QByteArrayLiteral("velnor-journal 1\n");
// A journal is a few hundred bytes a document; anything near this is not one of ours.
constexpr qint64 kMaxJournalBytes = 64LL << 20;

QString KeyText(const JournalKey& key) {
    return key.mfp + QChar(0x1F) + key.box + QChar(0x1F) + QString::number(key.fileId) +
           QChar(0x1F) + key.timestamp;
}

QByteArray Checksum(QByteArrayView json) {
    return Sha256::of(json).toHex().left(16);
}

QJsonObject KeyObject(const char* kind, const JournalKey& key) {
    QJsonObject record;
    record[QStringLiteral("kind")] = QString::fromLatin1(kind);
    record[QStringLiteral("mfp")] = key.mfp;
    record[QStringLiteral("box")] = key.box;
    record[QStringLiteral("fileId")] = static_cast<qint64>(key.fileId);
    record[QStringLiteral("timestamp")] = key.timestamp;
    return record;
}

JournalKey KeyOf(const QJsonObject& record) {
    return JournalKey{record[QStringLiteral("mfp")].toString(),
                      record[QStringLiteral("box")].toString(),
                      static_cast<std::uint32_t>(record[QStringLiteral("fileId")].toInteger()),
                      record[QStringLiteral("timestamp")].toString()};
}

// The record of one line, or an empty object when its checksum or its JSON is wrong.
QJsonObject ParseLine(QByteArrayView line) {
    if (line.size() < 18 || line.at(16) != ' ') {
        return {};
    }
    const QByteArrayView json = line.sliced(17);
    if (Checksum(json) != line.first(16)) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

}  // namespace

BatchJournal::Status BatchJournal::open(const QString& folder) {
    path_ = QDir(folder).absoluteFilePath(fileName());
    lock_ = std::make_unique<QLockFile>(path_ + QStringLiteral(".lock"));
    // A lock left by a killed run names a process that is gone; QLockFile takes it over.
    if (!lock_->tryLock(0)) {
        const bool busy = lock_->error() == QLockFile::LockFailedError;
        error_ = busy ? QStringLiteral("Another batch is saving into %1").arg(folder)
                      : QStringLiteral("Cannot lock the journal in %1").arg(folder);
        lock_.reset();
        return busy ? Status::Busy : Status::NoLock;
    }
    if (!read()) {
        return Status::Unreadable;
    }
    usable_ = true;
    return Status::Ok;
}

bool BatchJournal::read() {
    const QFileInfo info(path_);
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    QFile file(path_);
    if (!info.isFile() || info.size() > kMaxJournalBytes || !file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("The journal %1 cannot be read").arg(path_);
        return false;
    }
    const QByteArray content = file.read(kMaxJournalBytes + 1);
    if (file.error() != QFileDevice::NoError || content.size() > kMaxJournalBytes) {
        error_ = QStringLiteral("The journal %1 cannot be read").arg(path_);
        return false;
    }
    if (kHeader.startsWith(content) && content.size() < kHeader.size()) {
        // Cut off while it was being created: as good as absent.
        return true;
    }
    if (!content.startsWith(kHeader)) {
        error_ = QStringLiteral("The journal %1 is not a journal this version can read").arg(path_);
        return false;
    }
    exists_ = true;
    qsizetype at = kHeader.size();
    while (at < content.size()) {
        const qsizetype end = content.indexOf('\n', at);
        if (end < 0) {
            // The last record was cut off; the next one starts on a line of its own.
            ++ignored_;
            needsLineEnd_ = true;
            break;
        }
        const QByteArrayView line(content.constData() + at, end - at);
        at = end + 1;
        if (line.isEmpty()) {
            continue;
        }
        const QJsonObject record = ParseLine(line);
        if (record.isEmpty()) {
            ++ignored_;
            continue;
        }
        apply(record);
    }
    return true;
}

void BatchJournal::apply(const QJsonObject& record) {
    const QString kind = record[QStringLiteral("kind")].toString();
    const QString key = KeyText(KeyOf(record));
    if (kind == u"saving") {
        JournalEntry entry;
        entry.state = JournalEntry::Saving;
        entry.plannedBase = record[QStringLiteral("base")].toString();
        for (const QJsonValue name : record[QStringLiteral("names")].toArray()) {
            entry.plannedNames.append(name.toString());
        }
        entries_.insert(key, entry);
    } else if (kind == u"saved") {
        JournalEntry entry;
        entry.state = JournalEntry::Saved;
        for (const QJsonValue value : record[QStringLiteral("files")].toArray()) {
            const QJsonObject file = value.toObject();
            entry.files.push_back(
                JournalFile{file[QStringLiteral("name")].toString(),
                            file[QStringLiteral("size")].toInteger(),
                            QByteArray::fromHex(file[QStringLiteral("sha256")].toString().toLatin1())});
        }
        entries_.insert(key, entry);
    } else if (kind == u"deleted") {
        const auto found = entries_.find(key);
        if (found != entries_.end() && found->state == JournalEntry::Saved) {
            found->state = JournalEntry::Deleted;
        }
    }
}

const JournalEntry* BatchJournal::find(const JournalKey& key) const {
    const auto found = entries_.constFind(KeyText(key));
    return found == entries_.constEnd() ? nullptr : &found.value();
}

bool BatchJournal::append(const QByteArray& json) {
    if (!usable_) {
        return false;
    }
    QFile file(path_);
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
    text += Checksum(json) + ' ' + json + '\n';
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

bool BatchJournal::recordSaving(const JournalKey& key, const QString& base,
                                const QStringList& names) {
    QJsonObject record = KeyObject("saving", key);
    record[QStringLiteral("base")] = base;
    record[QStringLiteral("names")] = QJsonArray::fromStringList(names);
    if (!append(QJsonDocument(record).toJson(QJsonDocument::Compact))) {
        return false;
    }
    apply(record);
    return true;
}

bool BatchJournal::recordSaved(const JournalKey& key, const std::vector<JournalFile>& files) {
    QJsonObject record = KeyObject("saved", key);
    QJsonArray list;
    for (const JournalFile& file : files) {
        list.append(QJsonObject{{QStringLiteral("name"), file.name},
                                {QStringLiteral("size"), file.size},
                                {QStringLiteral("sha256"), QString::fromLatin1(file.sha256.toHex())}});
    }
    record[QStringLiteral("files")] = list;
    if (!append(QJsonDocument(record).toJson(QJsonDocument::Compact))) {
        return false;
    }
    apply(record);
    return true;
}

bool BatchJournal::recordDeleted(const JournalKey& key) {
    const QJsonObject record = KeyObject("deleted", key);
    if (!append(QJsonDocument(record).toJson(QJsonDocument::Compact))) {
        return false;
    }
    apply(record);
    return true;
}
