#pragma once

#include <string>

// The folders the program keeps beside itself:
//   <program folder>/work/save     page images downloaded for a save, before conversion
//   <program folder>/work/preview  page images downloaded for the preview pane
//   <program folder>/setting       the profile file
// The paths are process-wide; each is empty until CreateWorkFolders() has run once with a
// known program folder, and then stays as formed. Safe to read from any thread.

// Forms the folder paths from the program folder and creates the folders that are missing,
// one level each (work, save, preview, setting). Does nothing when the program folder cannot be
// determined; failures to create a folder are not reported (the writers find out later).
void CreateWorkFolders();

// Makes `save` the folder page images are downloaded into for a save, instead of the one beside
// the program; creates nothing. For a program that runs beside Velnor and must not share its
// save folder, which Velnor empties around every save (velnor-cli uses a private one).
void UseSaveFolder(const std::u16string& save);

std::u16string SaveFolder();
std::u16string PreviewFolder();
std::u16string SettingFolder();

// Deletes every file in `path` and, recursively, in its subfolders; the folders themselves stay.
// A symbolic link is removed as an entry, never followed, so nothing outside `path` is touched.
// A trailing "/" on `path` is fine. Deletion failures are ignored. Returns true when `path` could
// be listed, false when it does not exist, is not a folder or cannot be read.
bool ClearFolder(const std::u16string& path);

// Removes the folder `name` in the folder `parent`, with everything in it, when it is a folder
// (not a symbolic link to one) owned by the user the process runs as. Nothing is followed: a
// link inside is removed as an entry and what it points to stays. Returns true when the folder
// is gone; false when it is not such a folder or something in it could not be removed.
bool RemoveOwnFolder(const std::u16string& parent, const std::u16string& name);
