/*
 * Holds the program's built-in texts as a constant array of id and UTF-16 text pairs in ascending
 * id order, and answers two questions about it. FindOwnText relies on that order for a binary
 * search that returns the text of one id or nullptr. OwnTextIdsBetween scans the array front to
 * back to list the ids present in an inclusive range. A compile-time check enforces the order, so
 * a new text must be inserted at its place among its neighbours.
 */
#include "app/texts/owntexts.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table: a numeric text id and a pointer to its UTF-16 literal. The literal has
// static storage, so returned pointers stay valid for the whole run.
struct OwnText {
    // Unsigned, so the comparisons in the search and the range scan are unsigned too.
    uint32_t id;
    // Zero-terminated, as the header promises to callers of FindOwnText.
    const char16_t* text;
};

// Sorted by id, so a lookup is a binary search.
constexpr OwnText kOwnTexts[] = {
    // About box
    {101, u"About"},
    // Messages from the device (result codes)
    {807, u"Authentication failed. (Error Code: 807)"},
    {808, u"This file does not exist. (Error Code: 808)"},
    {810, u"The specified file does not exist. (Error Code: 810)"},
    {811, u"The specified file cannot be deleted. (Error Code: 811)"},
    // Labels
    {8001, u"B/W"},
    {8002, u"Color"},
    {8003, u"USB"},
    // Main window: document list columns and the page-range choice
    {10001, u"File Number"},
    {10002, u"Date/Time"},
    {10003, u"Pages"},
    {10004, u"B/W / Color"},
    {10005, u"page(s)"},
    {10006, u"Page Range"},
    {10007, u"Erase document(s)"},
    // Main window, advanced controls
    {10101, u"Velnor"},
    {10102, u"Preview"},
    {10103, u"Delete after save"},
    {10104, u"All"},
    {10105, u"Current page"},
    {10106, u"Pages"},
    {10107, u"Save"},
    {10108, u"Exit"},
    {10109, u"Refresh"},
    // Main window, simple controls
    {11001, u"Document Information"},
    {11002, u"Device Name:"},
    {11003, u"Box Name:"},
    {11004, u"File Number:"},
    {11005, u"Date/Time:"},
    {11006, u"Pages:"},
    {11007, u"B/W / Color:"},
    {11008, u"Destination Information"},
    {11009, u"Destination Folder:"},
    {11010, u"File Format:"},
    {11101, u"Save"},
    {11102, u"Exit"},
    {11201, u"Velnor"},
    // MFP selection
    {12001, u"Device Name"},
    {12002, u"Connect to"},
    {12004, u"Specify the Port Number"},
    {12005, u"HTTP Port Number:   (Default:80)"},
    {12006, u"Search Port Number:   (Default:61000)"},
    {12007, u"(0 - 65535)"},
    {12008, u"(0 - 65535)"},
    {12101, u"Select MFP"},
    {12102, u"IP address or Hostname "},
    {12103, u"Do not show this dialog when the application starts"},
    {12104, u"Search"},
    {12105, u"OK"},
    {12106, u"Cancel"},
    // Basic settings
    {13001, u"Device Name:"},
    {13002, u"Box Name:"},
    {13003, u"Destination Folder:"},
    {13004, u"File Format"},
    {13005, u"Color"},
    {13006, u"B/W"},
    {13007, u"Erase document(s)"},
    {13008, u"Mode"},
    {13101, u"Delete after save"},
    {13102, u"PDF"},
    {13103, u"JPEG"},
    {13104, u"PDF"},
    {13105, u"TIFF"},
    {13106, u"Advanced Mode"},
    {13107, u"Simple Mode"},
    {13108, u"Browse"},
    {13109, u"OK"},
    {13110, u"Cancel"},
    {13201, u"Basic Settings"},
    // Box password
    {14001, u"Password:"},
    {14002, u"(0001 - 9999)"},
    {14101, u"TWAIN Box Password"},
    {14201, u"Save Password"},
    {14202, u"OK"},
    {14203, u"Cancel"},
    // Progress
    {15001, u"Now Starting Application"},
    {15002, u"Now Preparing Simple Mode"},
    {15003, u"Now Saving Document(s)"},
    {15004, u"Saved successfully"},
    {15101, u"Progress"},
    {15201, u"OK"},
    {15202, u"Cancel"},
    // Message captions
    {20001, u"Communication"},
    {20002, u"Save"},
    {20003, u"Select MFP"},
    {20004, u"Basic Settings"},
    // Messages
    {21001, u"Unable to connect to the scanner."},
    {21003, u"The file already exists. Replace existing file?"},
    {21004, u"Unable to download the file."},
    {21005, u"Failed to save the file."},
    {21006, u"Failed to save page %2d of the file."},
    {21007, u"No Device Selected."},
    {21008, u"Please enter the  IP address or hostname."},
    {21009, u"Failed to get IP address."},
    {21010, u"No document to save selected."},
    {21011, u"The page number you entered is invalid."},
    {21012, u"Unable to access folder."},
    {21013, u"The path is too deep."},
    {21014, u"Velnor is already running. "},
    {21015, u"The port number you entered is invalid."},
    {21016, u"The specified folder does not exist."},
    // The program's own: a document changed on the device between its listing and its delete
    {21017, u"The document was saved, but it changed on the device after it was listed, so it was not deleted from the box."},
    // The program's own: the batch dialog
    {21018, u"Save Documents - %1"},
    {21019, u"File number"},
    {21020, u"Date"},
    {21021, u"Pages"},
    {21022, u"Colour"},
    {21023, u"Black and white"},
    {21024, u"Browse..."},
    {21025, u"JPEG, one file a page"},
    {21026, u"Multi-page TIFF"},
    {21027, u"Destination folder:"},
    {21028, u"File names:"},
    {21029, u"First name:"},
    {21030, u"Colour documents:"},
    {21031, u"Black-and-white documents:"},
    {21032, u"Options"},
    {21033, u"Delete after save"},
    {21034, u"Searchable PDF, text in:"},
    {21035, u"Tesseract language codes joined by +, e.g. eng+deu"},
    {21036, u"Start"},
    {21037, u"Cancel"},
    {21038, u"Destination folder"},
    {21039, u"No document ticked"},
    {21040, u"The file-name template is empty"},
    {21041, u"Unclosed \"{\" at position %1 of the file-name template"},
    {21042, u"Unknown token %1 in the file-name template"},
    {21043, u"%1 in the file-name template takes no format"},
    {21044, u"%1 in the file-name template: a running number is padded with zeros only, as in {n:000}"},
    // The batch progress window, and the time a run has left
    {21045, u"Saving Documents"},
    {21046, u"Listing the box..."},
    {21047, u"Document %1 of %2: file number %3"},
    {21048, u"Page %1 of %2"},
    {21049, u"Recognizing text: page %1 of %2"},
    {21050, u"Cancelling..."},
    {21051, u"%1 pages a second, %2 left"},
    {21052, u"%1 s"},
    {21053, u"%1 min"},
    {21054, u"%1 h %2 min"},
    {21055, u"%1 left"},
    // The batch summary window
    {21056, u"Save Documents"},
    {21057, u"Result"},
    {21058, u"Saved to %1"},
    {21059, u"Already saved"},
    {21060, u"Failed: %1; kept in the box"},
    {21061, u"%1; deleted from the box"},
    {21062, u"%1; not deleted: %2"},
    {21063, u"%1 saved, %2 already saved, %3 failed, %4 deleted"},
    {21064, u"The MFP stopped answering; the batch ended: %1"},
    {21065, u"Cancelled: %1"},
    // The main window's additions
    {21066, u"Save Documents..."},
    {21067, u"Searchable PDF"},
    {21068, u"Open a box first: the batch saves the documents of the box chosen in the tree."},
    // Text recognition
    {21069, u"Text recognition: \"%1\" is not a language list (use codes such as eng or eng+deu)."},
    {21070, u"Text recognition: no language data for %1 in %2 (install %3)."},
    {21071, u"Text recognition: the text layer font pdf.ttf is missing in %1 (install libtesseract5)."},
    {21072, u"Text recognition was cancelled: the PDF was saved without a text layer."},
    {21073, u"Text recognition failed (%1): the PDF was saved without a text layer."},
    // The program's own: the archival form of PDF outputs
    {21074, u"Archival PDF (PDF/A-1b)"},
    {21075, u"The PDF could not be written as an archival PDF (PDF/A-1b), so it was not saved: %1"},
    // The program's own: a save that is not the whole document, or not all that was asked
    {21090, u"Only part of the document was saved, so it was not deleted from the box."},
    {21091, u"The document was saved without everything that was asked for, so it was not deleted from the box."},
    // Menus
    {30001, u"Settings"},
    {30101, u"Mode Change"},
    {30201, u"Delete"},
    {30301, u"Basic Settings"},
    {30302, u"Select MFP"},
    {30303, u"Advance Mode"},
    {30304, u"Simple Mode"},
    {30401, u"About"},
};

