/*
 * Turns the save and collect options into the values the batch engine takes: a page range, a
 * checked name template and the colour and mono output formats. Profile formats come first,
 * --format overrides them, and --colour or --bw override that.
 */
#include "cli/saveoptions.h"

#include <QRegularExpression>

#include "cli/session.h"
#include "collect/filenametemplate.h"

using namespace Qt::StringLiterals;

bool ParsePageRange(const QString& text, int& first, int& last) {
    // Nine digits at most, so toInt cannot overflow: 999999999 fits in an int.
    static const QRegularExpression range(u"^([0-9]{1,9})(?:-([0-9]{1,9}))?$"_s);
    const QRegularExpressionMatch match = range.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    // On a match, first and last are written even when the range is then refused.
    first = match.captured(1).toInt();
    last = match.captured(2).isEmpty() ? first : match.captured(2).toInt();
    // "3" gives 3 to 3, "2-5" gives 2 to 5, while "0" and "5-2" return false.
    return first >= 1 && first <= last;
}

QString CheckNameTemplate(const QString& nameTemplate) {
    // An empty template is passed on unchecked, so the batch engine uses its default.
    return nameTemplate.isEmpty() ? QString() : CheckTemplate(nameTemplate);
}

void ChooseFormats(const Session& session, int& colourFormat, int& monoFormat) {
    // The profile's formats, where they hold a known value.
    const SettingInfo& setting = session.settings.settingInfo;
    // Any profile value other than 1 becomes 0.
    colourFormat = setting.ColorFormat == 1 ? 1 : 0;
    monoFormat = setting.MonoFormat == 1 ? 1 : 0;
    const Invocation& invocation = session.invocation;
    const QString format = invocation.value(u"format"_s);
    // With the profile at 1 and 1, "pdf" gives 0 and 0, "jpeg" gives 1 and 1, and "tiff" gives 1
    // and 1.
    if (format == u"pdf") {
        colourFormat = 0;
        monoFormat = 0;
    } else if (format == u"jpeg") {
        colourFormat = 1;
    } else if (format == u"tiff") {
        monoFormat = 1;
    }
    // Applied after --format, so --format pdf --colour jpeg yields colour 1.
    if (invocation.has(u"colour"_s)) {
        colourFormat = invocation.value(u"colour"_s) == u"jpeg" ? 1 : 0;
    }
    if (invocation.has(u"bw"_s)) {
        monoFormat = invocation.value(u"bw"_s) == u"tiff" ? 1 : 0;
    }
}
