#pragma once

// Print types, resolutions and speed lists of the current printer, on the process-wide record.

#include <string_view>

struct PrintParam;

// The first HoriPrintResolutionList entry equal to `resolution`; 0 when none is.
int FindHoriResolutionIndex(int resolution);
// The same on the settings `record` (the snapshot a worker holds).
int FindHoriResolutionIndex(const PrintParam& record, int resolution);
// The HoriPrintResolutionList entry of the current resolution's X value; -1 when none is.
int GetCurHoriResolutionIndex();
// The three numbers of PrintTypeParamList entry `printType`; false when the entry does not exist or
// has fewer than three numbers (the outputs filled so far keep their values).
bool GetPrintTypeParam(int printType, int& resolutionIndex, int& passIndex, int& third);
bool GetPrintTypeParam(const PrintParam& record, int printType, int& resolutionIndex, int& passIndex,
                       int& third);
// Index in ToTalPassList of the total pass count of a print type; 0 when there is none.
int FindTotalPassIndex(int printType);
int FindTotalPassIndex(const PrintParam& record, int printType);
// Index in PrintTypeParamList of the first print type with resolution x by y; -1 when none.
int FindPrintTypeIndex(int x, int y);

// Fills SpeedList with the speeds of horizontal resolution x; mode is the job's bits per pixel, or -1
// to follow BitsPerPixel. True.
bool SelectSpeedList(int x, int mode);
// Fills SpeedList from TotalSpeedList entry `index` (or the two-bit list, see mode); index -1 uses
// entry 0 and gives false. An index past the lists leaves SpeedList empty.
bool SelectSpeedListAt(int index, int mode);
// Fills SpeedList for the current print type; nothing happens when the print type is not usable.
void SelectSpeedListForPrintType();

// "X*Y" split at the first "*": X before it, Y after it; without "*" X is 0 and Y the whole value.
void SplitResolution(std::string_view entry, int& x, int& y);
