#pragma once
// What velnor-cli prints: results on standard output (an aligned table, or one JSON document
// with --json), messages on standard error, and progress on standard error only when it is a
// terminal and --quiet was not given.

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class Output {
  public:
    Output(bool json, bool quiet);

    bool json() const { return json_; }
    bool quiet() const { return quiet_; }

    // Prints rows under their headers in aligned columns; nothing with --json or --quiet.
    void table(const QStringList& headers, const std::vector<QStringList>& rows) const;
    // Prints the JSON document (an array or an object) when --json was given.
    void document(const QJsonValue& value) const;
    // A line of information on standard error; nothing with --quiet.
    void note(const QString& line) const;

    // Whether progress is shown: standard error is a terminal and --quiet was not given.
    bool showsProgress() const { return progress_; }
    // Replaces the progress line on standard error (no line feed); nothing unless shown.
    void progress(const QString& line) const;
    // Ends the progress line so that the next output starts on a line of its own.
    void endProgress() const;

  private:
    bool json_;
    bool quiet_;
    bool progress_;
    mutable bool progressOpen_ = false;
};

// "velnor-cli: <message>" on standard error.
void PrintError(const QString& message);

// A progress bar of `width` characters for `done` of `total`: "[#####.....]".
QString ProgressBar(int done, int total, int width = 20);

// The rate and time left after a progress bar: " 8.5 pages/s, 2 min left"; empty while the
// rate is not known (0 pages a second, or -1 seconds).
QString RateSuffix(double pagesPerSecond, std::int64_t secondsLeft);

// `text` with every control character (C0, DEL, C1) replaced by U+FFFD: a device's texts (a file
// number, a box name, a reason quoting an answer) must not reach the terminal as commands that
// clear the screen or set the window title. Every table, note, progress line and message above
// goes through it; the JSON document escapes them instead.
QString PrintableText(QString text);
