/*
 * Fits the configured timeouts to a device's limits, fills the job's print settings from the
 * parameters and the job, and gives read access to settings through shared snapshots.
 * ClampTimeouts reads a snapshot but writes to the live parameters, which then have to be
 * published for later snapshots to show the change.
 */
#include "device/deviceinterface.h"

#include "params/printparam.h"

#include <algorithm>

namespace device {

CZorVanDeviceInterface::CZorVanDeviceInterface() = default;

void CZorVanDeviceInterface::ClampTimeouts(const TimeoutLimits& limits) {
    {
        // The shared pointer keeps the record behind `m` alive until the block ends.
        auto settings = DeviceSettings();
        const auto& m = settings->MachineSettings;
        timeouts_ = {std::clamp(m.CommandTimeout, limits.commandMin, limits.commandMax),
                     std::clamp(m.DataTimeoutUnbidi, limits.unbidiMin, limits.unbidiMax),
                     std::clamp(m.DataTimeoutBidi, limits.bidiMin, limits.bidiMax)};
    }
    // On other threads only timeouts_ takes the clamped values; the shared parameters stay
    // untouched.
    if (!OnPrintParamOwnerThread())
        return;
    auto& m = GetPrintParam()->MachineSettings;
    m.CommandTimeout = timeouts_.CommandTimeout;
    m.DataTimeoutUnbidi = timeouts_.DataTimeoutUnbidi;
    m.DataTimeoutBidi = timeouts_.DataTimeoutBidi;
    PublishPrintParam();
}

void FillJobPrintSettings(JobPrintSettings& settings, const PrintParam& param, const JobSettingsSource& job) {
    const auto& m = param.MachineSettings;
    // Keeps the low eight bits only: 300 would become 44.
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

std::shared_ptr<const PrintParam> DeviceSettings() {
    return PrintParamSnapshot();
}

bool BoardTypeIs(std::string_view boardType) {
    return DeviceSettings()->MachineSettings.OutputInterface == boardType;
}

} // namespace device