// Checks at compile time that each id is strictly greater than the one before it. Using >= in the
// test rejects a repeated id as well as a descending pair: 13110 followed by 13201 passes, but two
// 21017 rows fail. With fewer than two rows the loop never runs and the check holds.
constexpr bool sortedById() {
    for (std::size_t i = 1; i < std::size(kOwnTexts); ++i) {
        if (kOwnTexts[i - 1].id >= kOwnTexts[i].id) {
            return false;
        }
    }
    return true;
}
// Turns an out-of-order or repeated id into a build error, so an edit to the table cannot leave
// FindOwnText searching an unsorted array.
static_assert(sortedById(), "own texts must be sorted by id, each id once");

}  // namespace

// Binary search by id: lower_bound gives the first row whose id is not below the key, and only an
// exact match counts. For 12003, which the table lacks, the search stops at 12004, the ids differ
// and nullptr comes back. For 21100 it stops at 30001 in the same way.
const char16_t* FindOwnText(uint32_t id) {
    const auto found =
        std::lower_bound(std::begin(kOwnTexts), std::end(kOwnTexts), id,
                         [](const OwnText& entry, uint32_t key) { return entry.id < key; });
    // The end test comes first because an id above the last row (30401) leaves the iterator at the
    // end, where found must not be dereferenced.
    if (found == std::end(kOwnTexts) || found->id != id) {
        return nullptr;
    }
    return found->text;
}

// Walks every row in table order rather than searching, so the ids come out ascending without a
// sort. Both bounds are inclusive, and a first greater than last gives an empty vector. For 21017
// to 21100 it yields 21017 through 21075 and then 21090 and 21091, 61 ids in all.
std::vector<uint32_t> OwnTextIdsBetween(uint32_t first, uint32_t last) {
    std::vector<uint32_t> ids;
    for (const OwnText& entry : kOwnTexts) {
        // A row equal to either bound is kept, so asking for 21074 to 21074 returns just that one
        // id.
        if (entry.id >= first && entry.id <= last) {
            ids.push_back(entry.id);
        }
    }
    return ids;
}
