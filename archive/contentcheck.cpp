/*
 * Scans a parsed PDF for what PDF/A-1b forbids and a rewrite cannot remove: unembedded fonts,
 * transparency and LZW-coded streams. FindForbiddenContent goes page by page, checking the page's
 * own transparency group and content streams before handing its resources to a single Walker. The
 * Walker recurses through fonts with resources, graphics states, XObjects and patterns. Its
 * visited set lasts across all pages, so an indirect resource dictionary shared by several pages
 * is checked once. The first finding ends the scan and is returned with its page number.
 */
#include "archive/contentcheck.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <set>

namespace archive {
namespace {

QString Name(const std::string& key) {
    return QString::fromStdString(key);
}

// The filter may be one name or an array of chained filters; any LZWDecode among them counts, and
// any other kind of value counts as not LZW.
bool UsesLzw(QPDFObjectHandle dictionary) {
    QPDFObjectHandle filter = dictionary.getKey("/Filter");
    if (filter.isName()) {
        return filter.getName() == "/LZWDecode";
    }
    if (filter.isArray()) {
        for (QPDFObjectHandle item : filter.aitems()) {
            if (item.isNameAndEquals("/LZWDecode")) {
                return true;
            }
        }
    }
    return false;
}

// A font is embedded when its descriptor (or its descendant's) holds a font program; Type 3
// fonts are their own program.
bool FontEmbedded(QPDFObjectHandle font) {
    if (!font.isDictionary()) {
        return false;
    }
    if (font.getKey("/Subtype").isNameAndEquals("/Type3")) {
        return true;
    }
    // A Type0 font is judged by its single descendant; an array of any other length counts as not
    // embedded.
    if (font.getKey("/Subtype").isNameAndEquals("/Type0")) {
        QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
        return descendants.isArray() && descendants.getArrayNItems() == 1 &&
               FontEmbedded(descendants.getArrayItem(0));
    }
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    return descriptor.isDictionary() &&
           (descriptor.getKey("/FontFile").isStream() || descriptor.getKey("/FontFile2").isStream() ||
            descriptor.getKey("/FontFile3").isStream());
}

bool NumberBelowOne(QPDFObjectHandle value) {
    // Starts at 1 so that an absent or non-numeric value does not count as below one.
    double number = 1;
    return value.getValueAsNumber(number) && number < 1;
}

// Walks resource dictionaries, following form XObjects and patterns once each.
class Walker {
  public:
    QString Resources(QPDFObjectHandle resources) {
        // An indirect dictionary seen before gives no finding, which also ends cycles through
        // resources that lead back to themselves.
        if (!resources.isDictionary() || !Visit(resources)) {
            return {};
        }
        QPDFObjectHandle fonts = resources.getKey("/Font");
        if (fonts.isDictionary()) {
            for (auto [key, font] : fonts.ditems()) {
                if (!FontEmbedded(font)) {
                    return QStringLiteral("the font %1 is not embedded").arg(Name(key));
                }
                // A Type 3 font's glyphs are content with resources of their own.
                if (QString found = Resources(font.getKey("/Resources")); !found.isEmpty()) {
                    return found;
                }
            }
        }
        QPDFObjectHandle states = resources.getKey("/ExtGState");
        if (states.isDictionary()) {
            for (auto [key, state] : states.ditems()) {
                if (!state.isDictionary()) {
                    continue;
                }
                QPDFObjectHandle mask = state.getKey("/SMask");
                QPDFObjectHandle blend = state.getKey("/BM");
                // An absent blend mode, Normal or Compatible passes; any other name or value, an
                // array included, counts as transparency.
                const bool normalBlend = blend.isNull() || blend.isNameAndEquals("/Normal") ||
                                         blend.isNameAndEquals("/Compatible");
                // An SMask other than the name /None, or a stroking or non-stroking constant alpha
                // below 1 (e.g. /ca 0.5), is reported.
                if ((!mask.isNull() && !mask.isNameAndEquals("/None")) || !normalBlend ||
                    NumberBelowOne(state.getKey("/CA")) || NumberBelowOne(state.getKey("/ca"))) {
                    return QStringLiteral("the graphics state %1 uses transparency").arg(Name(key));
                }
            }
        }
        for (const char* kind : {"/XObject", "/Pattern"}) {
            QPDFObjectHandle entries = resources.getKey(kind);
            if (!entries.isDictionary()) {
                continue;
            }
            for (auto [key, object] : entries.ditems()) {
                if (QString found = Object(key, object); !found.isEmpty()) {
                    return found;
                }
            }
        }
        return {};
    }

  private:
    QString Object(const std::string& key, QPDFObjectHandle object) {
        if (!object.isDictionary() && !object.isStream()) {
            return {};
        }
        QPDFObjectHandle dictionary = object.isStream() ? object.getDict() : object;
        if (object.isStream() && UsesLzw(dictionary)) {
            return QStringLiteral("%1 is LZW-coded").arg(Name(key));
        }
        // Any SMask key on an XObject or pattern is reported, whatever its value.
        if (!dictionary.getKey("/SMask").isNull()) {
            return QStringLiteral("the image %1 has a soft mask").arg(Name(key));
        }
        QPDFObjectHandle group = dictionary.getKey("/Group");
        if (group.isDictionary() && group.getKey("/S").isNameAndEquals("/Transparency")) {
            return QStringLiteral("%1 is a transparency group").arg(Name(key));
        }
        return Resources(dictionary.getKey("/Resources"));
    }

    bool Visit(QPDFObjectHandle object) {
        // Direct objects are always walked; indirect ones only when their object and generation
        // pair is inserted for the first time.
        return !object.isIndirect() || visited_.insert(object.getObjGen()).second;
    }

    std::set<QPDFObjGen> visited_;
};

}  // namespace

QString FindForbiddenContent(QPDF& pdf) {
    Walker walker;
    // Counts pages from 1 for the message, e.g. "page 2: its content is LZW-coded".
    int number = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        ++number;
        QPDFObjectHandle object = page.getObjectHandle();
        QString found;
        QPDFObjectHandle group = object.getKey("/Group");
        if (group.isDictionary() && group.getKey("/S").isNameAndEquals("/Transparency")) {
            found = QStringLiteral("the page is a transparency group");
        }
        if (found.isEmpty()) {
            for (QPDFObjectHandle content : page.getPageContents()) {
                if (content.isStream() && UsesLzw(content.getDict())) {
                    found = QStringLiteral("its content is LZW-coded");
                    break;
                }
            }
        }
        if (found.isEmpty()) {
            // Resources inherited from the page tree are found too; false asks for no copy, as the
            // walk only reads.
            found = walker.Resources(page.getAttribute("/Resources", false));
        }
        if (!found.isEmpty()) {
            return QStringLiteral("page %1: %2").arg(number).arg(found);
        }
    }
    return {};
}

}  // namespace archive
