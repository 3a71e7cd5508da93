#pragma once

// Calibration sets: named copies of the medium-dependent calibration values (Y feed correction,
// horizontal errors, step tables with their feather rows, whole-bed feed table, vertical errors), kept
// per printer in "<printer>_CALI.ini" in the test folder; and the operations on the calibration values
// of the process-wide record that the calibration dialogs, test prints and the print engine call.
//
// The set file has the section "CALISYS" whose key "CaliList" joins the names of the sets with "&", and
// one section "<name>_TestParameters" per set. Names compare exactly.

#include "params/textutil.h"

#include <filesystem>
#include <string_view>

struct PrintParam;

// The current printer's set file in the test folder; empty without a current printer.
std::filesystem::path CaliSetFilePath(const PrintParam& p);

// The names of the current printer's sets into `names` (emptied first); true when there is one.
bool ReadCaliList(StringList& names);
// Replaces the record's medium-dependent calibration values by those of a listed set, completed to the
// current head layout and pass counts. False, with nothing changed, when the name is not listed, or
// when the set holds no horizontal errors (the operator is told).
bool LoadCaliSet(std::string_view name);
// Stores the record's values under `name`, adding the name to the list. False when the name is
// refused (see IsValidCaliSetName; the operator is told), there is no current printer, or the file
// could not be written (logged; the old file stays whole).
bool SaveCaliSet(std::string_view name);
// Removes the name from the list and the set's section. False when there is no current printer or the
// file could not be written.
bool DeleteCaliSet(std::string_view name);

// Whether a text is a set file that an import may put in place of the current one: its list names at
// least one set and every set it names holds its horizontal errors (what LoadCaliSet needs). The
// reason, for the log, when it is not.
struct CaliSetFileCheck {
    bool ok = false;
    std::string reason;
};
CaliSetFileCheck CheckCaliSetText(std::string_view text);

enum class CaliImportResult { Imported, NotASetFile, Unreadable, NotWritten };
// Puts the file `from` in place of the current printer's set file when it is one. The bytes read are
// the bytes checked and written; the old file is first copied to "<set file>.bak" beside it, and the
// new one written whole through a temporary file, so every failure leaves the old file as it was.
// Every refusal and failure is logged.
CaliImportResult ImportCaliSetFile(const std::filesystem::path& from);
// Where the import keeps the file it replaced.
std::filesystem::path CaliSetBackupPath(const std::filesystem::path& setFile);

// A name the operator may give a new set: not empty, no blank at either end, none of "&" (the list
// separator), "[", "]", "=", "/", "\" and no control character.
bool IsValidCaliSetName(std::string_view name);

// The working horizontal errors and the stored set of BitsPerPixel and HoriTestHeightIndex: a non-zero
// `direction` stores the working errors into the set, 0 loads the set into the working errors.
void CopyHoriErrSet(int direction);
void CopyHoriErrSet(PrintParam& record, int direction);
// Loads the stored set of a job's bit depth into the working errors: the 1-bit set for 0 or 1, the
// 2-bit set for any other value but only on a 2-bit printer (BitsPerPixel 2).
void LoadHoriErrSet(int bitsPerPixel);

// The row of the step tables whose feather line count is nearest to `lines` (the earliest of equally
// near rows). With `layered`, `lines` counts per layer of the white or varnish print style.
int FindStepFeatherLinesIndex(int lines, int layered);
int FindStepFeatherLinesIndex(const PrintParam& record, int lines, int layered);
