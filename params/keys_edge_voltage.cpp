// The edge, front beam, voltage and ink keys.

#include "params/keytable.h"

namespace params {

std::span<const KeyDescriptor> EdgeBeamVoltageInkKeys() {
    static const KeyDescriptor keys[] = {
        IntKey("IfEdge", P, FIELD(MachineSettings.IfEdge), 0, 0, 1, 0),
        IntKey("AutoEdgeBeforePrint", P, FIELD(MachineSettings.AutoEdgeBeforePrint), 0, 0, 1, 0),
        IntKey("EdgeRefuseWidth", P, FIELD(MachineSettings.EdgeRefuseWidth), 0, 0, 99999999, 0),
        IntKey("OverWidthPrintStyle", P, FIELD(MachineSettings.OverWidthPrintStyle), 0, 0, 99999999, 0),
        IntKey("IfSlope", P, FIELD(MachineSettings.IfSlope), 0, 0, 1, 0),
        IntKey("SlopeRefuseWidth", P, FIELD(MachineSettings.SlopeRefuseWidth), 0, 0, 99999999, 0),
        IntKey("SlopeLength", P, FIELD(MachineSettings.SlopeLength), 0, 0, 99999999, 0),
        IntKey("IfTypeset", P, FIELD(MachineSettings.IfTypeset), 0, 0, 1, 0),
        IntKey("TypesetStyle", P, FIELD(MachineSettings.TypesetStyle), 0, -1, 99999999, 0),
        IntKey("CustomRigthMargin", P, FIELD(MachineSettings.CustomRigthMargin), 0, 0, 99999999, 0),
        IntKey("AdjustLeft", P, FIELD(MachineSettings.AdjustLeft), 0, -10000, 10000, 0),
        IntKey("AdjustRight", P, FIELD(MachineSettings.AdjustRight), 0, -10000, 10000, 0),
        IntKey("AdjustLeft2", P, FIELD(MachineSettings.AdjustLeft2), 0, -10000, 10000, 0),
        IntKey("AdjustRight2", P, FIELD(MachineSettings.AdjustRight2), 0, -10000, 10000, 0),
        IntKey("AdjustLeft3", P, FIELD(MachineSettings.AdjustLeft3), 0, -10000, 10000, 0),
        IntKey("AdjustRight3", P, FIELD(MachineSettings.AdjustRight3), 0, -10000, 10000, 0),
        IntKey("AdjustLeft4", P, FIELD(MachineSettings.AdjustLeft4), 0, -10000, 10000, 0),
        IntKey("AdjustRight4", P, FIELD(MachineSettings.AdjustRight4), 0, -10000, 10000, 0),
        IntKey("AdjustLeft5", P, FIELD(MachineSettings.AdjustLeft5), 0, -10000, 10000, 0),
        IntKey("AdjustRight5", P, FIELD(MachineSettings.AdjustRight5), 0, -10000, 10000, 0),
        IntKey("AdjustLeft6", P, FIELD(MachineSettings.AdjustLeft6), 0, -10000, 10000, 0),
        IntKey("AdjustRight6", P, FIELD(MachineSettings.AdjustRight6), 0, -10000, 10000, 0),
        RealKey("MmPerPulseBeam", P, FIELD(MachineSettings.MmPerPulseBeam), 0, 0, 99999999, 0).Fixed(10),
        IntKey("HeightBetweenWheelAndFlat", P, FIELD(MachineSettings.HeightBetweenWheelAndFlat), 0, 0,
               99999999, 0).SavedExtra(),
        IntKey("MediaPly", P, FIELD(MachineSettings.MediaPly), 0, 0, 99999999, 0),
        IntKey("IfAutoControl", P, FIELD(MachineSettings.IfAutoControl), 0, 0, 1, 0),
        IntKey("DisBetweenBeamAndMedia", P, FIELD(MachineSettings.DisBetweenBeamAndMedia), 0, 0, 99999999, 0),
        IntKey("DisBeforePrint", P, FIELD(MachineSettings.DisBeforePrint), 0, 0, 99999999, 0),
        IntKey("MinJetVoltageVal", P, FIELD(MachineSettings.VoltageAndInk.MinJetVoltageVal), 0, 0, 99, 0),
        IntKey("MaxJetVoltageVal", P, FIELD(MachineSettings.VoltageAndInk.MaxJetVoltageVal), 0, 0, 99, 0),
        IntListKey("Voltage", L, FIELD(MachineSettings.VoltageAndInk.Voltage), "&"),
        IntListKey("VoltBit", L, FIELD(MachineSettings.VoltageAndInk.VoltBit), ",&"),
        RealListKey("VoltCorrectionValue", L, FIELD(MachineSettings.VoltageAndInk.VoltCorrectionValue), ",&"),
        TextListKey("InkTypeList", L, FIELD(MachineSettings.VoltageAndInk.InkTypeList), "&"),
        // VCVForInkList: twenty groups, read by its own rule,
        IntKey("InkType", L, FIELD(MachineSettings.VoltageAndInk.InkType), 0, 0, 100, 0),
        IntListKey("VoltageLowA", L, FIELD(MachineSettings.VoltageAndInk.VoltageLowA), "&"),
        IntListKey("VoltageLowB", L, FIELD(MachineSettings.VoltageAndInk.VoltageLowB), "&"),
    };
    return keys;
}

} // namespace params
