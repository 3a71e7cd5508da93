#pragma once

// Saving the settings. Each save writes the SYSTEM section of quillon.ini first, then its share of the
// current printer's keys into the printer's parameter file (quillon.ini or the file in cfg). Files are
// rewritten whole through a temporary file, so a failed save leaves the old file as it was.
//
// A save returns false when the record does not exist, when there is no current printer (for the saves
// of printer keys), or when a value or a file could not be written; failures are logged.

#include "params/inifile.h"
#include "params/keytable.h"

#include <span>

// The SYSTEM section only.
bool SaveSystemParam();
// The settings that change in daily use (WritePrinterSections). Before writing, an installed roller
// takes the origin of the mode in use, and a printer without white rows stops printing white; both
// changes stay in the record.
bool SaveParam();
// The machine configuration (WriteMachineKeys, then WriteListKeys).
bool SaveMachineParam();
// The job set-up of the print dialog: 18 keys, without the rules of SaveParam.
bool SavePrintSetupParam();

// The writers on their own, into an open file; false when a value was refused or there is no printer.
bool WritePrinterSections(CIniFile& file);
bool WriteMachineKeys(CIniFile& file);
bool WriteListKeys(CIniFile& file);

// Writes the file's pending changes. A refused value (`writesOk` false) or a failed write is logged;
// false on either.
bool FlushSettingsFile(CIniFile& file, bool writesOk);

// The order in which a saver writes its keys (params::SaverSet); empty for kSaveNone.
std::span<const char* const> SaverOrder(params::SaverSet saver);
