#pragma once
// Boxes and documents named on the command line: the box by its index or name, the documents
// by their file numbers, found in the listings of the device access layer.

#include <QString>
#include <QStringList>

#include <vector>

#include "app/settings/appsettings.h"
#include "cli/exitcodes.h"
#include "device/textkey.h"

struct BoxRef {
    int index = -1;  // in the path's BoxTable; boxes are 1 to count - 1
    QString name;
    bool needsPassword = false;
};

// Lists the MFP's boxes (entry 0, the device itself, left out). kExitUnreachable when the
// device gives no usable answer.
CommandEnd ListBoxes(const MFPInfo& mfp, std::vector<BoxRef>& boxes);

// The box `text` names: its index as "boxes" shows it, else its name (exactly, or ignoring case
// when only one box matches so). kExitUsage naming the box when none matches.
CommandEnd FindBox(const std::vector<BoxRef>& boxes, const QString& text, BoxRef& box);

// Lists the box's documents into the path's DocumentTable, with the password when the box needs
// one. kExitPasswordRefused when the box needs a password and none was given (nothing is sent
// then) or the device refused it; kExitUnreachable without a usable answer.
CommandEnd OpenBox(const MFPInfo& mfp, const BoxRef& box, const QString& password);

// The DocumentTable positions of the documents named by `fileNumbers`, in the order given (a
// number given twice counts once). kExitUsage naming the first number the box does not hold.
CommandEnd FindDocuments(const MFPInfo& mfp, const QStringList& fileNumbers,
                         std::vector<int>& positions);
