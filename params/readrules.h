#pragma once

// The rules that run after the printer keys are read: they make related settings agree and fill the
// values derived from the file rather than stored in it.

#include "params/keytable.h"

namespace params {

void ApplyReadRules(CIniFile& file, const PrinterSections& sections, PrintParam& record);

// Single rules, in the order ApplyReadRules runs them.
void ApplyResolutionRule(CIniFile& file, const PrinterSections& sections, PrintParam& record);
void ApplyPrintTypeRule(CIniFile& file, const PrinterSections& sections, PrintParam& record);
void ApplyTightenPaperRule(PrintParam& record);
void ApplyFeatherRule(PrintParam& record);

// The hot folder used when none is set: "HotFolder" in the program folder.
std::string DefaultHotFolderPath();

} // namespace params
