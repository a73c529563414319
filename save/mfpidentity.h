#pragma once
// How a save names the MFP: its identity, which the batch journal keeps with every record, and
// its label, the text of {mfp} in file names. One rule each, for the window, the batch and
// velnor-cli alike.

#include <QString>

struct MFPInfo;

// The MFP's identity: "name:" and the device's own name as its last box listing on mfp's path
// sent it (DeviceAccess::DeviceOwnName). Never its address, port or the way it is attached, so
// the same device reached at another address, port or over USB keeps its identity. Empty when
// the device sent no own name: its identity is unknown, and callers must then prove nothing on
// a record's word (no skip, no delete of an earlier run's save). Sends nothing.
QString MfpIdentity(const MFPInfo& mfp);

// The MFP's label for {mfp}: the device's own name when its last box listing sent one, else
// the name the search or USB listing reported (machineName), else for a USB device its
// device name, else the address or host name the user typed, else its IPv4 address. Sends
// nothing.
QString MfpLabel(const MFPInfo& mfp);
