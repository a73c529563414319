/*
 * Derives the MFP's journal identity and its file-name label from what the device and the search
 * reported, without contacting the device.
 */
#include "save/mfpidentity.h"

#include "app/settings/appsettings.h"
#include "device/deviceaccess.h"

QString MfpIdentity(const MFPInfo& mfp) {
    const QString ownName = DeviceAccess::DeviceOwnName(mfp);
    // An empty own name gives an empty identity rather than a bare prefix, so callers can test
    // isEmpty().
    return ownName.isEmpty() ? QString() : QStringLiteral("name:") + ownName;
}

QString MfpLabel(const MFPInfo& mfp) {
    if (const QString ownName = DeviceAccess::DeviceOwnName(mfp); !ownName.isEmpty()) {
        return ownName;
    }
    if (!mfp.machineName.isEmpty()) {
        return mfp.machineName;
    }
    // The fallbacks are tried in order: own name, machineName, USB device name, typed address,
    // then IPv4.
    if (mfp.isUSB != 0) {
        return mfp.deviceInternalName;
    }
    if (mfp.isSpecifiedIPAddress != 0 && !mfp.SpecifiedIPAddress.isEmpty()) {
        return mfp.SpecifiedIPAddress;
    }
    return mfp.IPv4Address;
}
