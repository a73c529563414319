/*
 * Resolves the box and documents named on the command line against the tables that the
 * DeviceAccess listing calls fill. ListBoxes asks the device for its boxes and copies BoxTableFor
 * into BoxRefs, which FindBox then matches against the user's text. OpenBox lists one box's
 * documents into DocumentTableFor, and FindDocuments reads that table, so OpenBox must run before
 * FindDocuments and ListBoxes before FindBox. Each failure comes back as a CommandEnd with an exit
 * code and a one-line message; success is a default CommandEnd.
 */
#include "cli/boxaccess.h"

#include "device/deviceaccess.h"
#include "device/devicetables.h"

using namespace Qt::StringLiterals;

namespace {

// The device's refusal of a box password.
constexpr std::int32_t kWrongPasswordCode = 807;

}  // namespace

CommandEnd ListBoxes(const MFPInfo& mfp, std::vector<BoxRef>& boxes) {
    boxes.clear();
    QStringList names;
    const int result = DeviceAccess::ListBoxes(mfp, names);
    // A result of 1 is success and 0 means the device could not be reached. Any other value is
    // reported as the device's refusal, with that value as the code.
    if (result != 1) {
        const QString where = mfp.isUSB != 0
                                  ? u"the USB device "_s + mfp.deviceInternalName
                                  : mfp.IPv4Address + u':' + QString::number(mfp.httpPortNumber);
        return {kExitUnreachable,
                u"the MFP at "_s + where +
                    (result == 0 ? u" cannot be reached"_s
                                 : u" refused to list its boxes (code "_s +
                                       QString::number(result) + u')')};
    }
    const BoxTable& table = BoxTableFor(mfp);
    // Entry 0 is skipped. The loop is bounded by both count and kBoxTableSize, so a count larger
    // than the table reads no further than the table.
    for (int i = 1; i < table.count && i < kBoxTableSize; ++i) {
        const BoxEntry& entry = table.entries[i];
        boxes.push_back({i, FieldText(entry.name, kNameUnits),
                         (entry.attribute & kBoxNeedsPasswordBit) != 0});
    }
    return {};
}

CommandEnd FindBox(const std::vector<BoxRef>& boxes, const QString& text, BoxRef& box) {
    bool isNumber = false;
    const int index = text.toInt(&isNumber, 10);
    // An index takes precedence over a name. "3" picks box 3 when one exists, and otherwise falls
    // through to matching a box named "3".
    if (isNumber) {
        for (const BoxRef& each : boxes) {
            if (each.index == index) {
                box = each;
                return {};
            }
        }
    }
    const BoxRef* caseless = nullptr;
    int caselessCount = 0;
    for (const BoxRef& each : boxes) {
        if (each.name == text) {
            box = each;
            return {};
        }
        // An exact match returns at once, even after caseless matches seen earlier. A caseless
        // match counts only when it is the only one: with boxes "Scan" and "SCAN", the text "scan"
        // is reported as unknown.
        if (each.name.compare(text, Qt::CaseInsensitive) == 0) {
            caseless = &each;
            ++caselessCount;
        }
    }
    if (caselessCount == 1) {
        box = *caseless;
        return {};
    }
    return {kExitUsage, u"unknown box \""_s + text + u"\" (\"velnor-cli boxes\" lists them)"_s};
}

CommandEnd OpenBox(const MFPInfo& mfp, const BoxRef& box, const QString& password) {
    // Nothing is sent to the device in this case.
    if (box.needsPassword && password.isEmpty()) {
        return {kExitPasswordRefused,
                u"the box \""_s + box.name +
                    u"\" needs its password: give --password-file FILE or set "
                    "VELNOR_BOX_PASSWORD"_s};
    }
    std::int32_t code = 0;
    if (DeviceAccess::ListDocuments(mfp, 0, box.index, password, &code) == 1) {
        return {};
    }
    // A failed listing with a code of 0 or kDeviceSuccess carries no reason, so it falls through
    // to the "no usable answer" message.
    if (code == kWrongPasswordCode) {
        return {kExitPasswordRefused, u"the MFP refused the password of the box \""_s + box.name +
                                          u'"'};
    }
    if (code != 0 && code != kDeviceSuccess) {
        return {kExitUnreachable, u"the MFP refused to list the box \""_s + box.name +
                                      u"\" (code "_s + QString::number(code) + u')'};
    }
    return {kExitUnreachable, u"the MFP gave no usable answer listing the box \""_s + box.name +
                                  u'"'};
}

CommandEnd FindDocuments(const MFPInfo& mfp, const QStringList& fileNumbers,
                         std::vector<int>& positions) {
    positions.clear();
    const DocumentTable& table = DocumentTableFor(mfp);
    for (const QString& number : fileNumbers) {
        int found = -1;
        for (int i = 0; i < table.count && i < kDocumentTableSize; ++i) {
            // Entries with fileId 0 are skipped, and the first entry whose file name matches is
            // taken.
            if (table.entries[i].fileId != 0 &&
                FieldText(table.entries[i].fileName, kNameUnits) == number) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            return {kExitUsage, u"the box holds no document with the file number \""_s + number +
                                    u"\" (\"velnor-cli list BOX\" lists them)"_s};
        }
        // A position already found is not added again, so the order of first mention is kept.
        if (std::find(positions.begin(), positions.end(), found) == positions.end()) {
            positions.push_back(found);
        }
    }
    return {};
}
