#include "device/deviceinterface.h"

#include "params/printparam.h"

#include <algorithm>

namespace device {

CZorVanDeviceInterface::CZorVanDeviceInterface() = default;

void CZorVanDeviceInterface::ClampTimeouts(const TimeoutLimits& limits) {
    auto& m = DeviceSettings().MachineSettings;
    m.CommandTimeout = std::clamp(m.CommandTimeout, limits.commandMin, limits.commandMax);
    m.DataTimeoutUnbidi = std::clamp(m.DataTimeoutUnbidi, limits.unbidiMin, limits.unbidiMax);
    m.DataTimeoutBidi = std::clamp(m.DataTimeoutBidi, limits.bidiMin, limits.bidiMax);
    timeouts_ = {m.CommandTimeout, m.DataTimeoutUnbidi, m.DataTimeoutBidi};
}

void FillJobPrintSettings(JobPrintSettings& settings, const PrintParam& param, const JobSettingsSource& job) {
    const auto& m = param.MachineSettings;
    auto byte = [](std::int32_t v) { return static_cast<std::uint8_t>(v); };
    settings.Unidirectional = job.unidirectional;
    settings.CarriageSpeed = byte(job.carriageSpeed);
    settings.FeedSpeed = byte(m.SpeedY);
    settings.FifthAxisSpeed = byte(m.SpeedS);
    settings.PrintResolutionX = job.printResolutionX;
    settings.FlashFrequency = byte(m.FlashFrequency);
    settings.FlashAlternation = byte(m.FlashAlternation);
    settings.PurgeFrequency = byte(m.PurgeFrequency);
    settings.PurgeAlternation = byte(m.PurgeAlternation);
    settings.JitterSuppressed = job.jitterSuppressed;
    settings.JitterEnabled = 0;
}

PrintParam& DeviceSettings() {
    return *GetPrintParam();
}

bool BoardTypeIs(std::string_view boardType) {
    return DeviceSettings().MachineSettings.OutputInterface == boardType;
}

} // namespace device
