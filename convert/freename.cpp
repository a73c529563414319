/*
 * Builds numbered file names within a UTF-8 byte limit, counting bytes from the UTF-16 code units
 * without converting the text.
 */
#include "convert/freename.h"

QString CutToUtf8Bytes(const QString& text, int maxBytes) {
    int bytes = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const char32_t c = text.at(at).unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
        // A valid surrogate pair is 4 bytes and a lone surrogate counts as 3. Example: "aéb" cut
        // to 3 bytes gives "aé".
        const int size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes) {
            break;
        }
        bytes += size;
        at += pair ? 2 : 1;
    }
    return text.left(at);
}

QString NumberedFileName(const QString& stem, const QString& extension, int n, int maxBytes) {
    const QString suffix = n <= 1 ? QString() : u'-' + QString::number(n);
    // The suffix is ASCII, so its length in characters is its byte count. Stem "memo", ".pdf" and
    // n 3 give a budget of 255-4-2 = 249 and "memo-3.pdf".
    const int budget =
        maxBytes - static_cast<int>(extension.toUtf8().size()) - static_cast<int>(suffix.size());
    return CutToUtf8Bytes(stem, budget) + suffix + extension;
}

QString NumberedPath(const QString& path, int n) {
    constexpr int kNameMaxBytes = 255;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return folder + NumberedFileName(stem, extension, n, kNameMaxBytes);
}
