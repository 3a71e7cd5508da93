#pragma once

// The main window's command 32900 ("电压设置(&V)"): the service password gate, then the voltage dialog of
// the head type, modal over the frame.

class QWidget;

namespace machine {
class FrameLink;
}

namespace headdrivewin {

inline constexpr int kVoltageSettingCommand = 32900;

void OnVoltageSetting(machine::FrameLink& frame, QWidget* parent);

} // namespace headdrivewin
