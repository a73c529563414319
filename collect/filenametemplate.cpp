/*
 * Turns a file-name template into the name of one document: each "{...}" token is replaced by a
 * field of the document, and all other text is copied as it is. WalkTemplate is the one scanner
 * for both jobs. FindTemplateFault runs it with CheckToken to report the first fault.
 * ExpandTemplate runs it with ExpandToken, but only after that check has passed, so the expansion
 * never meets a fault. Date and time tokens read the device timestamp through DeviceDateTime, and
 * the joined name then passes through SafeFileName.
 */
#include "collect/filenametemplate.h"

#include <QDateTime>

#include <cmath>
#include <optional>

#include "platform/devicedate.h"

namespace {

// One "{...}" of a template: its name and the format after the colon, if any.
struct Token {
    QString name;
    QString format;
    // hasFormat tells "{n:}" (a colon with an empty format) apart from "{n}". The first is refused
    // as ZerosOnly, while "{date:}" falls back to the default date format.
    bool hasFormat = false;
};

Token SplitToken(const QString& body) {
    Token token;
    // Only the first colon splits the token, so "{time:HH:mm}" gets the name "time" and the format
    // "HH:mm".
    const qsizetype colon = body.indexOf(u':');
    token.name = colon < 0 ? body : body.left(colon);
    if (colon >= 0) {
        token.format = body.mid(colon + 1);
        token.hasFormat = true;
    }
    return token;
}

// Kind None when the token can be expanded, else why not.
TemplateFault CheckToken(const QString& body) {
    const Token token = SplitToken(body);
    const QString shown = u'{' + body + u'}';
    static const QStringList plain = {QStringLiteral("box"), QStringLiteral("file"),
                                      QStringLiteral("pages"), QStringLiteral("colour"),
                                      QStringLiteral("mfp")};
    if (plain.contains(token.name)) {
        return token.hasFormat ? TemplateFault{TemplateFault::NoFormat, shown, 0} : TemplateFault{};
    }
    if (token.name == u"date" || token.name == u"time") {
        return {};
    }
    if (token.name == u"n") {
        if (!token.hasFormat) {
            return {};
        }
        // The format only sets a width, as in "000" for three digits. From one to nine zeros are
        // accepted; any other character, or an empty format, is refused.
        const bool zeros = !token.format.isEmpty() && token.format.size() <= 9 &&
                           token.format.count(u'0') == token.format.size();
        return zeros ? TemplateFault{} : TemplateFault{TemplateFault::ZerosOnly, shown, 0};
    }
    return {TemplateFault::UnknownToken, shown, 0};
}

// The device's timestamp as a date and time; nothing when it does not parse.
std::optional<QDateTime> DeviceDateTime(const QString& timestamp) {
    const std::optional<double> value = platform::parseDeviceDate(timestamp.toStdU16String());
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    // Whole days count from 1899-12-30 and the fraction is the time of day: 1.75 gives 1899-12-31
    // 18:00:00. Rounding can give 86400 seconds, which addSecs carries into the next day.
    const double days = std::floor(*value);
    const qint64 seconds = std::llround((*value - days) * 86400.0);
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.addDays(static_cast<qint64>(days)).addSecs(seconds);
}

QString ExpandToken(const Token& token, const TemplateFields& fields) {
    if (token.name == u"box") {
        return fields.box;
    }
    if (token.name == u"file") {
        return fields.fileNumber;
    }
    if (token.name == u"pages") {
        return QString::number(fields.pages);
    }
    if (token.name == u"colour") {
        return fields.colour ? QStringLiteral("colour") : QStringLiteral("bw");
    }
    if (token.name == u"mfp") {
        return fields.mfp;
    }
    if (token.name == u"n") {
        // The field width is the count of zeros and is only a minimum: n = 7 with "000" gives
        // "007", while n = 1234 gives "1234".
        return QStringLiteral("%1").arg(fields.n, static_cast<int>(token.format.size()), 10,
                                        QChar(u'0'));
    }
    const bool date = token.name == u"date";
    QString format = token.format;
    if (format.isEmpty()) {
        // Only date and time reach this point, because CheckToken refuses every other name before
        // any expansion.
        format = date ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("HHmmss");
    }
    const std::optional<QDateTime> when = DeviceDateTime(fields.timestamp);
    if (!when) {
        // A timestamp that does not parse still yields a name, marked by this word, so the
        // expansion does not fail.
        return date ? QStringLiteral("nodate") : QStringLiteral("notime");
    }
    return when->toString(format);
}

// Walks the template: calls literal(text) and token(body) in order. Returns the first fault.
template <typename Literal, typename TokenFn>
TemplateFault WalkTemplate(const QString& nameTemplate, Literal literal, TokenFn token) {
    qsizetype at = 0;
    while (at < nameTemplate.size()) {
        const qsizetype open = nameTemplate.indexOf(u'{', at);
        if (open < 0) {
            literal(nameTemplate.mid(at));
            break;
        }
        literal(nameTemplate.mid(at, open - at));
        // A "}" outside a token stays literal text, because only "{" starts a token.
        const qsizetype close = nameTemplate.indexOf(u'}', open + 1);
        const qsizetype nested = nameTemplate.indexOf(u'{', open + 1);
        if (close < 0 || (nested >= 0 && nested < close)) {
            // The position counts from 1. In "a{b{c}" the first "{" is at index 1 and a second "{"
            // comes before the "}", so the fault reports position 2.
            return {TemplateFault::Unclosed, QString(), open + 1};
        }
        const QString body = nameTemplate.mid(open + 1, close - open - 1);
        if (TemplateFault fault = token(body); fault.kind != TemplateFault::None) {
            return fault;
        }
        at = close + 1;
    }
    return {};
}

}  // namespace

