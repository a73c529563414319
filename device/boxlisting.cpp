// ListBoxes and the box-table lookups of the device access layer.

#include <cstring>

#include "device/deviceaccess.h"
#include "device/jobexchange.h"
#include "device/selectedmfp.h"
#include "device/textkey.h"
#include "device/usb/usbpath.h"

namespace {

// Reads at most kNameUnits - 1 units and stops at the first NUL, so a name that fills its whole
// field without a terminator still gives a bounded text.
QString EntryName(const BoxEntry& entry) {
    const char16_t* name = entry.name;
    qsizetype length = 0;
    while (length < kNameUnits - 1 && name[length] != u'\0') {
        ++length;
    }
    return QString(reinterpret_cast<const QChar*>(name), length);
}

// The own name each path's last box listing received, beside its BoxTable.
QString& OwnNameFor(const MFPInfo& mfp) {
    // Function-local statics, one per path, that outlive each call; ListBoxes rewrites them and
    // DeviceOwnName only reads them.
    static QString network;
    static QString usb;
    return mfp.isUSB != 0 ? usb : network;
}

// Clamps the stored count so it never indexes outside entries: -1 gives 0, and any count above
// kBoxTableSize gives kBoxTableSize.
int ValidCount(const BoxTable& table) {
    return table.count < 0 ? 0 : table.count > kBoxTableSize ? kBoxTableSize : table.count;
}

}  // namespace

namespace DeviceAccess {

int ListBoxes(const MFPInfo& mfp, QStringList& names) {
    names.clear();
    BoxTable& table = BoxTableFor(mfp);
    // Resetting the count first means a walk that never runs leaves count 0, so CurrentBoxNames
    // then yields no names.
    table.count = 0;
    QString& ownName = OwnNameFor(mfp);
    ownName.clear();
    BoxEntry& root = table.entries[0];
    root = BoxEntry{};
    root.folderId = 0;
    root.attribute = 1;
    // Entry 0's default name; a ROOTNAME element in the response overwrites it.
    if (mfp.isUSB != 0) {
        CopyTextToField("USB", root.name, kNameUnits);
    } else {
        CopyTextToField(ToDeviceText(mfp.IPv4Address).c_str(), root.name, kNameUnits);
    }

    int result = 0;
    const bool walked = RunDeviceJob(
        mfp, kUsbCommandList, UsbLock::UnlockThenLock,
        [](DeviceJob& job) { job.BuildStorageJob("LIST"); },
        [&](const ResponseNode& node) {
            // Taken afresh for each node at the current count, so field elements fill the newest
            // FILE or FOLDER entry, or the root while none has arrived yet.
            BoxEntry& current = table.entries[table.count];
            switch (node.id()) {
                case kElemCode: {
                    const std::int32_t code = node.number(0);
                    // Any code other than 600 becomes the result and stops the walk, but entries
                    // already read stay in the table.
                    result = code == kDeviceSuccess ? 1 : code;
                    return code == kDeviceSuccess;
                }
                case kElemFile:
                case kElemFolder:
                    // The final ++count turns the last index into the count, so appending stops
                    // once the next index would leave no room. For example, with kBoxTableSize N,
                    // count N - 1 stops, and the final count is N.
                    if (table.count + 1 >= kBoxTableSize) {
                        return false;
                    }
                    ++table.count;
                    table.entries[table.count] = BoxEntry{};
                    // An entry element already counts as a usable answer, even when no code
                    // element follows.
                    result = 1;
                    return true;
                case kElemFolderId:
                    // The current value is the fallback, so content that is not a number keeps
                    // what the entry had.
                    current.folderId = node.numberEx(current.folderId);
                    return true;
                case kElemFolderName:
                    CopyTextToField(node.text(), current.name, kNameUnits);
                    return true;
                case kElemAttribute:
                    current.attribute = node.numberEx(current.attribute);
                    return true;
                case kElemRootName:
                    CopyTextToField(node.text(), root.name, kNameUnits);
                    // The own name is kept at full length up to kMaxOwnNameUnits UTF-16 units,
                    // while entry 0 gets only what fits its field.
                    ownName = QString::fromUtf8(node.text());
                    if (ownName.size() > kMaxOwnNameUnits) {
                        ownName.truncate(kMaxOwnNameUnits);
                        // Truncating can split a surrogate pair; dropping the lone high half
                        // avoids that. For example, 300 units with a high surrogate at unit 256
                        // leave 255 units.
                        if (ownName.back().isHighSurrogate()) {
                            ownName.chop(1);
                        }
                    }
                    return true;
                default:
                    return true;
            }
        });
    // Root plus two folders walks count 0, 1, 2, and the increment makes 3 entries.
    if (walked) {
        ++table.count;
    } else {
        // Without a walk, no ROOTNAME arrived, so the own name stays empty.
        ownName.clear();
    }
    CurrentBoxNames(mfp, names);
    return result;
}

QString DeviceOwnName(const MFPInfo& mfp) {
    return OwnNameFor(mfp);
}

void CurrentBoxNames(const MFPInfo& mfp, QStringList& names) {
    const BoxTable& table = BoxTableFor(mfp);
    const int count = ValidCount(table);
    for (int i = 0; i < count; ++i) {
        names.append(EntryName(table.entries[i]));
    }
}

QString BoxName(const MFPInfo& mfp, int index) {
    const BoxTable& table = BoxTableFor(mfp);
    if (index < 0 || index >= ValidCount(table)) {
        return {};
    }
    return EntryName(table.entries[index]);
}

int FindBoxIndex(const MFPInfo& mfp, std::uint32_t treeKey) {
    // Key 0 stands for the root entry, even when the table is empty.
    if (treeKey == 0) {
        return 0;
    }
    const BoxTable& table = BoxTableFor(mfp);
    const int count = ValidCount(table);
    for (int i = 0; i < count; ++i) {
        if (table.entries[i].treeKey == treeKey) {
            return i;
        }
    }
    return -1;
}

bool BoxNeedsPassword(const MFPInfo& mfp, std::uint32_t treeKey) {
    const int index = FindBoxIndex(mfp, treeKey);
    // Checked again because FindBoxIndex returns 0 for key 0 whatever the count, so an empty table
    // would otherwise read entry 0's stale attribute.
    if (index < 0 || index >= ValidCount(BoxTableFor(mfp))) {
        return false;
    }
    return (BoxTableFor(mfp).entries[index].attribute & kBoxNeedsPasswordBit) != 0;
}

}  // namespace DeviceAccess
