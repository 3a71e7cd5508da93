/*
 * Keeps one data packer per colour for a job and answers the engine from them. CreatePackers must
 * succeed first: it records the kind together with the packers, and SetOutputBufferBytes relies on
 * that kind for its unchecked casts. Row width and feed pulses come from the first colour's packer
 * alone.
 */
#include "engine/transferpackers.h"

#include "engine/packerjob.h"
#include "headdata/konicatransfer.h"
#include "headdata/lumentatransfer.h"
#include "params/logwriter.h"

namespace engine {

bool TransferPackers::CreatePackers(CPrint& engine, PackerKind kind, int count, double arcDistance) {
    // Cleared before the count is checked, so a refused count leaves none of an earlier job's
    // packers behind.
    packers_.clear();
    kind_ = kind;
    if (count < 1 || count > CDataTransfer::kTableEntries) {
        params::WriteLog(params::kCommandLog, "Print: colour count " + std::to_string(count) + " refused");
        return false;
    }
    const PackerJob job = PackerJobOf(engine);
    for (int colour = 0; colour < count; ++colour) {
        std::unique_ptr<CDataTransfer> packer;
        if (kind == PackerKind::Konica)
            packer = std::make_unique<CKonicaTransfer>();
        else
            packer = std::make_unique<CLumentaTransfer>();
        if (!packer->Init(job, engine.JobTask(), engine.JobLoader(), colour, engine.IsPatternJob() ? 1 : 0,
                          arcDistance)) {
            // All or nothing: if colour 2 fails, the packers of colours 0 and 1 go too and
            // PackerCount is 0 again.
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
    std::lock_guard lock(feedMutex_);
    return packers_.front()->GetFeedPulses(stepLines);
}

CDataTransfer* TransferPackers::Packer(int colour) {
    // The pointer stays owned here and dangles after the next CreatePackers or ReleasePackers.
    return colour >= 0 && colour < PackerCount() ? packers_[static_cast<std::size_t>(colour)].get() : nullptr;
}

void TransferPackers::SetOutputBufferBytes(std::int64_t bytes) {
    for (auto& packer : packers_) {
        if (kind_ == PackerKind::Konica)
            static_cast<CKonicaTransfer&>(*packer).SetOutputBufferBytes(bytes);
        else
            static_cast<CLumentaTransfer&>(*packer).SetOutputBufferBytes(bytes);
    }
}

} // namespace engine
