#pragma once

// Saving the settings. Each save writes the SYSTEM section of quillon.ini first, then its share of the
// current printer's keys. A save returns false when the record does not exist or a file could not be
// written (the old file is then left whole).

bool SaveSystemParam();
