// The commands that only read: search, boxes, list.
#include <QJsonArray>
#include <QJsonObject>

#include "app/binding/applicationlibraries.h"
#include "cli/boxaccess.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/session.h"
#include "device/devicetables.h"
#include "device/selectmfp/mfpsearch.h"
#include "device/usb/usbpath.h"

using namespace Qt::StringLiterals;

CommandEnd RunSearch(Session& session, const Output& output) {
    // As the selection dialog searches: USB devices first when the still-image library is
    // bound, then the network search, asked once more when nothing was found.
    QStringList names;
    QStringList addresses;
    QStringList internalNames;
    // USB enumeration fills all three lists before the network search, so any USB entries take the
    // first positions.
    if (Libraries().stillImage.isLoaded()) {
        EnumerateUsbDevices(names, internalNames, addresses);
    }
    const std::uint32_t port = session.settings.mfpInfo.SearchPortNumber;
    output.progress(u"Searching on port "_s + QString::number(port) + u"..."_s);
    // The network search is given only `names` and `addresses`, never `internalNames`. If USB
    // devices were found, `names` is not empty and the second search is skipped.
    SearchMfps(nullptr, port, names, addresses);
    if (names.isEmpty()) {
        SearchMfps(nullptr, port, names, addresses);
    }
    output.endProgress();

    QJsonArray records;
    std::vector<QStringList> rows;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // An index below `internalNames.size()` is taken as a USB entry, which relies on the USB
        // entries coming first.
        const bool usb = i < internalNames.size();
        // `value` gives an empty text instead of failing when `addresses` is shorter than `names`.
        const QString address = addresses.value(i);
        QJsonObject record{{u"name"_s, names.at(i)}, {u"usb"_s, usb}};
        if (usb) {
            record.insert(u"device"_s, internalNames.at(i));
        } else {
            record.insert(u"address"_s, address);
        }
        records.append(record);
        rows.push_back({names.at(i), usb ? u"USB "_s + internalNames.at(i) : address});
    }
    output.table({u"NAME"_s, u"CONNECT TO"_s}, rows);
    output.document(records);
    // Finding nothing still prints the empty table or JSON array, then this note, and the exit
    // code stays kExitDone.
    if (names.isEmpty()) {
        output.note(u"No MFP answered on search port "_s + QString::number(port) + u'.');
    }
    return {};
}

// Lists every box the device reports. A failure of ListBoxes is returned as it came.
CommandEnd RunBoxes(Session& session, const Output& output) {
    std::vector<BoxRef> boxes;
    CommandEnd end = ListBoxes(session.mfp, boxes);
    if (end.code != kExitDone) {
        return end;
    }
    QJsonArray records;
    std::vector<QStringList> rows;
    for (const BoxRef& box : boxes) {
        records.append(QJsonObject{{u"index"_s, box.index},
                                   {u"name"_s, box.name},
                                   {u"needsPassword"_s, box.needsPassword}});
        rows.push_back({QString::number(box.index), box.name, box.needsPassword ? u"yes"_s : u"no"_s});
    }
    output.table({u"INDEX"_s, u"NAME"_s, u"PASSWORD"_s}, rows);
    output.document(records);
    return {};
}

// Follows the same chain as delete: list the boxes, find the named one, open it with the password,
// then read the document table that opening left for this MFP.
CommandEnd RunList(Session& session, const Output& output) {
    std::vector<BoxRef> boxes;
    BoxRef box;
    CommandEnd end = ListBoxes(session.mfp, boxes);
    if (end.code == kExitDone) {
        end = FindBox(boxes, session.invocation.arguments.at(0), box);
    }
    if (end.code == kExitDone) {
        end = OpenBox(session.mfp, box, session.password);
    }
    if (end.code != kExitDone) {
        return end;
    }
    const DocumentTable& table = DocumentTableFor(session.mfp);
    QJsonArray records;
    std::vector<QStringList> rows;
    // The loop is bounded by both the reported count and the array size, so a count above
    // kDocumentTableSize cannot read past the entries.
    for (int i = 0; i < table.count && i < kDocumentTableSize; ++i) {
        const DocumentEntry& entry = table.entries[i];
        // Entries whose fileId is 0 are left out of both the table and the JSON.
        if (entry.fileId == 0) {
            continue;
        }
        const QString number = FieldText(entry.fileName, kNameUnits);
        const QString timestamp = FieldText(entry.timestamp, kTimestampUnits);
        // Only imageFormat 1 is reported as colour; any other value is shown as black-and-white.
        const bool colour = entry.imageFormat == 1;
        records.append(QJsonObject{{u"fileNumber"_s, number},
                                   {u"fileId"_s, qint64(entry.fileId)},
                                   {u"timestamp"_s, timestamp},
                                   {u"pages"_s, entry.pages},
                                   {u"colour"_s, colour}});
        rows.push_back({number, timestamp, QString::number(entry.pages),
                        colour ? u"colour"_s : u"black-and-white"_s});
    }
    output.table({u"FILE"_s, u"DATE/TIME"_s, u"PAGES"_s, u"COLOUR"_s}, rows);
    output.document(records);
    return {};
}
