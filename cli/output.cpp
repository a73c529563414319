/*
 * Output fixes the --json and --quiet choices, and whether standard error is a terminal, at
 * construction. Commands call both `table` and `document`, and only the one that matches the mode
 * prints. Progress lines overwrite each other on standard error, and `progressOpen_` remembers an
 * unterminated one, so `note` and `endProgress` first end that line. The free functions format
 * error lines, bars and rates, and route text through PrintableText.
 */
#include "cli/output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <cstdio>

#include "app/progress/rateestimator.h"

namespace {

// Each write is flushed at once, so progress shows without delay and lines on standard output and
// standard error keep their order.
void Write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

Output::Output(bool json, bool quiet)
    : json_(json), quiet_(quiet), progress_(!quiet && ::isatty(STDERR_FILENO) == 1) {}

void Output::table(const QStringList& headers, const std::vector<QStringList>& rows) const {
    if (json_ || quiet_) {
        return;
    }
    // Columns start at the width of their headers, and cells beyond the last header widen nothing.
    // Every cell but the last is padded to its width plus 2: a FILE column holding "0012345"
    // becomes 9 wide, and lines carry no trailing spaces.
    std::vector<qsizetype> widths;
    for (const QString& header : headers) {
        widths.push_back(header.size());
    }
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size() && i < qsizetype(widths.size()); ++i) {
            widths[std::size_t(i)] = std::max(widths[std::size_t(i)], row.at(i).size());
        }
    }
    const auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const bool last = i + 1 == cells.size();
            text += last ? cells.at(i) : cells.at(i).leftJustified(widths[std::size_t(i)] + 2);
        }
        return text + u'\n';
    };
    QString text = line(headers);
    for (const QStringList& row : rows) {
        QStringList cells;
        for (const QString& cell : row) {
            // Widths are measured before this replacement. A control character becomes the single
            // U+FFFD, so the columns stay aligned.
            cells.append(PrintableText(cell));
        }
        text += line(cells);
    }
    Write(stdout, text);
}

void Output::document(const QJsonValue& value) const {
    if (!json_) {
        return;
    }
    // A value that is not an array is converted with toObject, which gives an empty object for
    // anything that is not an object.
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    Write(stdout, QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}

void Output::note(const QString& line) const {
    if (!quiet_) {
        endProgress();
        Write(stderr, PrintableText(line) + u'\n');
    }
}

void Output::progress(const QString& line) const {
    if (progress_) {
        // Return to the line's start and clear it, so a shorter line leaves nothing behind.
        Write(stderr, QStringLiteral("\r\x1b[K") + PrintableText(line));
        progressOpen_ = true;
    }
}

void Output::endProgress() const {
    if (progressOpen_) {
        Write(stderr, QStringLiteral("\n"));
        progressOpen_ = false;
    }
}

void PrintError(const QString& message) {
    Write(stderr, QStringLiteral("velnor-cli: ") + PrintableText(message) + u'\n');
}

QString ProgressBar(int done, int total, int width) {
    // For example, 3 of 4 with width 20 gives 15 '#' and 5 '.'. The division truncates, `min` caps
    // done above total, and a total of 0 or less gives an empty bar.
    const int filled = total <= 0 ? 0 : std::min(width, done * width / total);
    return u'[' + QString(filled, u'#') + QString(width - filled, u'.') + u']';
}

QString RateSuffix(double pagesPerSecond, std::int64_t secondsLeft) {
    if (pagesPerSecond <= 0.0 || secondsLeft < 0) {
        return QString();
    }
    return u' ' + RateNumberText(pagesPerSecond) + QStringLiteral(" pages/s, ") +
           DurationText(secondsLeft) + QStringLiteral(" left");
}

QString PrintableText(QString text) {
    for (QChar& c : text) {
        // Other_Control covers C0, DEL and C1. Line feeds inside a text are replaced as well.
        if (c.category() == QChar::Other_Control) {
            c = QChar::ReplacementCharacter;
        }
    }
    return text;
}
