#include "engine/transferpackers.h"

#include "engine/packerjob.h"
#include "params/logwriter.h"

namespace engine {

bool TransferPackers::CreatePackers(CPrint& engine, PackerKind kind, int count, double arcDistance) {
    packers_.clear();
    if (kind != PackerKind::Konica) {
        params::WriteLog(params::kCommandLog, "Print: no packer for this board generation");
        return false;
    }
    if (count < 1 || count > CDataTransfer::kTableEntries) {
        params::WriteLog(params::kCommandLog, "Print: colour count " + std::to_string(count) + " refused");
        return false;
    }
    const PackerJob job = PackerJobOf(engine);
    for (int colour = 0; colour < count; ++colour) {
        auto packer = std::make_unique<CKonicaTransfer>();
        if (!packer->Init(job, engine.m_pTask, engine.m_pLoader, colour, engine.m_bPatternJob, arcDistance)) {
            packers_.clear();
            return false;
        }
        packers_.push_back(std::move(packer));
    }
    return true;
}

std::int64_t TransferPackers::GetRowWidthBits() {
    return packers_.empty() ? 0 : packers_.front()->GetRowWidthBits();
}

std::optional<std::int32_t> TransferPackers::GetFeedPulses(std::int32_t stepLines) {
    if (packers_.empty())
        return std::nullopt;
    return packers_.front()->GetFeedPulses(stepLines);
}

CDataTransfer* TransferPackers::Packer(int colour) {
    return colour >= 0 && colour < PackerCount() ? packers_[static_cast<std::size_t>(colour)].get() : nullptr;
}

void TransferPackers::SetOutputBufferBytes(std::int64_t bytes) {
    for (auto& packer : packers_)
        packer->SetOutputBufferBytes(bytes);
}

} // namespace engine
