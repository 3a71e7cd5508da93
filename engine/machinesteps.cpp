#include "device/deviceinterface.h"
#include "engine/print.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "platform/messagebox.h"
#include "res/stringids.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <thread>

namespace engine {

namespace {

constexpr int kStatePollMs = 100;
constexpr std::string_view kPurgeErrorText = "Purge error!  --- 0x6D";

bool OneOf(std::uint8_t state, std::initializer_list<std::uint8_t> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

} // namespace

bool CPrint::WaitForPrintResume(std::uint8_t machineState, std::uint8_t& abortReason) {
    namespace st = machine::state;
    machine::PrintGoFlag = machine::kPrintGoDeciding;
    machine::MachineGate* gate = m_pFrame ? &m_pFrame->Gate() : nullptr;
    device::CZorVanDeviceInterface* device = m_pFrame ? m_pFrame->Device() : nullptr;
    auto send = [&](int code, int p1 = -1, int p2 = -1) {
        if (device)
            device->SendCommand(code, p1, p2, -1, -1, -1);
    };
    auto current = [&] { return gate ? gate->MachineState() : st::kDisconnected; };
    // Polls the state, pumping messages between looks, until it is one of `states`.
    auto waitFor = [&](std::initializer_list<std::uint8_t> states) {
        for (;;) {
            const std::uint8_t s = current();
            if (OneOf(s, states))
                return s;
            if (m_pFrame)
                m_pFrame->PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(kStatePollMs));
        }
    };
    auto goOn = [] {
        machine::PrintGoFlag = machine::kPrintGoOn;
        return true;
    };
    auto stop = [] {
        machine::PrintGoFlag = machine::kPrintGoStop;
        return false;
    };
    // Cleaning, scraping, maintenance and moisturising end in printing; a lost machine gives up.
    auto untilPrinting = [&] {
        if (waitFor({st::kPrinting, st::kConnecting, st::kDisconnected}) == st::kPrinting)
            return goOn();
        abortReason = 1;
        return stop();
    };

    const auto& m = m_pParam->MachineSettings;
    switch (machineState) {
    case st::kDisconnected:
    case st::kConnecting:
        abortReason = 1;
        return stop();
    case st::kCleaning:
        send(3578);
        if (waitFor({st::kEndingClean, st::kConnecting, st::kDisconnected}) != st::kEndingClean)
            return stop();
        if (gate)
            gate->SetMachineState(st::kPrinting, res::kStatePrinting);
        return goOn();
    case st::kPauseRequested: {
        send(3048, m.FlashFrequency, (10 - m.FlashIntensity) * 10);
        send(3001);
        // Paused until the operator continues and the boards print again. A lost machine, a cancel or
        // a given-up job end the wait, and a continue seen only once printing has resumed still counts.
        bool continued = false;
        for (;;) {
            const std::uint8_t now = current();
            if (now <= st::kConnecting) {
                abortReason = 1;
                return stop();
            }
            if (now == st::kCancelRequested) {
                send(3002);
                if (current() <= st::kConnecting)
                    abortReason = 1;
                return stop();
            }
            if (!continued && (now == st::kContinueRequested || now == st::kPrinting)) {
                continued = true;
                if (m_nOfflineDebugMode == 1 && gate)
                    gate->SetMachineState(st::kPrinting, res::kStatePrinting);
                continue;
            }
            if (continued && now == st::kPrinting)
                return goOn();
            if (machine::PrintAbortFlags[machine::kAbortJob] != 0)
                return stop();
            if (m_pFrame)
                m_pFrame->PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(kStatePollMs));
        }
    }
    case st::kCancelRequested:
        send(3002);
        return stop();
    case st::kClean17WhilePrinting:
        send(3087, m.PurgeFrequency);
        send(3085);
        return untilPrinting();
    case st::kBoardCleanWhilePrinting:
    case st::kPurgingWhilePrinting:
        return untilPrinting();
    case st::kScraping:
        send(3097);
        return untilPrinting();
    case st::kPurging: {
        int code = 0;
        if (m_pFrame && m_pFrame->PurgeHeads(machine::op::kPurge, false,
                                             &machine::PrintAbortFlags[machine::kAbortJob], code) != 0)
            return goOn();
        if (code == machine::kPurgeStageFailed)
            platform::ShowMessageBox("", kPurgeErrorText);
        abortReason = 1;
        return stop();
    }
    case st::kMoisturising:
        send(3710);
        return untilPrinting();
    default:
        return goOn();
    }
}

} // namespace engine