TemplateFault FindTemplateFault(const QString& nameTemplate) {
    // A template of blanks only is refused here. The walk would otherwise accept it as literal
    // text.
    if (nameTemplate.trimmed().isEmpty()) {
        return {TemplateFault::Empty, QString(), 0};
    }
    return WalkTemplate(nameTemplate, [](const QString&) {}, CheckToken);
}

QString TemplateFaultMessage(const TemplateFault& fault) {
    switch (fault.kind) {
        case TemplateFault::None:
            break;
        case TemplateFault::Empty:
            return QStringLiteral("The file-name template is empty");
        case TemplateFault::Unclosed:
            return QStringLiteral("Unclosed \"{\" at position %1 of the file-name template")
                .arg(fault.position);
        case TemplateFault::UnknownToken:
            return QStringLiteral("Unknown token %1 in the file-name template").arg(fault.token);
        case TemplateFault::NoFormat:
            return QStringLiteral("%1 in the file-name template takes no format").arg(fault.token);
        case TemplateFault::ZerosOnly:
            return QStringLiteral("%1 in the file-name template: a running number is padded "
                                  "with zeros only, as in {n:000}")
                .arg(fault.token);
    }
    return QString();
}

QString CheckTemplate(const QString& nameTemplate) {
    return TemplateFaultMessage(FindTemplateFault(nameTemplate));
}

QString ExpandTemplate(const QString& nameTemplate, const TemplateFields& fields) {
    if (FindTemplateFault(nameTemplate).kind != TemplateFault::None) {
        return QString();
    }
    QString name;
    WalkTemplate(
        nameTemplate, [&](const QString& text) { name += text; },
        [&](const QString& body) {
            name += ExpandToken(SplitToken(body), fields);
            return TemplateFault{};
        });
    // Characters that come from fields or formats are cleaned here, so "{date:dd/MM}" gives
    // "14_03".
    return SafeFileName(name);
}

QString SafeFileName(const QString& text) {
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    QString name = text;
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || unsafe.contains(c)) {
            c = u'_';
        }
    }
    if (name.isEmpty()) {
        return QStringLiteral("document");
    }
    // Only the first character is replaced, so "..x" becomes "_.x".
    if (name.front() == u'.' || name.front() == u'-') {
        name.front() = u'_';
    }
    return name;
}
