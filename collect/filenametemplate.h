#pragma once
// File-name templates of the batch: "{box}-{date:yyyyMMdd}-{time:HHmmss}-{file}" and the like.
//
// Tokens: {box} the box name, {file} the device's file number, {date} and {time} the document's
// timestamp on the device (bare: "yyyy-MM-dd" and "HHmmss"; with a Qt date-time format after a
// colon, e.g. {date:dd.MM.yyyy}), {pages} the page count, {colour} "colour" or "bw", {mfp} the
// MFP's name or address, {n} the running number in the batch ({n:000} pads it with zeros).
// Everything else is literal text. The extension is not part of the template.

#include <QString>

#include "convert/freename.h"  // CutToUtf8Bytes
#include "save/outputnames.h"  // kMaxFileNameBytes

// What the tokens of one document stand for.
struct TemplateFields {
    QString box;
    QString fileNumber;
    QString timestamp;  // the device's timestamp text ("2026/03/14 09:26:53")
    QString mfp;
    int pages = 0;
    bool colour = false;
    int n = 1;  // running number in the batch, from 1
};

// What is wrong with a template, as a value a window can put in its own words.
struct TemplateFault {
    enum Kind {
        None,          // the template can be expanded
        Empty,         // nothing but blanks
        Unclosed,      // a "{" without its "}" before the next "{"; `position` counts from 1
        UnknownToken,  // `token` (with its braces) names no field
        NoFormat,      // `token` takes no format after a colon
        ZerosOnly,     // `token` is a running number padded with something other than zeros
    };
    Kind kind = None;
    QString token;
    qsizetype position = 0;
};

// The first fault of the template, or kind None.
TemplateFault FindTemplateFault(const QString& nameTemplate);

// The fault as one English line (empty for None): the words of the command-line client.
QString TemplateFaultMessage(const TemplateFault& fault);

// Empty when the template can be expanded; otherwise a one-line message naming what is wrong (an
// unknown token, an unclosed "{", a bad format, an empty template).
QString CheckTemplate(const QString& nameTemplate);

// The template with its tokens replaced, made safe by SafeFileName. A template that
// CheckTemplate refuses gives an empty text.
QString ExpandTemplate(const QString& nameTemplate, const TemplateFields& fields);

// `text` as one file-name part: "/", "\", ":", "*", "?", '"', "<", ">", "|", NUL and other control
// characters become "_", as does a leading "." or "-", so that the name never leaves its folder,
// is never hidden and is never read as an option; an empty text becomes "document".
QString SafeFileName(const QString& text);
