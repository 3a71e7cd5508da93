#pragma once

// The packers of a job as the head data layer makes them: one CKonicaTransfer per colour for the
// current board generation. The older board generation has no packer here yet; its jobs are refused.

#include "engine/print.h"
#include "headdata/konicatransfer.h"

#include <memory>
#include <vector>

namespace engine {

class TransferPackers : public PackerProvider {
public:
    bool CreatePackers(CPrint& engine, PackerKind kind, int count, double arcDistance) override;
    std::int64_t GetRowWidthBits() override;
    void ReleasePackers() override { packers_.clear(); }
    std::optional<std::int32_t> GetFeedPulses(std::int32_t stepLines) override;
    int PackerCount() const override { return static_cast<int>(packers_.size()); }
    CDataTransfer* Packer(int colour) override;
    void SetOutputBufferBytes(std::int64_t bytes) override;

private:
    std::vector<std::unique_ptr<CKonicaTransfer>> packers_;
};

} // namespace engine
